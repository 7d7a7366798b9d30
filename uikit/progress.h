// SPDX-License-Identifier: GPL-3.0-or-later
// A ProgressSink that drives a QProgressBar, keeps its window painted while
// the work runs on the window's thread, and offers a Cancel button.
#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QProgressBar>
#include <functional>
#include <memory>

#include "platform/sinks.h"

class QAbstractButton;

namespace vantrel::ui {

class Dialogs;
class InputGate;

// While the work runs (Start to Finish), the window goes on painting and
// stays responsive: between steps, pending events are handled (at most every
// few hundredths of a second). The user's input to the window is held back,
// except for `cancel`, shown beside the bar for the run: a click on it makes
// Cancelled() true, and the work stops at its next step. The window cannot be
// closed meanwhile.
class BarProgress final : public ProgressSink {
 public:
  explicit BarProgress(QProgressBar* bar, QWidget* repaint = nullptr, QAbstractButton* cancel = nullptr);
  ~BarProgress() override;
  void Start(int64_t maximum) override;
  void Step() override;
  void Finish() override;
  bool Cancelled() override { return cancelled_; }

 private:
  void Paint();
  void HandleEvents();
  QProgressBar* bar_;
  QWidget* repaint_;
  QPointer<QAbstractButton> cancel_;
  std::unique_ptr<InputGate> gate_;
  QElapsedTimer since_events_;
  bool cancelled_ = false;
  int64_t max_ = 0, pos_ = 0, shown_ = -1;
  int scale_ = 1;  // QProgressBar counts in int: large maxima are scaled down
};

// Runs `work` on this thread with `bar` showing its progress (and `cancel`
// beside it, when given); the bar is hidden after, however the work ended.
// Out of memory stops the work there: `no_memory` (when not empty) is shown
// as an error of `window`, and the answer is false; the caller then shows no
// result of its own.
bool RunWithProgress(QProgressBar* bar, QAbstractButton* cancel, QWidget* window, Dialogs& dialogs,
                     const QString& no_memory, const std::function<void(ProgressSink&)>& work);

}  // namespace vantrel::ui
