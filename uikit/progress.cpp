// SPDX-License-Identifier: GPL-3.0-or-later
// A ProgressSink that drives a QProgressBar, keeps its window painted while
// the work runs on the window's thread, and offers a Cancel button.
#include "progress.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>

#include "dialogs.h"

namespace vantrel::ui {

// Holds back the user's input to one window (and its shortcuts) while a run
// goes on, except for the one button that cancels it.
class InputGate final : public QObject {
 public:
  InputGate(QWidget* window, QAbstractButton* open) : window_(window), open_(open) { qApp->installEventFilter(this); }
  ~InputGate() override { qApp->removeEventFilter(this); }

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::Wheel:
      case QEvent::ContextMenu:
      case QEvent::DragEnter:
      case QEvent::Drop:
      case QEvent::Close: {
        auto* widget = qobject_cast<QWidget*>(object);
        if (!widget || widget->window() != window_ || (open_ && widget == open_)) return false;
        if (event->type() == QEvent::Close) event->ignore();
        return true;
      }
      case QEvent::Shortcut: return true;  // no menu command starts while the run goes on
      default: return false;
    }
  }

 private:
  QWidget* window_;
  QPointer<QAbstractButton> open_;
};

namespace {
constexpr qint64 kEventsEveryMs = 40;
}

BarProgress::BarProgress(QProgressBar* bar, QWidget* repaint, QAbstractButton* cancel)
    : bar_(bar), repaint_(repaint), cancel_(cancel) {}

BarProgress::~BarProgress() { Finish(); }

void BarProgress::Start(int64_t maximum) {
  max_ = maximum < 0 ? 0 : maximum;
  pos_ = 0;
  shown_ = -1;
  scale_ = 1;
  cancelled_ = false;
  while (max_ / scale_ > 1000000) scale_ *= 10;
  bar_->setMinimum(0);
  bar_->setMaximum(int(max_ / scale_));
  bar_->setValue(0);
  bar_->show();
  if (cancel_) {
    QObject::connect(cancel_, &QAbstractButton::clicked, bar_, [this] { cancelled_ = true; });
    cancel_->setEnabled(true);
    cancel_->show();
  }
  gate_ = std::make_unique<InputGate>(bar_->window(), cancel_);
  if (repaint_) repaint_->repaint();
  Paint();
  HandleEvents();  // what a closed question box covered is painted again
}

void BarProgress::Step() {
  ++pos_;
  // Repaint when the bar moves by a visible amount, not on every one of a million steps.
  const int64_t permille = max_ ? pos_ * 1000 / max_ : 1000;
  if (permille != shown_) Paint();
  if (since_events_.hasExpired(kEventsEveryMs)) HandleEvents();
}

void BarProgress::HandleEvents() {
  QCoreApplication::processEvents();
  since_events_.start();
}

void BarProgress::Paint() {
  shown_ = max_ ? pos_ * 1000 / max_ : 1000;
  bar_->setValue(int(std::min(pos_, max_) / scale_));
  bar_->repaint();
}

void BarProgress::Finish() {
  bar_->hide();
  gate_.reset();
  if (cancel_) {
    QObject::disconnect(cancel_, &QAbstractButton::clicked, bar_, nullptr);
    cancel_->hide();
  }
}

bool RunWithProgress(QProgressBar* bar, QAbstractButton* cancel, QWidget* window, Dialogs& dialogs,
                     const QString& no_memory, const std::function<void(ProgressSink&)>& work) {
  bool done = true;
  try {
    BarProgress progress(bar, window, cancel);
    work(progress);
  } catch (const std::bad_alloc&) {
    done = false;
  }
  bar->hide();
  if (!done && !no_memory.isEmpty()) dialogs.ShowError(window, no_memory);
  return done;
}

}  // namespace vantrel::ui
