// SPDX-License-Identifier: GPL-3.0-or-later
// The explorer's changes to the open archive: added, replaced and removed
// entries collected, then saved in one update or exported as a mod.
#include "change_controller.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <set>
#include <unordered_map>

#include "codepage.h"
#include "dialogs.h"
#include "entry_model.h"
#include "explorer/core/inspect.h"
#include "explorer/core/workspace.h"
#include "gametext.h"
#include "h4r/pack.h"
#include "h4r/update.h"
#include "platform/files.h"
#include "status_panel.h"
#include "text.h"
#include "texts.h"
#include "widgets.h"

namespace vantrel::ui {

namespace {
// Collects changes to the open archive in staged_, keyed by entry name, and leaves the archive
// itself alone until Save(). Files to add or replace and rows to remove pass a read-only check, go
// into staged_, and the host is then told through ChangesShown(). Save() hands files and removals
// to one update, clears them, has the archive listed again and reads back what was written.
// ExportStaged() packs only the files into a separate archive and keeps the changes waiting.
constexpr const char* kAddDialog = "explorer/addFiles";
constexpr const char* kReplaceDialog = "explorer/replace";
constexpr const char* kSaveAsDialog = "explorer/saveAs";

// Names of the data rows of an archive, read from its index (whatever the
// grid's kind filter shows), each with its (first row's) developer path.
class DataNames final : public RowSink {
 public:
  void AddEntryRow(const EntryRow& row, int) override {
    // emplace() leaves a name that is already present untouched, which is what keeps the first
    // row's path when a name occurs twice.
    if (!row.extra) names.emplace(row.object_name, row.developer_path);
  }
  std::unordered_map<std::string, std::string> names;
};
}  // namespace

// The window is also the QObject parent, so Qt deletes this controller together with it.
ChangeController::ChangeController(Session& vars, Dialogs& dialogs, QWidget* window, EntryModel* model,
                                   StatusPanel* status, Host& host)
    : QObject(window), vars_(vars), dialogs_(dialogs), window_(window), model_(model), status_(status), host_(host) {
  // Handed over by address: staged_ is a member, so the pointer is good only as long as this
  // controller lives.
  model_->SetStaged(&staged_);
}

// Stages files under names the caller has already settled. A name staged as added stays added with
// its new file; any other name is taken as an entry the archive holds, so a new name does not
// belong here. While read_only_ holds a text, the files are dropped without a message.
void ChangeController::TakeFiles(std::vector<std::pair<std::string, h4r::EntrySource>> files) {
  if (!read_only_.isEmpty()) return;
  for (auto& [name, source] : files) staged_.Put(name, std::move(source), staged_.Of(name) != Change::kAdded);
  host_.ChangesShown();
}

// Gives the staged additions their grid rows again, since a listing read from the archive cannot
// contain them. Rows are appended with no check here for ones already shown, so this belongs after
// a fresh listing.
void ChangeController::ShowAddedRows() {
  const std::string filter = host_.KindFilterType();
  std::vector<EntryRow> rows;
  const CodePage page = WorkspaceCodePage(vars_.workspace);
  for (const std::string& name : staged_.AddedNames()) {
    const h4r::EntrySource* f = staged_.FileOf(name);
    // The offset is left at its default: ReplaceEntry() and RemoveRows() take an offset of 0 as
    // the mark of a row that is not in the archive yet.
    EntryRow r;
    r.object_type = GameName(f->object_type, page).value_or("");
    // A type that the code page cannot express is empty here, so its row appears only when no
    // filter is set.
    if (!filter.empty() && r.object_type != filter) continue;
    r.object_name = name;
    // The row's size is cut to 32 bits: a file of 5 GiB shows as 4294967295, and one whose size
    // cannot be read shows as 0.
    r.unpacked_size = uint32_t(std::min<uint64_t>(FileSizeOf(f->file).value_or(0), UINT32_MAX));
    r.developer_path = f->developer_path;
    rows.push_back(std::move(r));
  }
  model_->AppendRows(rows);
  host_.ChangesShown();
}

// Sets read_only_, which is both the switch and the reason: empty means that changes are allowed.
// The file is tested before its folder, so when neither can be written the text names the file.
// The result holds for the current archive path only, so this has to run again when that path
// changes.
void ChangeController::NoteWritable() {
  const QString path = FromPath(vars_.current_archive_path);
  const QString folder = QFileInfo(path).absolutePath();
  if (IsReadOnlyForUser(vars_.current_archive_path))
    read_only_ = ExplorerText::tr("%1 is read-only: it can be listed and extracted, not changed")
                     .arg(QDir::toNativeSeparators(path));
  else if (!QFileInfo(folder).isWritable())
    read_only_ = ExplorerText::tr("The folder %1 cannot be written: a changed archive is written beside the old one")
                     .arg(QDir::toNativeSeparators(folder));
  else
    read_only_.clear();
}

// Works in passes, so that nothing is staged before the user has answered: check each file, report
// the refused ones, ask once about names the archive holds, then stage the rest. Returns true only
// when at least one entry was staged.
bool ChangeController::AddFiles(const QStringList& files) {
  if (vars_.current_archive_path.empty() || !read_only_.isEmpty() || files.isEmpty()) return false;
  const CodePage page = WorkspaceCodePage(vars_.workspace);
  // The entries the archive holds, whatever kind the grid shows.
  DataNames held;
  NullProgress quiet;
  const IndexReport listed = ReadArchiveIndex(vars_.current_archive_path, "", held, quiet);
  // Without the full list of names a replacement could pass for an addition, so an unreadable
  // index ends the whole call.
  if (listed.Fatal()) {
    dialogs_.ShowError(window_, FromMessage(listed.First(Grade::kFatal)));
    return false;
  }
  struct Incoming {
    h4r::EntrySource row;
    // These are in the game's code page, as the grid and the keys of staged_ are; the names inside
    // `row` are the text they were converted from.
    std::string game_name, game_type;
    bool held;
  };
  std::vector<Incoming> incoming;
  QStringList refused, replacing;
  std::set<std::string> seen;
  for (const QString& f : files) {
    const QFileInfo info(f);
    if (!info.isFile()) {
      refused << ExplorerText::tr("%1: not a file").arg(QDir::toNativeSeparators(f));
      continue;
    }
    h4r::EntrySource row = h4r::EntryFromFile(ToPathText(info.absolutePath()) + "/", ToPathText(info.fileName()));
    Result measured;
    if (!row.expected_size) measured.Stop(CannotOpen(row.file), row.file);
    std::string why;
    const auto name = GameName(row.object_name, page, &why);
    const auto type = GameName(row.object_type, page);
    // One reason is reported for each file, the first that applies: it cannot be opened, the
    // explanation GameName() gave for the name, a missing object type, and last the code page.
    if (!measured.Ok() || !name || !type || row.object_type.empty()) {
      refused << QDir::toNativeSeparators(f) + ": " +
                     (!measured.Ok() ? FromMessage(measured.First(Grade::kFatal))
                      : !why.empty() ? QString::fromStdString(why)
                      : row.object_type.empty()
                          ? ExplorerText::tr("the name has no object type (the text before its first dot)")
                          : ExplorerText::tr("the name cannot be written in code page %1").arg(CodePageNumber(page)));
      continue;
    }
    // The name is noted only after the checks above, so a refused file does not shut out a good
    // one of the same name that comes later.
    if (!seen.insert(*name).second) continue;  // the same entry twice: the first file counts
    // An entry the archive holds keeps its developer path; a new one gets
    // the one rule's (never a folder of the modder's machine).
    const auto listed = held.names.find(*name);
    row.developer_path = listed != held.names.end() ? listed->second
                                                    : h4r::DeveloperPathFor(ToPathText(info.absolutePath()) + "/",
                                                                            vars_.workspace, *type, page);
    const bool is_held = held.names.contains(*name) || staged_.Of(*name) == Change::kAdded;
    // Only names in the archive lead to the question below; a file for an entry that is merely
    // staged as added takes its place without asking.
    if (held.names.contains(*name)) replacing << FromGame(*name);
    incoming.push_back({std::move(row), *name, *type, is_held});
  }
  // Refused files do not hold up the others: the message is shown and the remaining files go on.
  if (!refused.isEmpty()) dialogs_.ShowError(window_, ExplorerText::tr("Not added:") + "\n" + refused.join("\n"));
  if (!replacing.isEmpty()) {
    const Answer a = dialogs_.Ask(
        window_,
        (replacing.size() == 1
             ? ExplorerText::tr("The archive holds %n entry of these names: %1.", nullptr, 1)
             : ExplorerText::tr("The archive holds %n entries of these names: %1.", nullptr, int(replacing.size())))
                .arg(NameList(replacing)) +
            "\n" + ExplorerText::tr("Replace them? (No adds only the others.)"),
        Enter::kNo);
    // Cancel gives up the whole call, new entries included, while No drops just the files whose
    // names the archive holds. Of three files with one held, No leaves two; if all were held,
    // nothing is left and the call returns false.
    if (a == Answer::kCancel) return false;
    if (a == Answer::kNo) std::erase_if(incoming, [&](const Incoming& i) { return held.names.contains(i.game_name); });
  }
  if (incoming.empty()) return false;
  std::vector<EntryRow> shown;
  const std::string filter = host_.KindFilterType();
  for (Incoming& i : incoming) {
    const bool in_archive = held.names.contains(i.game_name);
    const bool was_added = staged_.Of(i.game_name) == Change::kAdded;
    // Entries of the archive and earlier additions need no second row, and an entry of a kind the
    // filter hides is staged without one.
    if (!in_archive && !was_added && (filter.empty() || filter == i.game_type)) {
      EntryRow r;
      r.unpacked_size = uint32_t(std::min<uint64_t>(FileSizeOf(i.row.file).value_or(0), UINT32_MAX));
      r.object_type = i.game_type;
      r.object_name = i.game_name;
      r.developer_path = i.row.developer_path;
      shown.push_back(std::move(r));
    }
    // This has to be the last step for the entry: it moves i.row away, which the new grid row
    // reads, and it changes the state that was_added was taken from.
    staged_.Put(i.game_name, std::move(i.row), in_archive);
  }
  model_->AppendRows(shown);
  host_.ChangesShown();
  return true;
}

void ChangeController::AddFilesClick() {
  if (vars_.current_archive_path.empty() || !read_only_.isEmpty()) return;
  FileDialogSpec spec;
  spec.title = ExplorerText::tr("Add files to the archive");
  spec.filter = ExplorerText::tr("All files") + "|*.*";
  spec.multi_select = true;
  spec.initial_dir = ui::LastFolder(kAddDialog, FromPath(vars_.workspace + "extracted/"));
  const auto choice = dialogs_.OpenFile(window_, spec);
  if (!choice) return;
  // Reached only when files were chosen, so a cancelled dialog leaves the remembered folder as it
  // was.
  ui::KeepFolder(kAddDialog, choice);
  AddFiles(choice->files);
}

// Stages `file` in place of the entry in one grid row; a row without an entry and an extra-object
// row are turned down without a message. Only the path and size are staged, not the contents, so
// the file must still be there when Save() or ExportStaged() runs.
bool ChangeController::ReplaceEntry(int data_row, const QString& file) {
  const std::optional<EntryRow> row = model_->Row(data_row);
  if (!row || row->extra || !read_only_.isEmpty()) return false;
  const QFileInfo info(file);
  const auto size = FileSizeOf(ToPathText(info.absoluteFilePath()));
  if (!info.isFile() || !size) {
    dialogs_.ShowError(window_, ExplorerText::tr("Cannot open file %1").arg(QDir::toNativeSeparators(file)));
    return false;
  }
  const CodePage page = WorkspaceCodePage(vars_.workspace);
  // The entry keeps its developer path (an added one, the path it was given).
  h4r::EntrySource replacement{GameToUtf8(row->object_type, page), GameToUtf8(row->object_name, page),
                               row->developer_path, ToPathText(info.absoluteFilePath()), int64_t(*size)};
  // An added entry (not in the archive yet) stays added, with the new file.
  staged_.Put(row->object_name, std::move(replacement), row->offset != 0);
  host_.ChangesShown();
  return true;
}

void ChangeController::ReplaceEntryClick(int data_row) {
  const std::optional<EntryRow> row = model_->Row(data_row);
  // Tested before the dialog opens, so that no file is asked for in vain. ReplaceEntry() looks the
  // row up again by its number once the dialog has closed.
  if (!row || row->extra || vars_.current_archive_path.empty() || !read_only_.isEmpty()) return;
  FileDialogSpec spec;
  spec.title = ExplorerText::tr("Replace %1 with").arg(FromGame(row->object_name));
  spec.filter = ExplorerText::tr("All files") + "|*.*";
  spec.initial_dir = ui::LastFolder(kReplaceDialog, FromPath(vars_.workspace + "extracted/"));
  const auto choice = dialogs_.OpenFile(window_, spec);
  if (!choice) return;
  ui::KeepFolder(kReplaceDialog, choice);
  ReplaceEntry(data_row, choice->file());
}

// Takes the entries themselves and not row numbers, because dropping an unsaved row in the loop
// changes the model and would shift the numbers after it.
void ChangeController::RemoveRows(const std::vector<EntryRow>& rows) {
  if (vars_.current_archive_path.empty() || !read_only_.isEmpty() || rows.empty()) return;
  const QString what = rows.size() == 1 ? FromGame(std::string(SearchedName(rows[0].object_name, rows[0].extra)))
                                        : ExplorerText::tr("%n entries", nullptr, int(rows.size()));
  if (!dialogs_.Confirm(window_, ExplorerText::tr("Remove %1 from the archive ?").arg(what), Enter::kNo)) return;
  const CodePage page = WorkspaceCodePage(vars_.workspace);
  for (const EntryRow& r : rows) {
    const std::string name(SearchedName(r.object_name, r.extra));
    // An entry that exists only as a staged addition has no place in the archive, so its row
    // leaves the grid too. The state must be read before Remove() alters it.
    const bool unsaved = !r.extra && r.offset == 0 && staged_.Of(name) == Change::kAdded;
    staged_.Remove(name, GameToUtf8(name, page));
    if (unsaved) model_->DropUnsaved(name);
  }
  host_.ChangesShown();
}

// An empty save_as updates the open archive; a path writes the result there and makes that file
// the open archive. Only the first form insists on waiting changes and an empty read_only_, so an
// unchanged or read-only archive can still be saved elsewhere.
bool ChangeController::Save(const QString& save_as) {
  if (vars_.current_archive_path.empty()) return false;
  if (save_as.isEmpty() && (!Unsaved() || !read_only_.isEmpty())) return false;
  const CodePage page = WorkspaceCodePage(vars_.workspace);
  const std::vector<h4r::EntrySource> files = staged_.Files();
  // The transparent std::less<> lets the verify callback look up a string_view without building a
  // string for each name.
  std::set<std::string, std::less<>> changed;  // the entries to verify
  for (const h4r::EntrySource& f : files)
    if (auto name = GameName(f.object_name, page)) changed.insert(*name);
  h4r::UpdateResult result;
  const h4r::UpdateOptions target{&vars_.current_archive_identity, ToPathText(save_as)};
  // `result` is assigned only when the update returns. If Run() reports false it still has its
  // starting values, so the message is put in by hand and the branch for an unwritten archive
  // takes over.
  if (!status_->Run({}, [&](ProgressSink& progress) {
        result = h4r::UpdateArchive(vars_.current_archive_path, files, staged_.Removals(), progress, page, target);
      }))
    result.Stop("Out of memory while saving " + vars_.current_archive_path + "; nothing was changed.");
  if (!result.written) {  // the changes stay, to be saved once the cause is put right
    ui::ShowResult(
        dialogs_, window_, result, false,
        FromMessage(h4r::UpdateSummary(vars_.current_archive_path, result)) +
            (result.Cancelled() ? QString() : "\n" + ExplorerText::tr("The changes are kept; nothing was written.")));
    return false;
  }
  const std::string written = save_as.isEmpty() ? vars_.current_archive_path : ToPathText(save_as);
  QString summary = FromMessage(h4r::UpdateSummary(written, result));
  // Cleared before Relist(), so that the new listing is not combined with changes that are already
  // in the file.
  staged_.Clear();
  if (!save_as.isEmpty()) {
    // The path changes before SavedAs() and Relist(), so that both find the new file as the
    // current archive.
    vars_.current_archive_path = written;
    host_.SavedAs(save_as);
  }
  host_.Relist();
  host_.ChangesShown();
  // The entries written are read back through the game's reader.
  if (!changed.empty()) {
    VerifyReport check;
    if (!status_->Run({}, [&](ProgressSink& progress) {
          check = VerifyArchive(written, progress, 0,
                                [&](std::string_view name) { return changed.find(name) != changed.end(); });
        }))
      check.Stop("Out of memory while verifying " + written);
    if (check.Fatal())
      summary += "\n" + FromMessage(check.First(Grade::kFatal));
    else if (check.bad.empty())
      summary += "\n" + (changed.size() == 1
                             ? ExplorerText::tr("The %n entry written verify.", nullptr, 1)
                             : ExplorerText::tr("The %n entries written verify.", nullptr, int(changed.size())));
    else
      for (const BadEntry& b : check.bad) summary += "\n" + FromMessage(b.object_name + ": " + b.reason);
    ui::ShowResult(dialogs_, window_, result, check.Ok() || check.Cancelled(), summary);
    // The archive is on disk by now, so the answer is true even when the check found bad entries;
    // they affect only the text and how it is shown.
    return true;
  }
  // Reached when no changed names were collected, as after a save that only removes entries or a
  // plain copy under a new name: there is nothing to read back.
  ui::ShowResult(dialogs_, window_, result, true, summary);
  return true;
}

void ChangeController::SaveAsClick() {
  if (vars_.current_archive_path.empty()) return;
  FileDialogSpec spec;
  spec.title = ExplorerText::tr("Save the archive as");
  spec.filter = ExplorerText::tr("Heroes IV data files") + "|*.h4r";
  spec.default_ext = "h4r";
  spec.initial_dir = ui::LastFolder(kSaveAsDialog, QFileInfo(FromPath(vars_.current_archive_path)).absolutePath());
  const auto choice = dialogs_.SaveFile(window_, spec);
  if (!choice) return;
  ui::KeepFolder(kSaveAsDialog, choice);
  // Save() takes an empty path to mean the open archive, so a cancelled dialog must have returned
  // before this. Its result can be ignored because Save() reports success and failure itself.
  Save(choice->file());
}

std::optional<std::string> ChangeController::ChooseModFile() {
  FileDialogSpec mod;
  mod.title = ExplorerText::tr("Export changes as");
  mod.filter = ExplorerText::tr("Heroes IV data files") + "|*.h4r";
  mod.default_ext = "h4r";
  mod.initial_dir = ui::LastFolder("explorer/export", FromPath(vars_.workspace + "packed/"));
  const auto to = dialogs_.SaveFile(window_, mod);
  if (!to) return std::nullopt;
  // The key must be the same as the one given to LastFolder() above, or the folder kept here would
  // not be found next time.
  ui::KeepFolder("explorer/export", to);
  return ToPathText(to->file());
}

void ChangeController::ExportStaged() {
  const std::vector<h4r::EntrySource> files = staged_.Files();
  // The message speaks of waiting removals, so this is meant to be called only while some change
  // is waiting.
  if (files.empty())
    return dialogs_.Message(
        window_, QApplication::applicationName(),
        ExplorerText::tr("The changes waiting only remove entries, which a mod cannot do; nothing exported."));
  const std::optional<std::string> mod_path = ChooseModFile();
  if (!mod_path) return;
  // The mod holds just the staged files, so writing it over the open archive would lose the other
  // entries. The files are compared and not the texts, as one file can be reached by several
  // paths.
  if (SameExistingFile(*mod_path, vars_.current_archive_path))
    return dialogs_.ShowError(
        window_, ExplorerText::tr("%1 is the archive open: give the mod a name of its own; nothing was exported.")
                     .arg(FromPath(*mod_path)));
  h4r::PackOptions options;
  options.page = WorkspaceCodePage(vars_.workspace);
  h4r::PackResult packed;
  if (!status_->Run({},
                    [&](ProgressSink& progress) { packed = h4r::PackArchive(files, *mod_path, progress, options); }))
    packed.Stop("Out of memory while exporting to " + *mod_path + "; nothing was written.");
  const bool done = packed.written;
  // Singular and plural are separate source texts because Qt fills in %n without choosing a form
  // when no translation is loaded: one entry gives "1 entry added", five give "5 entries added".
  QString summary =
      done ? (packed.packed == 1
                  ? ExplorerText::tr(
                        "%n entry added or replaced in %1 exported to %2 (the changes themselves are not saved).",
                        nullptr, 1)
                  : ExplorerText::tr(
                        "%n entries added or replaced in %1 exported to %2 (the changes themselves are not saved).",
                        nullptr, int(packed.packed)))
                 .arg(FromMessage(vars_.current_archive_path), FromMessage(packed.output_path))
           : FromMessage(h4r::PackMessage(packed));
  // A mod only adds and replaces: the removals waiting are not in it.
  if (const size_t removed = staged_.Count(Change::kRemoved); done && removed > 0)
    summary +=
        "\n" + (removed == 1
                    ? ExplorerText::tr("%n entry removed cannot be carried by a mod: the export leaves it out (Save "
                                       "removes it from the archive itself).",
                                       nullptr, 1)
                    : ExplorerText::tr("%n entries removed cannot be carried by a mod: the export leaves them out "
                                       "(Save removes them from the archive itself).",
                                       nullptr, int(removed)));
  // An archive can be written and still carry complaints, which are added here. When nothing was
  // written the summary already is this message, hence the test of `done`.
  if (done && !packed.Ok()) summary += "\n" + FromMessage(h4r::PackMessage(packed));
  ui::ShowResult(dialogs_, window_, packed, done, summary);
}

namespace {
// "2 added, 1 removed".
QString ChangeCounts(const StagedChanges& staged) {
  QStringList parts;
  // A count of zero is false in the condition and leaves its part out, so no "0 replaced" appears.
  if (const int n = int(staged.Count(Change::kAdded))) parts << ExplorerText::tr("%n added", nullptr, n);
  if (const int n = int(staged.Count(Change::kReplaced))) parts << ExplorerText::tr("%n replaced", nullptr, n);
  if (const int n = int(staged.Count(Change::kRemoved))) parts << ExplorerText::tr("%n removed", nullptr, n);
  return parts.join(", ");
}
}  // namespace

// Asks about waiting changes and tells the caller whether it may go on: true when none were
// waiting, or they were saved or dropped. Cancel gives false, and so does a Save() that wrote
// nothing, so a failed save does not cost the user the changes.
bool ChangeController::Settle() {
  if (!Unsaved()) return true;
  const QString name = QFileInfo(FromPath(vars_.current_archive_path)).fileName();
  switch (
      dialogs_.AskSave(window_, ExplorerText::tr("Save the changes to %1 (%2) ?").arg(name, ChangeCounts(staged_)))) {
    case Answer::kYes: return Save();
    case Answer::kNo: staged_.Clear(); return true;
    default: return false;
  }
}

}  // namespace vantrel::ui
