// SPDX-License-Identifier: GPL-3.0-or-later
// The explorer's commands on one entry and on the grid's view: Open with...,
// Properties, the selection named in the status line, columns shown or hidden.
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QSettings>
#include <QUrl>

#include "codepage.h"
#include "dialogs.h"
#include "entry_model.h"
#include "entry_view.h"
#include "explorer/core/extract.h"
#include "explorer/core/inspect.h"
#include "explorer/core/workspace.h"
#include "explorer_actions.h"
#include "extracted_watch.h"
#include "h4r/format.h"
#include "main_window.h"
#include "status_panel.h"
#include "texts.h"

namespace vantrel::ui {

namespace {
// Acts on the grid's current row, sums up the selected rows, and keeps the column menu, the grid
// and the settings in step. The two commands on one entry fetch the row from the model at each
// click and do nothing when there is none; where they need the archive, they use the path and
// identity held in vars_. Opening hands the extracted file to the watch before the desktop gets
// it. BuildColumnsMenu sets up the toggles, whose later changes go through ShowColumn, which
// stores the hidden columns again.
constexpr const char* kHiddenColumnsKey = "explorer/hiddenColumns";

// "12 KB", "3.4 MB": a size as a person reads it.
QString ShortSize(uint64_t bytes) {
  if (bytes < 1024) return ExplorerText::tr("%1 bytes").arg(bytes);
  // Adding half a unit before the integer division rounds to the nearest KB: 1536 bytes give (1536
  // + 512) / 1024 = 2 KB. Just below a megabyte this yields 1024 KB.
  if (bytes < 1024 * 1024) return ExplorerText::tr("%1 KB").arg((bytes + 512) / 1024);
  return ExplorerText::tr("%1 MB").arg(double(bytes) / (1024.0 * 1024.0), 0, 'f', 1);
}
}  // namespace

void MainWindow::OpenWithClick() {
  const std::optional<EntryRow> row = model_->Row(CurrentRow());
  if (!row || !row->Extractable()) return;
  const std::string file = vars_.workspace + ExtractedFileOf(*row, WorkspaceCodePage(vars_.workspace));
  const std::vector<EntryRow> entry{*row};
  // Named as kept at first, because a file found in the workspace may hold the user's edits; it is
  // opened as it stands, not extracted over. After a fresh extraction the set is emptied, as the
  // file is then the archive's own.
  KeptOutputs kept{file};
  if (!QFileInfo::exists(FromPath(file))) {
    const ExtractReport report =
        ExtractRow(vars_.current_archive_path, vars_.workspace, *row, &vars_.current_archive_identity);
    // Relies on a report that is not Ok carrying at least one message.
    if (!report.Ok()) return dialogs_.ShowError(this, FromMessage(report.messages().front().text));
    kept.clear();
  }
  // Changed in that program, the file is offered back by the bar.
  watch_->Watch(entry, vars_.workspace, &kept);
  if (!QDesktopServices::openUrl(QUrl::fromLocalFile(FromPath(file))))
    dialogs_.ShowError(
        this, ExplorerText::tr("No program on this desktop opens %1.").arg(QDir::toNativeSeparators(FromPath(file))));
}

void MainWindow::PropertiesClick() {
  const std::optional<EntryRow> row = model_->Row(CurrentRow());
  if (!row) return;
  QStringList lines;
  lines << FromGame(row->object_name);
  lines << ExplorerText::tr("Object type: %1").arg(FromGame(row->object_type));
  // An extra object leaves here, before the sizes are shown and before InspectEntry looks for data
  // it does not have.
  if (row->extra) {
    lines << ExplorerText::tr("An extra object: a record without data.");
    return dialogs_.Message(this, ExplorerText::tr("Properties"), lines.join('\n'));
  }
  lines << ExplorerText::tr("Developer path: %1").arg(FromGame(row->developer_path));
  lines << ExplorerText::tr("Offset: %1").arg(row->offset);
  // Stored 250 of unpacked 1000 bytes gives 25.0. An unpacked size of zero is shown as 100 %,
  // which avoids the division.
  const double ratio = row->unpacked_size ? 100.0 * double(row->stored_size) / double(row->unpacked_size) : 100.0;
  lines << ExplorerText::tr("Packed: %1 bytes; unpacked: %2 bytes (%3 % of it)")
               .arg(row->stored_size)
               .arg(row->unpacked_size)
               .arg(ratio, 0, 'f', 1);
  // A fatal result drops the lines gathered so far and shows just the error.
  const EntryFacts facts = InspectEntry(vars_.current_archive_path, *row, &vars_.current_archive_identity);
  if (facts.Fatal()) return dialogs_.ShowError(this, FromMessage(facts.First(Grade::kFatal)));
  if (!facts.gzipped) {
    lines << ExplorerText::tr("Stored as it is (no gzip member).");
  } else if (facts.member) {
    const GzipMemberFacts& m = *facts.member;
    // The flags are in hexadecimal, padded to two digits: 8 appears as 08.
    lines << ExplorerText::tr("Gzip member: method %1%2, flags %3, extra flags %4, system %5")
                 .arg(m.method)
                 .arg(m.method == 8 ? ExplorerText::tr(" (deflate)") : QString())
                 .arg(m.flags, 2, 16, QChar('0'))
                 .arg(m.extra_flags)
                 .arg(m.os);
    if (!m.file_name.empty()) lines << ExplorerText::tr("Name in the member: %1").arg(FromGame(m.file_name));
    // In a gzip header a time of zero means that none was recorded, so the line is left out
    // instead of showing 1970.
    if (m.mtime)
      lines << ExplorerText::tr("Modified: %1")
                   .arg(QDateTime::fromSecsSinceEpoch(m.mtime, Qt::UTC).toString("yyyy-MM-dd hh:mm:ss 'UTC'"));
    lines << ExplorerText::tr("CRC-32: %1; length: %2")
                 .arg(QString::number(m.crc32, 16).rightJustified(8, '0'))
                 .arg(m.length);
  } else {
    lines << ExplorerText::tr("No gzip member header at its offset.");
  }
  lines << (facts.verdict.empty() ? ExplorerText::tr("Verify: the entry holds together.")
                                  : ExplorerText::tr("Verify: %1").arg(FromMessage(facts.verdict)));
  dialogs_.Message(this, ExplorerText::tr("Properties"), lines.join('\n'));
}

void MainWindow::ShowSelection() {
  const QModelIndexList picked = grid_->selectionModel()->selectedRows();
  if (picked.isEmpty()) return;
  uint64_t unpacked = 0;
  // A picked row the model has no entry for adds nothing to the sum, though it still counts in the
  // number shown.
  for (const QModelIndex& i : picked)
    if (const auto r = model_->Row(i.row())) unpacked += r->unpacked_size;
  const int n = int(picked.size());
  status_->ShowNote((n == 1 ? ExplorerText::tr("%n selected, %1 unpacked", nullptr, 1)
                            : ExplorerText::tr("%n selected, %1 unpacked", nullptr, n))
                        .arg(ShortSize(unpacked)));
}

void MainWindow::BuildColumnsMenu() {
  // The settings name the hidden columns, not the shown ones, so with nothing stored yet every
  // column is visible.
  const QList<int> hidden = [] {
    QList<int> out;
    for (const QVariant& v : QSettings().value(kHiddenColumnsKey).toList()) out << v.toInt();
    return out;
  }();
  for (int c = 0; c < kEntryColumns; ++c) {
    QAction* a = actions_->columns->addAction(model_->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
    // ShowColumn finds the action again by this name, so the two formats must stay the same.
    a->setObjectName(QString("ShowColumn%1").arg(c));
    a->setCheckable(true);
    a->setChecked(!hidden.contains(c));
    grid_->setColumnHidden(c, hidden.contains(c));
    // Connected after setChecked, or restoring the stored state would already call ShowColumn and
    // write the settings once per hidden column.
    connect(a, &QAction::toggled, this, [this, c](bool on) { ShowColumn(c, on); });
  }
}

void MainWindow::ShowColumn(int column, bool shown) {
  if (column < 0 || column >= kEntryColumns) return;
  int visible = 0;
  // Counted before the change: hiding the only visible column finds 1 here and is turned back into
  // showing it.
  for (int c = 0; c < kEntryColumns; ++c) visible += grid_->isColumnHidden(c) ? 0 : 1;
  if (!shown && visible <= 1 && !grid_->isColumnHidden(column)) shown = true;  // one column always stays
  grid_->setColumnHidden(column, !shown);
  QVariantList hidden;
  for (int c = 0; c < kEntryColumns; ++c)
    if (grid_->isColumnHidden(c)) hidden << c;
  QSettings().setValue(kHiddenColumnsKey, hidden);
  for (QAction* a : actions_->columns->actions())
    if (a->objectName() == QString("ShowColumn%1").arg(column)) {
      // Without the blocker setChecked would emit toggled and enter ShowColumn again. The call
      // matters when the last column was unticked: the action must be ticked again to match the
      // grid.
      const QSignalBlocker quiet(a);
      a->setChecked(shown);
    }
}

}  // namespace vantrel::ui
