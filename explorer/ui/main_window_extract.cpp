// SPDX-License-Identifier: GPL-3.0-or-later
// The explorer's extraction commands: the current row, the selected rows,
// every row (or a search's), into the workspace or a folder chosen, dragged
// out to a file manager; the files edited since they were extracted kept
// when the user says so; Verify archive and Export changes.
#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QSettings>
#include <QTemporaryDir>
#include <QUrl>

#include "codepage.h"
#include "dialogs.h"
#include "entry_model.h"
#include "entry_view.h"
#include "explorer/core/extract.h"
#include "explorer/core/inspect.h"
#include "explorer/core/workspace.h"
#include "extracted_watch.h"
#include "main_window.h"
#include "status_panel.h"
#include "text.h"
#include "texts.h"
#include "widgets.h"

namespace vantrel::ui {

// Takes entries from the grid or the model and writes them to disk without silently replacing
// files the user edited. Extraction to the workspace or a chosen folder first asks KeepEdited,
// then runs with the answers, reports the outcome, and passes the files KeptAfter names to the
// watch; a cancel in KeepEdited ends the command before anything is written. Dragging out skips
// those questions, as it fills a new temporary folder. Longer work runs inside status_->Run, whose
// false result each caller handles. Verifying and exporting read the open archive and share the
// same way of showing results.
std::vector<EntryRow> MainWindow::SelectedRows() const {
  QModelIndexList picked = grid_->selectionModel()->selectedRows();
  // Sorted by row so that the entries follow the grid's order and not the order in which they were
  // picked.
  std::sort(picked.begin(), picked.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
  std::vector<EntryRow> rows;
  for (const QModelIndex& i : picked)
    if (const auto r = model_->Row(i.row())) rows.push_back(*r);
  return rows;
}

// A null rows stands for the whole archive, taken from model_->Rows() without first copying it
// into a vector.
void MainWindow::ExtractRows(const std::vector<EntryRow>* rows) {
  // KeepEdited wants the folder the files lie in, with its closing slash, while ExtractAll below
  // is given the workspace itself.
  const std::optional<OutputChoices> kept = KeepEdited(rows, vars_.workspace + "extracted/");
  if (!kept) return;
  ExtractReport report;
  // When the run returns false the command stops here: no summary is shown and the watch keeps
  // what it had.
  if (!status_->Run(ExplorerText::tr("Out of memory while extracting from %1; the files extracted before are complete.")
                        .arg(FromPath(vars_.current_archive_path)),
                    [&](ProgressSink& progress) {
                      report = rows ? ExtractAll(vars_.current_archive_path, vars_.workspace, *rows, progress,
                                                 &vars_.current_archive_identity, 0, std::nullopt, &*kept)
                                    : ExtractAll(vars_.current_archive_path, vars_.workspace, model_->Rows(), progress,
                                                 &vars_.current_archive_identity, 0, &*kept);
                    }))
    return;
  ShowExtraction(report, vars_.workspace + "extracted");
  // Worked out after the run, because the run itself can keep further files that changed after the
  // user answered.
  const KeptOutputs still_yours = KeptAfter(*kept, report);
  if (rows)
    watch_->Watch(*rows, vars_.workspace, &still_yours);
  else if (model_->Rows().size() <= ExtractedWatch::kWatchedMost)
    watch_->Watch(model_->Rows().ToVector(), vars_.workspace, &still_yours);
  else
    watch_->Watch({}, vars_.workspace, &still_yours);  // too many to watch; the files watched are the archive's again
}

void MainWindow::ShowExtraction(const ExtractReport& report, const std::string& folder) {
  // Counts as done when nothing was attempted or at least one entry succeeded: 2 failures out of 3
  // is done, 3 out of 3 is not.
  const bool done = report.attempted == 0 || report.failed.size() < size_t(report.attempted);
  // With files kept, "all files extracted" would not be true: the lines
  // below say what was extracted and what was kept.
  const bool all_but_kept = !report.kept.empty() && report.failed.empty() && report.Ok();
  QString summary = all_but_kept ? QString() : ShownMessage(ExtractAllMessage(report));
  if (!report.Fatal()) {  // how many, and where (a cancelled run says it in its own words)
    // With 10 attempted and 2 failed the text says 8.
    const int n = int(report.attempted - int64_t(report.failed.size()));
    if (!summary.isEmpty()) summary += "\n";
    // KeptText is added after arg has filled in the folder, so a percent sign in a kept file's
    // name is not taken for a place marker.
    summary += (n == 1 ? ExplorerText::tr("Extracted %n entry to %1.", nullptr, 1)
                       : ExplorerText::tr("Extracted %n entries to %1.", nullptr, n))
                   .arg(FromMessage(folder)) +
               KeptText(report);
  }
  ui::ShowResult(dialogs_, this, report, done, summary);
}

std::vector<EntryRow> MainWindow::ShownRows() const {
  std::vector<EntryRow> shown;
  // Dereferenced without a test: the model must have a row for each index below ShownCount.
  for (size_t i = 0; i < model_->ShownCount(); ++i) shown.push_back(*model_->Row(int(i)));
  return shown;
}

// Returns null when there is nothing to drag or the files could not be made; otherwise the new
// QMimeData has no parent and belongs to the caller.
QMimeData* MainWindow::DragOutSelected() {
  std::vector<EntryRow> rows = SelectedRows();
  std::erase_if(rows, [](const EntryRow& r) { return !r.Extractable(); });
  if (rows.empty()) return nullptr;
  // Held in a member because the receiving program may copy the files after this method has
  // returned. Assigning a new folder destroys the previous QTemporaryDir, which by default deletes
  // that drag's files.
  drag_folder_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/vantrel-drag-XXXXXX");
  if (!drag_folder_->isValid() || !QDir(drag_folder_->path()).mkdir("extracted")) {
    dialogs_.ShowError(this, ExplorerText::tr("Cannot create a folder for the dragged files in %1: %2")
                                 .arg(QDir::tempPath(), drag_folder_->errorString()));
    return nullptr;
  }
  // The closing slash is needed, since file names are appended directly to this text.
  const std::string folder = ToPathText(drag_folder_->path()) + "/";
  // The code page comes from the workspace, not from the temporary folder, so that names are
  // formed as they are for files extracted there.
  const CodePage page = WorkspaceCodePage(vars_.workspace);
  ExtractReport report;
  // A false result is recorded in the report, so that the check further down shows it along with
  // other failures.
  if (!status_->Run({}, [&](ProgressSink& progress) {
        report =
            ExtractAll(vars_.current_archive_path, folder, rows, progress, &vars_.current_archive_identity, 0, page);
      }))
    report.Stop("Out of memory while extracting from " + vars_.current_archive_path);
  // The files made, by the names Extract selected gives them.
  QList<QUrl> urls;
  for (const EntryRow& r : rows) {
    const QString file = FromPath(folder + ExtractedFileOf(r, page));
    // An entry that failed leaves no file and is passed over; two entries that lead to the same
    // file name give one URL.
    if (QFileInfo(file).isFile() && !urls.contains(QUrl::fromLocalFile(file))) urls << QUrl::fromLocalFile(file);
  }
  // A fatal report cancels the drag even if some files were made. With lesser failures the files
  // that exist are still offered, and no message is shown.
  if (urls.isEmpty() || report.Fatal()) {
    ui::ShowResult(dialogs_, this, report, false, ExtractAllMessage(report));
    return nullptr;
  }
  auto* mime = new QMimeData;
  mime->setUrls(urls);
  return mime;
}

void MainWindow::MainExtrSelClick() {
  const std::vector<EntryRow> rows = SelectedRows();
  if (rows.empty()) return;
  // The question counts each selected row, whether or not it is extractable.
  if (!dialogs_.Confirm(this, ExplorerText::tr("Extract %n selected files ?", nullptr, int(rows.size())))) return;
  ExtractRows(&rows);
}

void MainWindow::MainVerifyClick() {
  if (vars_.current_archive_path.empty()) return;
  VerifyReport report;
  if (!status_->Run(ExplorerText::tr("Out of memory while verifying %1").arg(FromPath(vars_.current_archive_path)),
                    [&](ProgressSink& progress) { report = VerifyArchive(vars_.current_archive_path, progress); }))
    return;
  std::vector<std::string> lines;
  for (const BadEntry& b : report.bad) lines.push_back(b.object_name + ": " + b.reason);
  // Bad entries do not make the check itself a failure: only a fatal report does. The summary
  // lists the bad ones through FirstAndMore, with kFailuresShown as the limit.
  ui::ShowResult(dialogs_, this, report, !report.Fatal(),
                 VerifySummary(vars_.current_archive_path, report) + FirstAndMore(lines, kFailuresShown));
}

void MainWindow::MainExtrCurClick() { ExtractAtRow(CurrentRow()); }

void MainWindow::ExtractAtRow(int data_row) {
  const std::optional<EntryRow> row = model_->Row(data_row);
  if (!row || !row->Extractable()) return;  // header, empty or extra-object row
  if (!dialogs_.Confirm(this, ExplorerText::tr("Extract file  %1  ?").arg(FromGame(row->object_name)))) return;
  // A list of one, because KeepEdited and Watch take lists.
  const std::vector<EntryRow> entry{*row};
  const std::optional<OutputChoices> kept = KeepEdited(&entry, vars_.workspace + "extracted/");
  if (!kept) return;
  // This extraction runs directly and not through status_->Run, so running out of memory has to be
  // caught here.
  try {
    // One row: nothing done is an error, whatever the grade.
    const ExtractReport report =
        ExtractRow(vars_.current_archive_path, vars_.workspace, entry[0], &vars_.current_archive_identity, &*kept);
    const QString file = FromPath(vars_.workspace + ExtractedFileOf(entry[0], WorkspaceCodePage(vars_.workspace)));
    // The order of the tests matters: a file kept at the user's wish gets a note, not an error,
    // even if the report is not Ok. An entry written beside is mentioned only once the report is
    // Ok.
    if (!report.kept.empty())
      status_->ShowNote(ExplorerText::tr("Kept your changed %1").arg(QDir::toNativeSeparators(file)));
    else if (!report.Ok())
      dialogs_.ShowError(this, FromMessage(report.messages().front().text));
    else if (!report.written_beside.empty())
      status_->ShowNote(
          ExplorerText::tr("Kept your changed %1; the archive's entry is beside it as %2")
              .arg(QDir::toNativeSeparators(file), QDir::toNativeSeparators(FromPath(report.written_beside.front()))));
    else
      status_->ShowNote(ExplorerText::tr("Extracted to %1").arg(QDir::toNativeSeparators(file)));
    // Reached from each branch above, the error included, so the watch learns which file is still
    // the user's whatever the outcome.
    const KeptOutputs still_yours = KeptAfter(*kept, report);
    watch_->Watch(entry, vars_.workspace, &still_yours);
  } catch (const std::bad_alloc&) {
    dialogs_.ShowError(
        this, ExplorerText::tr("Out of memory while extracting from %1").arg(FromPath(vars_.current_archive_path)));
  }
}

void MainWindow::MainExtrAllClick() {
  // While searching, "all" is every row the search shows.
  const bool searching = model_->Searching();
  // Rows are copied only during a search. Otherwise the list stays empty and ExtractRows gets
  // null, which means the whole archive.
  const std::vector<EntryRow> shown = searching ? ShownRows() : std::vector<EntryRow>{};
  int64_t count = 0;
  if (searching)
    count = std::count_if(shown.begin(), shown.end(), [](const EntryRow& r) { return r.Extractable(); });
  else
    for (size_t i = 0; i < model_->Rows().size(); ++i) count += model_->Rows().Extractable(i) ? 1 : 0;
  const QString into = QDir::toNativeSeparators(FromPath(vars_.workspace + "extracted"));
  if (!dialogs_.Confirm(this, ExplorerText::tr("Extract all files ?") + "\n\n" +
                                  (count == 1 ? ExplorerText::tr("%n entry into %1.", nullptr, 1)
                                              : ExplorerText::tr("%n entries into %1.", nullptr, int(count)))
                                      .arg(into)))
    return;
  ExtractRows(searching ? &shown : nullptr);
}

void MainWindow::ExtractTo(bool selected) {
  if (vars_.current_archive_path.empty()) return;
  // Without a selection the rows shown are taken, so an active search narrows this command too.
  const std::vector<EntryRow> rows = selected ? SelectedRows() : ShownRows();
  if (rows.empty()) return;
  // The folder chosen the last time for this archive.
  const QString archive = QFileInfo(FromPath(vars_.current_archive_path)).absoluteFilePath();
  // The path is hashed because QSettings reads slashes in a key as groups. Each archive path gets
  // its own key, so an archive that was moved starts without a remembered folder.
  const QString key =
      "explorer/extractTo/" + QCryptographicHash::hash(archive.toUtf8(), QCryptographicHash::Sha1).toHex();
  const QString kept = QSettings().value(key).toString();
  // A remembered folder that no longer exists gives way to the folder the archive is in.
  const auto folder = dialogs_.ChooseFolder(this, ExplorerText::tr("Extract to"),
                                            QFileInfo(kept).isDir() ? kept : QFileInfo(archive).absolutePath());
  if (!folder) return;
  // Stored as soon as it is chosen, so it is remembered even if the extraction is then cancelled.
  QSettings().setValue(key, *folder);
  // The closing slash is part of what KeepEdited expects: it cuts root's length off each file name
  // to show the rest.
  const std::string root = ToPathText(*folder) + "/";
  const std::optional<OutputChoices> keep = KeepEdited(&rows, root);
  if (!keep) return;
  ExtractReport report;
  if (!status_->Run(
          ExplorerText::tr("Out of memory while extracting from %1").arg(FromPath(vars_.current_archive_path)),
          [&](ProgressSink& progress) {
            // The names still follow the workspace's code page, though the files go elsewhere;
            // KeepEdited uses the same page, so both speak of the same files.
            report = ExtractAllInto(vars_.current_archive_path, root, WorkspaceCodePage(vars_.workspace), rows,
                                    progress, &vars_.current_archive_identity, 0, &*keep);
          }))
    return;
  ShowExtraction(report, root);
  const KeptOutputs still_yours = KeptAfter(*keep, report);
  watch_->Watch(rows, root, &still_yours);
}

void MainWindow::ExportChangesClick() {
  if (vars_.current_archive_path.empty()) return;
  // With unsaved changes no second archive is needed: the staged changes are exported and the
  // comparison below is skipped.
  if (Unsaved()) return changes_->ExportStaged();  // against the archive open: the changes waiting
  FileDialogSpec original;
  original.title = ExplorerText::tr("Original archive (the one the changes are made against)");
  original.filter = ExplorerText::tr("Heroes IV data files") + "|*.h4r|" + ExplorerText::tr("All files") + "|*.*";
  original.initial_dir = ui::LastFolder("explorer/original", FromPath(vars_.game_data_folder));
  const auto from = dialogs_.OpenFile(this, original);
  if (!from) return;
  ui::KeepFolder("explorer/original", from);
  // The target is asked for before the archives are compared, so a cancel comes before that work.
  const std::optional<std::string> to = changes_->ChooseModFile();
  if (!to) return;
  const std::string original_path = ToPathText(from->file()), mod_path = *to;
  const DiffReport diff = DiffArchives(original_path, vars_.current_archive_path);
  if (diff.Fatal()) return ui::ShowResult(dialogs_, this, diff, false, diff.First(Grade::kFatal));
  // Changes of kind 'D' are not counted. Three changes of which two are 'D' give 1; if all three
  // are 'D' the result is 0 and no file is exported.
  const auto changed =
      std::count_if(diff.changes.begin(), diff.changes.end(), [](const EntryChange& c) { return c.kind != 'D'; });
  if (changed == 0)
    return dialogs_.Message(
        this, QApplication::applicationName(),
        ExplorerText::tr("No entry is added or changed against %1; nothing exported.").arg(FromPath(original_path)));
  const ExportReport exported = ExportChanges(vars_.current_archive_path, diff, mod_path);
  // The summary uses the number the export reports, not the count from the comparison above.
  const int n = int(exported.exported);
  QString summary =
      exported.Fatal()
          ? FromMessage(exported.First(Grade::kFatal))
          : (n == 1 ? ExplorerText::tr("%n entry added or changed against %1 exported to %2.", nullptr, 1)
                    : ExplorerText::tr("%n entries added or changed against %1 exported to %2.", nullptr, n))
                .arg(FromMessage(original_path), FromMessage(mod_path));
  // Damaged entries are part of those exported, so they add lines to the summary but do not turn
  // the result into a failure.
  if (const int bad = int(exported.damaged.size())) {
    summary += "\n" + (bad == 1 ? ExplorerText::tr("%n of them is damaged, as in %1:", nullptr, 1)
                                : ExplorerText::tr("%n of them are damaged, as in %1:", nullptr, bad))
                          .arg(FromMessage(vars_.current_archive_path));
    for (const BadEntry& e : exported.damaged) summary += "\n" + FromMessage(e.object_name + ": " + e.reason);
  }
  ui::ShowResult(dialogs_, this, exported, !exported.Fatal(), summary);
}

// Nothing returned means the user cancelled and the caller must stop. Empty choices mean the
// comparison failed and the extraction goes ahead to meet the fault itself. Otherwise the choices
// hold the files as seen, with those to keep and those to write beside.
std::optional<OutputChoices> MainWindow::KeepEdited(const std::vector<EntryRow>* rows, const std::string& root) {
  // A watched file is settled by the watch: changed since it was extracted,
  // or the archive's still; any other file there is compared with its entry.
  const KnownOutput known = [this](const std::string& file) { return watch_->Edited(file); };
  const CodePage page = WorkspaceCodePage(vars_.workspace);
  EditedOutputs found;
  // Running out of memory is put into the result as a stop, so the checks that follow deal with it
  // like other ends of the search.
  if (!status_->Run({}, [&](ProgressSink& progress) {
        found = rows ? FindEditedOutputs(vars_.current_archive_path, root, page, *rows, progress,
                                         &vars_.current_archive_identity, known)
                     : FindEditedOutputs(vars_.current_archive_path, root, page, model_->Rows(), progress,
                                         &vars_.current_archive_identity, known);
      }))
    found.Stop("Out of memory while comparing the files in " + root + " with the archive's entries");
  if (found.Cancelled()) return std::nullopt;
  OutputChoices choices;
  // A fault (the archive changed) is the extraction's to report.
  if (found.Fatal()) return choices;
  // Each file there is replaced only as it is now: one changed while the
  // user answers (or while the run goes on) is kept.
  choices.seen = std::move(found.seen);
  // Set, like seen, before the early return below, so a run in which no file was found edited also
  // carries what was seen.
  choices.seen_all = true;
  if (found.files.empty()) return choices;
  QStringList names;
  // Names are shown relative to root: with root "/out/", 5 characters long, "/out/a/b.txt" becomes
  // "a/b.txt".
  for (const std::string& f : found.files) names << QDir::toNativeSeparators(FromPath(f.substr(root.size())));
  const QString where = QDir::toNativeSeparators(FromPath(root));
  const int n = int(names.size());
  std::optional<Conflict> for_all;
  // With 5 files, an answer for all given at the second question settles files 3 to 5 unasked,
  // while the first keeps its own answer.
  for (int i = 0; i < n; ++i) {
    // Files after an "Apply to all" take its answer without a question.
    Conflict c = for_all.value_or(Conflict::kKeepMine);
    if (!for_all) {
      // found.beside runs parallel to found.files: the same index gives the name under which the
      // archive's entry would be written beside that file.
      const QString beside = QDir::toNativeSeparators(FromPath(found.beside[size_t(i)].substr(root.size())));
      const QString choice = ExplorerText::tr(
                                 "Overwrite it with the archive's entry, keep yours, or keep both (the archive's entry "
                                 "beside yours as %1)?")
                                 .arg(beside);
      // Names are filled in by a single arg call, by the last one in a chain, or joined on
      // afterwards, so a percent sign in a file name cannot be mistaken for a later place marker.
      const QString text =
          n == 1 ? ExplorerText::tr("%1 in %2 differs from the archive's entry: it was changed since it was extracted.")
                           .arg(names[0], where) +
                       "\n\n" + choice
                 : ExplorerText::tr(
                       "%n files in %1 differ from the archive's entries: they were changed since they were extracted:",
                       nullptr, n)
                           .arg(where) +
                       "\n" + NameList(names) + ".\n\n" +
                       ExplorerText::tr("File %1 of %2: %3.").arg(i + 1).arg(n).arg(names[i]) + " " + choice;
      // The last argument is true only while more files follow, as an answer for all has no use at
      // the last one.
      const ConflictAnswer a = dialogs_.AskConflict(this, text, i + 1 < n);
      // A cancel at any question drops the answers given before it; nothing has been written yet.
      if (a.choice == Conflict::kCancel) return std::nullopt;
      if (a.to_all) for_all = a.choice;
      c = a.choice;
    }
    const std::string& file = found.files[size_t(i)];
    // A file to overwrite goes into neither collection: it is found only in seen, which lets the
    // run replace it if it is still as it was then. Of three files answered overwrite, keep mine
    // and keep both, one lands in kept and one in beside.
    if (c == Conflict::kKeepMine) choices.kept.insert(file);
    if (c == Conflict::kKeepBoth) choices.beside[file] = found.beside[size_t(i)];
  }
  return choices;
}

KeptOutputs MainWindow::KeptAfter(const OutputChoices& choices, const ExtractReport& report) {
  // Joins three groups that remain the user's: files kept by answer, files whose entry was written
  // beside them, and files the run kept by itself. Leaving out the second would tell the watch
  // that an edited file is the archive's again.
  KeptOutputs kept = choices.kept;
  for (const auto& [file, beside] : choices.beside) kept.insert(file);
  kept.insert(report.kept_files.begin(), report.kept_files.end());
  return kept;
}

QString MainWindow::KeptText(const ExtractReport& report) {
  QString text;
  // Each part begins with its own line break and is left out at zero, so the result can be
  // appended to a summary as it is and is empty when nothing was kept or written beside.
  if (const int n = int(report.kept.size()))
    text += "\n" +
            (n == 1 ? ExplorerText::tr("Kept %n file you changed, as they are:", nullptr, 1)
                    : ExplorerText::tr("Kept %n files you changed, as they are:", nullptr, n)) +
            FromMessage(FirstAndMore(report.kept, kFailuresShown));
  // These are the new files holding the archive's entries; the user's own files next to them were
  // not touched by this choice.
  if (const int n = int(report.written_beside.size()))
    text += "\n" +
            (n == 1 ? ExplorerText::tr("Wrote %n entry beside the file you changed:", nullptr, 1)
                    : ExplorerText::tr("Wrote %n entries beside the files you changed:", nullptr, n)) +
            FromMessage(FirstAndMore(report.written_beside, kFailuresShown));
  return text;
}

}  // namespace vantrel::ui
