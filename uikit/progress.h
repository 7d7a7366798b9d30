// SPDX-License-Identifier: GPL-3.0-or-later
// A ProgressSink that drives a QProgressBar and repaints it between steps.
#pragma once

#include <QProgressBar>

#include "platform/sinks.h"

namespace vantrel::ui {

class BarProgress final : public ProgressSink {
 public:
  explicit BarProgress(QProgressBar* bar, QWidget* repaint = nullptr) : bar_(bar), repaint_(repaint) {}
  void Start(int64_t maximum) override;
  void Step() override;
  void Finish() override;

 private:
  void Paint();
  QProgressBar* bar_;
  QWidget* repaint_;
  int64_t max_ = 0, pos_ = 0, shown_ = -1;
  int scale_ = 1;  // QProgressBar counts in int: large maxima are scaled down
};

}  // namespace vantrel::ui
