// SPDX-License-Identifier: GPL-3.0-or-later
// A ProgressSink that drives a QProgressBar and repaints it between steps.
#include "progress.h"

namespace vantrel::ui {

void BarProgress::Start(int64_t maximum) {
  max_ = maximum < 0 ? 0 : maximum;
  pos_ = 0;
  shown_ = -1;
  scale_ = 1;
  while (max_ / scale_ > 1000000) scale_ *= 10;
  bar_->setMinimum(0);
  bar_->setMaximum(int(max_ / scale_));
  bar_->setValue(0);
  bar_->show();
  if (repaint_) repaint_->repaint();
  Paint();
}

void BarProgress::Step() {
  ++pos_;
  // Repaint when the bar moves by a visible amount, not on every one of a million steps.
  const int64_t permille = max_ ? pos_ * 1000 / max_ : 1000;
  if (permille != shown_) Paint();
}

void BarProgress::Paint() {
  shown_ = max_ ? pos_ * 1000 / max_ : 1000;
  bar_->setValue(int(std::min(pos_, max_) / scale_));
  bar_->repaint();
}

void BarProgress::Finish() { bar_->hide(); }

}  // namespace vantrel::ui
