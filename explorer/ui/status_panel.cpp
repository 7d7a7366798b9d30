// SPDX-License-Identifier: GPL-3.0-or-later
// The explorer's bottom panel: game version, entry count, note, progress.
#include "status_panel.h"

#include <QEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "progress.h"
#include "texts.h"
#include "widgets.h"

namespace vantrel::ui {

StatusPanel::StatusPanel(QWidget* parent, Dialogs& dialogs) : QFrame(parent), dialogs_(dialogs) {
  setObjectName("Panel1");
  setFixedHeight(22);
  setFrameShape(QFrame::StyledPanel);
  const QString version_hint = ExplorerText::tr("Версия игры");
  const QString count_hint = ExplorerText::tr("Кол-во запакованных файлов");
  QLabel* label3 = MakeLabel(this, "Label3", ExplorerText::tr("Game version:"), 4, 4);
  label3->setToolTip(version_hint);
  // Each value starts at its place, or just after its caption where the font is wider.
  // The version as wide as "Unknown" needs in the windows' language, at least its usual 61.
  const int version_width = std::max(61, fontMetrics().horizontalAdvance(ExplorerText::tr("Unknown")) + 4);
  gameVersion_ = MakeLabel(this, "Label4", "", std::max(76, label3->geometry().right() + 4), 4, version_width);
  gameVersion_->setToolTip(version_hint);
  auto* bevel = new QFrame(this);
  bevel->setObjectName("Bevel1");
  bevel->setFrameShape(QFrame::VLine);
  bevel->setFrameShadow(QFrame::Sunken);
  const int bevel_at = std::max(142, gameVersion_->geometry().right() + 5);
  bevel->setGeometry(bevel_at, 0, 2, 21);
  QLabel* label1 = MakeLabel(this, "Label1", ExplorerText::tr("Packed entries:"), bevel_at + 10, 4);
  label1->setToolTip(count_hint);
  entryCount_ = MakeLabel(this, "Label2", "", std::max(232, label1->geometry().right() + 4), 4, 180);
  entryCount_->setToolTip(count_hint);
  // Where the progress bar goes, between runs: what the last single extraction did.
  note_ = MakeLabel(this, "StatusNote", "", 420, 4, 346);
  note_->setTextFormat(Qt::PlainText);
  progress_ = new QProgressBar(this);
  progress_->setObjectName("PrBar");
  progress_->installEventFilter(this);  // a run's bar takes the note's place
  progress_->setGeometry(420, 4, 278, 13);
  progress_->setTextVisible(false);
  progress_->hide();
  // Beside the bar while a long run goes on: stops it cleanly.
  cancelRun_ = new QPushButton(ExplorerText::tr("Cancel"), this);
  cancelRun_->setObjectName("CancelRun");
  cancelRun_->setGeometry(702, 1, 64, 19);
  cancelRun_->setToolTip(ExplorerText::tr("Stop here: the files already done stay, nothing half-written is left"));
  cancelRun_->hide();
}

void StatusPanel::SetGameVersion(const QString& text) { gameVersion_->setText(text); }

void StatusPanel::SetCount(const QString& text) { entryCount_->setText(text); }

void StatusPanel::ShowNote(const QString& text) {
  note_->setToolTip(text);
  note_->setText(note_->fontMetrics().elidedText(text, Qt::ElideMiddle, note_->width()));
  note_->show();
}

bool StatusPanel::Run(const QString& no_memory, const std::function<void(ProgressSink&)>& work, bool cancellable) {
  return RunWithProgress(progress_, cancellable ? cancelRun_ : nullptr, window(), dialogs_, no_memory, work);
}

bool StatusPanel::eventFilter(QObject* watched, QEvent* event) {
  if (watched == progress_ && event->type() == QEvent::Show) note_->hide();
  return QFrame::eventFilter(watched, event);
}

}  // namespace vantrel::ui
