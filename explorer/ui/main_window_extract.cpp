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
#include "widgets.h"

namespace vantrel::ui {

std::vector<EntryRow> MainWindow::SelectedRows() const {
  QModelIndexList picked = grid_->selectionModel()->selectedRows();
  std::sort(picked.begin(), picked.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
  std::vector<EntryRow> rows;
  for (const QModelIndex& i : picked)
    if (const auto r = model_->Row(i.row())) rows.push_back(*r);
  return rows;
}

void MainWindow::ExtractRows(const std::vector<EntryRow>* rows) {
  const std::optional<KeptOutputs> kept = KeepEdited(rows, vars_.workspace + "extracted/");
  if (!kept) return;
  ExtractReport report;
  if (!status_->Run("Out of memory while extracting from " + FromPath(vars_.current_archive_path) +
                        "; the files extracted before are complete.",
                    [&](ProgressSink& progress) {
                      report = rows ? ExtractAll(vars_.current_archive_path, vars_.workspace, *rows, progress,
                                                 &vars_.current_archive_identity, 0, std::nullopt, &*kept)
                                    : ExtractAll(vars_.current_archive_path, vars_.workspace, model_->Rows(), progress,
                                                 &vars_.current_archive_identity, 0, &*kept);
                    }))
    return;
  ShowExtraction(report, vars_.workspace + "extracted");
  if (rows)
    watch_->Watch(*rows, vars_.workspace, &*kept);
  else if (model_->Rows().size() <= ExtractedWatch::kWatchedMost)
    watch_->Watch(model_->Rows().ToVector(), vars_.workspace, &*kept);
  else
    watch_->Watch({}, vars_.workspace, &*kept);  // too many to watch; the files watched are the archive's again
}

void MainWindow::ShowExtraction(const ExtractReport& report, const std::string& folder) {
  const bool done = report.attempted == 0 || report.failed.size() < size_t(report.attempted);
  std::string summary = ExtractAllMessage(report);
  if (!report.Fatal())  // how many, and where (a cancelled run says it in its own words)
    summary += "\nExtracted " + ui::CountOf(report.attempted - int64_t(report.failed.size()), "entry", "entries") +
               " to " + folder + "." + KeptText(report);
  ui::ShowResult(dialogs_, this, report, done, summary);
}

std::vector<EntryRow> MainWindow::ShownRows() const {
  std::vector<EntryRow> shown;
  for (size_t i = 0; i < model_->ShownCount(); ++i) shown.push_back(*model_->Row(int(i)));
  return shown;
}

QMimeData* MainWindow::DragOutSelected() {
  std::vector<EntryRow> rows = SelectedRows();
  std::erase_if(rows, [](const EntryRow& r) { return !r.Extractable(); });
  if (rows.empty()) return nullptr;
  drag_folder_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/vantrel-drag-XXXXXX");
  if (!drag_folder_->isValid() || !QDir(drag_folder_->path()).mkdir("extracted")) {
    dialogs_.ShowError(this, "Cannot create a folder for the dragged files in " + QDir::tempPath() + ": " +
                                 drag_folder_->errorString());
    return nullptr;
  }
  const std::string folder = ToPathText(drag_folder_->path()) + "/";
  const CodePage page = WorkspaceCodePage(vars_.workspace);
  ExtractReport report;
  if (!status_->Run({}, [&](ProgressSink& progress) {
        report =
            ExtractAll(vars_.current_archive_path, folder, rows, progress, &vars_.current_archive_identity, 0, page);
      }))
    report.Stop("Out of memory while extracting from " + vars_.current_archive_path);
  // The files made, by the names Extract selected gives them.
  QList<QUrl> urls;
  for (const EntryRow& r : rows) {
    const QString file = FromPath(folder + ExtractedFileOf(r, page));
    if (QFileInfo(file).isFile() && !urls.contains(QUrl::fromLocalFile(file))) urls << QUrl::fromLocalFile(file);
  }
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
  if (!dialogs_.Confirm(this, "Extract " + QString::number(rows.size()) + " selected files ?")) return;
  ExtractRows(&rows);
}

void MainWindow::MainVerifyClick() {
  if (vars_.current_archive_path.empty()) return;
  VerifyReport report;
  if (!status_->Run("Out of memory while verifying " + FromPath(vars_.current_archive_path),
                    [&](ProgressSink& progress) { report = VerifyArchive(vars_.current_archive_path, progress); }))
    return;
  std::vector<std::string> lines;
  for (const BadEntry& b : report.bad) lines.push_back(b.object_name + ": " + b.reason);
  ui::ShowResult(dialogs_, this, report, !report.Fatal(),
                 VerifySummary(vars_.current_archive_path, report) + FirstAndMore(lines, kFailuresShown));
}

void MainWindow::MainExtrCurClick() { ExtractAtRow(CurrentRow()); }

void MainWindow::ExtractAtRow(int data_row) {
  const std::optional<EntryRow> row = model_->Row(data_row);
  if (!row || !row->Extractable()) return;  // header, empty or extra-object row
  if (!dialogs_.Confirm(this, "Extract file  " + FromGame(row->object_name) + "  ?")) return;
  const std::vector<EntryRow> entry{*row};
  const std::optional<KeptOutputs> kept = KeepEdited(&entry, vars_.workspace + "extracted/");
  if (!kept) return;
  try {
    // One row: nothing done is an error, whatever the grade.
    const ExtractReport report =
        ExtractRow(vars_.current_archive_path, vars_.workspace, entry[0], &vars_.current_archive_identity, &*kept);
    const QString file = FromPath(vars_.workspace + ExtractedFileOf(entry[0], WorkspaceCodePage(vars_.workspace)));
    if (!report.kept.empty())
      status_->ShowNote("Kept your changed " + QDir::toNativeSeparators(file));
    else if (!report.Ok())
      dialogs_.ShowError(this, FromMessage(report.messages().front().text));
    else
      status_->ShowNote("Extracted to " + QDir::toNativeSeparators(file));
    watch_->Watch(entry, vars_.workspace, &*kept);
  } catch (const std::bad_alloc&) {
    dialogs_.ShowError(this, "Out of memory while extracting from " + FromPath(vars_.current_archive_path));
  }
}

void MainWindow::MainExtrAllClick() {
  // While searching, "all" is every row the search shows.
  const bool searching = model_->Searching();
  const std::vector<EntryRow> shown = searching ? ShownRows() : std::vector<EntryRow>{};
  int64_t count = 0;
  if (searching)
    count = std::count_if(shown.begin(), shown.end(), [](const EntryRow& r) { return r.Extractable(); });
  else
    for (size_t i = 0; i < model_->Rows().size(); ++i) count += model_->Rows().Extractable(i) ? 1 : 0;
  if (!dialogs_.Confirm(this, "Extract all files ?\n\n" + QString::fromStdString(CountOf(count, "entry", "entries")) +
                                  " into " + QDir::toNativeSeparators(FromPath(vars_.workspace + "extracted")) + "."))
    return;
  ExtractRows(searching ? &shown : nullptr);
}

void MainWindow::ExtractTo(bool selected) {
  if (vars_.current_archive_path.empty()) return;
  const std::vector<EntryRow> rows = selected ? SelectedRows() : ShownRows();
  if (rows.empty()) return;
  // The folder chosen the last time for this archive.
  const QString archive = QFileInfo(FromPath(vars_.current_archive_path)).absoluteFilePath();
  const QString key =
      "explorer/extractTo/" + QCryptographicHash::hash(archive.toUtf8(), QCryptographicHash::Sha1).toHex();
  const QString kept = QSettings().value(key).toString();
  const auto folder =
      dialogs_.ChooseFolder(this, "Extract to", QFileInfo(kept).isDir() ? kept : QFileInfo(archive).absolutePath());
  if (!folder) return;
  QSettings().setValue(key, *folder);
  const std::string root = ToPathText(*folder) + "/";
  const std::optional<KeptOutputs> keep = KeepEdited(&rows, root);
  if (!keep) return;
  ExtractReport report;
  if (!status_->Run("Out of memory while extracting from " + FromPath(vars_.current_archive_path),
                    [&](ProgressSink& progress) {
                      report = ExtractAllInto(vars_.current_archive_path, root, WorkspaceCodePage(vars_.workspace),
                                              rows, progress, &vars_.current_archive_identity, 0, &*keep);
                    }))
    return;
  ShowExtraction(report, root);
  watch_->Watch(rows, root, &*keep);
}

void MainWindow::ExportChangesClick() {
  if (vars_.current_archive_path.empty()) return;
  if (Unsaved()) return changes_->ExportStaged();  // against the archive open: the changes waiting
  FileDialogSpec original;
  original.title = "Original archive (the one the changes are made against)";
  original.filter = "Heroes IV data files|*.h4r|All files|*.*";
  original.initial_dir = ui::LastFolder("explorer/original", FromPath(vars_.game_data_folder));
  const auto from = dialogs_.OpenFile(this, original);
  if (!from) return;
  ui::KeepFolder("explorer/original", from);
  const std::optional<std::string> to = changes_->ChooseModFile();
  if (!to) return;
  const std::string original_path = ToPathText(from->file()), mod_path = *to;
  const DiffReport diff = DiffArchives(original_path, vars_.current_archive_path);
  if (diff.Fatal()) return ui::ShowResult(dialogs_, this, diff, false, diff.First(Grade::kFatal));
  const auto changed =
      std::count_if(diff.changes.begin(), diff.changes.end(), [](const EntryChange& c) { return c.kind != 'D'; });
  if (changed == 0)
    return dialogs_.Message(this, QApplication::applicationName(),
                            "No entry is added or changed against " + FromPath(original_path) + "; nothing exported.");
  const ExportReport exported = ExportChanges(vars_.current_archive_path, diff, mod_path);
  std::string summary = exported.Fatal()
                            ? exported.First(Grade::kFatal)
                            : ui::CountOf(exported.exported, "entry", "entries") + " added or changed against " +
                                  original_path + " exported to " + mod_path + ".";
  if (!exported.damaged.empty()) {
    summary += "\n" + ui::CountOf(int64_t(exported.damaged.size()), "of them is", "of them are") + " damaged, as in " +
               vars_.current_archive_path + ":";
    for (const BadEntry& bad : exported.damaged) summary += "\n" + bad.object_name + ": " + bad.reason;
  }
  ui::ShowResult(dialogs_, this, exported, !exported.Fatal(), summary);
}

std::optional<KeptOutputs> MainWindow::KeepEdited(const std::vector<EntryRow>* rows, const std::string& root) {
  // A watched file is settled by the watch: changed since it was extracted,
  // or the archive's still; any other file there is compared with its entry.
  const KnownOutput known = [this](const std::string& file) { return watch_->Edited(file); };
  const CodePage page = WorkspaceCodePage(vars_.workspace);
  EditedOutputs found;
  if (!status_->Run({}, [&](ProgressSink& progress) {
        found = rows ? FindEditedOutputs(vars_.current_archive_path, root, page, *rows, progress,
                                         &vars_.current_archive_identity, known)
                     : FindEditedOutputs(vars_.current_archive_path, root, page, model_->Rows(), progress,
                                         &vars_.current_archive_identity, known);
      }))
    found.Stop("Out of memory while comparing the files in " + root + " with the archive's entries");
  if (found.Cancelled()) return std::nullopt;
  // A fault (the archive changed) is the extraction's to report.
  if (found.files.empty() || found.Fatal()) return KeptOutputs{};
  QStringList names;
  for (const std::string& f : found.files) names << QDir::toNativeSeparators(FromPath(f.substr(root.size())));
  const QString where = QDir::toNativeSeparators(FromPath(root));
  const QString text =
      names.size() == 1
          ? names[0] + " in " + where + " differs from the archive's entry: it was changed since it was extracted."
          : QString::number(names.size()) + " files in " + where +
                " differ from the archive's entries: they were changed since they were extracted:\n" + NameList(names) +
                ".";
  switch (dialogs_.AskOverwrite(this, text + "\n\nOverwrite " + (names.size() == 1 ? "it" : "them") +
                                          " with the archive's entries, or keep yours?")) {
    case Answer::kYes: return KeptOutputs{};
    case Answer::kNo: return KeptOutputs(found.files.begin(), found.files.end());
    default: return std::nullopt;
  }
}

std::string MainWindow::KeptText(const ExtractReport& report) {
  if (report.kept.empty()) return {};
  return "\nKept " + ui::CountOf(int64_t(report.kept.size()), "file", "files") +
         " you changed, as they are:" + FirstAndMore(report.kept, kFailuresShown);
}

}  // namespace vantrel::ui
