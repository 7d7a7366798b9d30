// SPDX-License-Identifier: GPL-3.0-or-later
// The explorer's bottom panel: the game version, the count of entries, a
// note on the last single extraction, and the progress bar with its Cancel
// button while a long run goes on.
#pragma once

#include <QFrame>
#include <functional>

#include "platform/sinks.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace vantrel::ui {

class Dialogs;

class StatusPanel final : public QFrame {
  Q_OBJECT
 public:
  StatusPanel(QWidget* parent, Dialogs& dialogs);

  void SetGameVersion(const QString& text);
  void SetCount(const QString& text);
  // A short note where the progress bar goes (the full text as its hint).
  void ShowNote(const QString& text);
  // Runs a core with the bar (Cancel beside it when `cancellable`); see
  // RunWithProgress. False when it ran out of memory (`no_memory` shown).
  bool Run(const QString& no_memory, const std::function<void(ProgressSink&)>& work, bool cancellable = true);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  Dialogs& dialogs_;
  QLabel* gameVersion_;
  QLabel* entryCount_;
  QLabel* note_;
  QProgressBar* progress_;
  QPushButton* cancelRun_;
};

}  // namespace vantrel::ui
