// SPDX-License-Identifier: GPL-3.0-or-later
// The explorer's changes to the open archive: files added, entries replaced
// and removed, collected and then saved in one update; files extracted from
// the archive and edited elsewhere, offered back.
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <set>
#include <unordered_map>

#include "codepage.h"
#include "dialogs.h"
#include "entry_model.h"
#include "explorer/core/extract.h"
#include "explorer/core/inspect.h"
#include "explorer/core/listing.h"
#include "gametext.h"
#include "h4r/pack.h"
#include "h4r/update.h"
#include "main_window.h"
#include "platform/files.h"
#include "progress.h"
#include "text.h"
#include "widgets.h"

namespace vantrel::ui {

namespace {
// Collects edits to the open archive in staged_ without touching the archive, shows them through
// StagedChanged, and writes them in one update in SaveChanges or as a separate mod in
// ExportStaged. Adding, replacing and deleting all feed staged_. A second path follows extracted
// files: WatchExtracted records the time and size of each, disk events or window activation start
// a timer, CheckExtracted compares and shows the bar, and TakeChangedFiles stages what was
// offered. Both paths obey read_only_, which holds the reason the archive cannot be changed and is
// empty when it can.
constexpr const char* kAddDialog = "explorer/addFiles";
constexpr const char* kReplaceDialog = "explorer/replace";
constexpr const char* kSaveAsDialog = "explorer/saveAs";
constexpr size_t kWatchedMost = 4096;  // files of one extraction watched; a bigger one is not
constexpr size_t kNamesShown = 8;

// Names of the data rows of an archive, read from its index (whatever the
// grid's kind filter shows), each with its (first row's) developer path.
class DataNames final : public RowSink {
 public:
  // When a name comes more than once, emplace keeps the first row's path and ignores later ones.
  // Extra rows are passed over, so a lookup tells whether the archive holds the data entry itself.
  void AddEntryRow(const EntryRow& row, int) override {
    if (!row.extra) names.emplace(row.object_name, row.developer_path);
  }
  // Keyed by the name as the index gives it, the form AddFiles gets from GameName and looks up
  // here.
  std::unordered_map<std::string, std::string> names;
};

// "a, b, c and 4 more"
QString NameList(const QStringList& names) {
  // With kNamesShown at 8, ten names give the first eight and then "and 2 more"; eight or fewer
  // give the plain list.
  QStringList shown = names.mid(0, int(kNamesShown));
  QString text = shown.join(", ");
  if (names.size() > shown.size()) text += " and " + QString::number(names.size() - shown.size()) + " more";
  return text;
}

// Milliseconds since the epoch, so that stamps compare as plain integers. Callers compare the size
// as well, which catches a save that leaves the time equal.
int64_t StampOf(const QFileInfo& info) { return info.lastModified().toMSecsSinceEpoch(); }
}  // namespace

// Needs the grid, the row menu and both menus to be there already: ExportChanges is looked up by
// name, and the last item of the Action menu is where the new commands go in. It ends with
// UpdateChangeActions, so the commands start out enabled or disabled to match the archive.
void MainWindow::BuildChangeActions(QMenu* file, QMenu* action) {
  saveAction_ = MakeAction(this, "FileSave", "&Save");
  saveAction_->setShortcut(QKeySequence::Save);  // Ctrl+S
  saveAsAction_ = MakeAction(this, "FileSaveAs", "Save &as...");
  saveAsAction_->setShortcut(Qt::CTRL | Qt::SHIFT | Qt::Key_S);
  QAction* beforeExport = findChild<QAction*>("ExportChanges");
  // Both go before the same item, so the order of the calls is the order in the menu. With a null
  // item Qt appends them at the end instead.
  file->insertAction(beforeExport, saveAction_);
  file->insertAction(beforeExport, saveAsAction_);
  addFilesAction_ = MakeAction(this, "MainAddFiles", "A&dd files...");
  replaceAction_ = MakeAction(this, "MainReplace", "&Replace entry...");
  deleteAction_ = MakeAction(this, "MainDelete", "De&lete");
  deleteAction_->setShortcut(QKeySequence::Delete);
  deleteAction_->setShortcutContext(Qt::WidgetWithChildrenShortcut);  // the grid's Delete, not the search box's
  // A widget shortcut works through the widgets its action was added to; without this line, Delete
  // pressed in the grid would not reach the command.
  grid_->addAction(deleteAction_);
  QAction* verify = action->actions().constLast();
  action->insertAction(verify, addFilesAction_);
  action->insertAction(verify, replaceAction_);
  action->insertAction(verify, deleteAction_);
  action->insertSeparator(verify);
  popupReplace_ = MakeAction(this, "PopReplace", "Replace entry...");
  popupDelete_ = MakeAction(this, "PopDelete", "Delete");
  rowMenu_->addSeparator();
  rowMenu_->addAction(popupReplace_);
  rowMenu_->addAction(popupDelete_);
  connect(saveAction_, &QAction::triggered, this, [this] { SaveChanges(); });
  connect(saveAsAction_, &QAction::triggered, this, &MainWindow::SaveAsClick);
  connect(addFilesAction_, &QAction::triggered, this, &MainWindow::AddFilesClick);
  connect(replaceAction_, &QAction::triggered, this, &MainWindow::ReplaceEntryClick);
  connect(popupReplace_, &QAction::triggered, this, &MainWindow::ReplaceEntryClick);
  connect(deleteAction_, &QAction::triggered, this, &MainWindow::DeleteSelectedClick);
  connect(popupDelete_, &QAction::triggered, this, &MainWindow::DeleteSelectedClick);
  // The model gets the address of staged_, so later edits happen in that same object and are
  // announced by StagedChanged, not handed over again.
  model_->SetStaged(&staged_);
  UpdateChangeActions();
}

// Must run before anything is watched, because it creates watcher_ and watchTimer_, which
// WatchExtracted, StopWatching and event() use unchecked.
QWidget* MainWindow::BuildChangedBar(QWidget* parent) {
  changedBar_ = new QFrame(parent);
  changedBar_->setObjectName("ChangedBar");
  static_cast<QFrame*>(changedBar_)->setFrameShape(QFrame::StyledPanel);
  auto* row = new QHBoxLayout(changedBar_);
  row->setContentsMargins(6, 2, 6, 2);
  changedText_ = new QLabel(changedBar_);
  changedText_->setObjectName("ChangedText");
  changedText_->setWordWrap(true);
  auto* take = new QPushButton("&Take into the archive", changedBar_);
  take->setObjectName("TakeChanged");
  take->setToolTip("Each file named replaces its entry; Save writes the archive");
  auto* ignore = new QPushButton("Ignore", changedBar_);
  ignore->setObjectName("IgnoreChanged");
  row->addWidget(changedText_, 1);
  row->addWidget(take);
  row->addWidget(ignore);
  connect(take, &QPushButton::clicked, this, &MainWindow::TakeChangedFiles);
  connect(ignore, &QPushButton::clicked, this, [this] {
    // An empty row list makes WatchExtracted take the present time and size of each watched file
    // as its new baseline and clear its offered mark.
    WatchExtracted({}, vars_.workspace);  // as they are now: offered again only when changed again
    changedBar_->hide();
  });
  changedBar_->hide();
  watcher_ = new QFileSystemWatcher(this);
  watchTimer_ = new QTimer(this);
  watchTimer_->setSingleShot(true);
  watchTimer_->setInterval(300);  // a save comes as several events: looked at once they settle
  connect(watchTimer_, &QTimer::timeout, this, &MainWindow::CheckExtracted);
  // Each event restarts the timer, so the check comes 300 ms after the last one: events at 0, 100
  // and 250 ms give one check at 550 ms. The no-argument start is picked so that the signal's path
  // is dropped.
  connect(watcher_, &QFileSystemWatcher::fileChanged, watchTimer_, qOverload<>(&QTimer::start));
  connect(watcher_, &QFileSystemWatcher::directoryChanged, watchTimer_, qOverload<>(&QTimer::start));
  return changedBar_;
}

std::string MainWindow::KindFilterType() const {
  const int i = kindFilter_->currentIndex();
  // A combo box reports -1 when nothing is selected; that and an index past the table fall back to
  // item 0, whose empty type stands for every entry.
  return std::string(kKindFilter[size_t(i < 0 || i >= kKindFilterItems ? 0 : i)].object_type);
}

void MainWindow::UpdateTitle() {
  QString title = FromGame(vars_.window_title);
  if (!vars_.current_archive_path.empty())
    title += " - " + QFileInfo(FromPath(vars_.current_archive_path)).fileName() + (Unsaved() ? " *" : "");
  setWindowTitle(title);
}

// A disabled command carries the reason as its tooltip, a missing archive being named before a
// read-only one. Save as needs only an open archive, so one that cannot be changed can still be
// written under another name.
void MainWindow::UpdateChangeActions() {
  const bool open = !vars_.current_archive_path.empty();
  const bool can = open && read_only_.isEmpty();
  const QString why = !open ? QString("No archive is open") : read_only_;
  for (QAction* a : {addFilesAction_, replaceAction_, deleteAction_, popupReplace_, popupDelete_}) {
    a->setEnabled(can);
    // An enabled command shows its own label without the mnemonic mark and the dots: "&Replace
    // entry..." gives "Replace entry". It is set each time, or an old reason would remain after
    // the command is enabled again.
    a->setToolTip(can ? a->text().remove('&').remove("...") : why);
  }
  saveAction_->setEnabled(can && Unsaved());
  saveAction_->setToolTip(can ? "Write the changes into the archive" : why);
  saveAsAction_->setEnabled(open);
  // Qt menus do not show tooltips by default, and the reason for a disabled command would not be
  // seen there.
  for (QMenu* m : menuBar()->findChildren<QMenu*>()) m->setToolTipsVisible(true);
}

// Call this after editing staged_: the title's mark and Save's enabled state are worked out from
// Unsaved() here and do not follow staged_ by themselves.
void MainWindow::StagedChanged() {
  model_->StagedChanged();
  UpdateTitle();
  UpdateChangeActions();
}

// Puts unsaved additions into a grid listed from the archive, whose index does not hold them. They
// pass the same kind filter as the listed rows. Replaced entries need no row here, as the archive
// already supplies one.
void MainWindow::ShowAddedRows() {
  const std::string filter = KindFilterType();
  std::vector<EntryRow> rows;
  const CodePage page = WorkspaceCodePage(vars_.workspace);
  for (const std::string& name : staged_.AddedNames()) {
    const h4r::EntrySource* f = staged_.FileOf(name);
    EntryRow r;
    r.object_type = GameName(f->object_type, page).value_or("");
    if (!filter.empty() && r.object_type != filter) continue;
    r.object_name = name;
    // Clamped before the cast to 32 bits: a 5 GiB file shows as 4294967295 and not as a wrapped
    // 1073741824. A file that cannot be measured shows as 0.
    r.unpacked_size = uint32_t(std::min<uint64_t>(FileSizeOf(f->file).value_or(0), UINT32_MAX));
    r.developer_path = f->developer_path;
    rows.push_back(std::move(r));
  }
  model_->AppendRows(rows);
  ShowCount();
}

// The file is tested before its folder, so its message wins when both are read-only.
// UpdateChangeActions shows this text, so it has to run after this for the commands to agree with
// it.
void MainWindow::NoteWritable() {
  const QString path = FromPath(vars_.current_archive_path);
  const QString folder = QFileInfo(path).absolutePath();
  if (IsReadOnlyForUser(vars_.current_archive_path))
    read_only_ = QDir::toNativeSeparators(path) + " is read-only: it can be listed and extracted, not changed";
  else if (!QFileInfo(folder).isWritable())
    read_only_ = "The folder " + QDir::toNativeSeparators(folder) +
                 " cannot be written: a changed archive is written beside the old one";
  else
    read_only_.clear();
}

// Works in three passes: each file is checked and given its game name, one question settles the
// names the archive holds, and the remaining files go into staged_. Nothing is staged before the
// question, so Cancel leaves the changes as they were. True means at least one file was staged.
bool MainWindow::AddFiles(const QStringList& files) {
  if (vars_.current_archive_path.empty() || !read_only_.isEmpty() || files.isEmpty()) return false;
  const CodePage page = WorkspaceCodePage(vars_.workspace);
  // The entries the archive holds, whatever kind the grid shows.
  DataNames held;
  NullProgress quiet;
  const IndexReport listed = ReadArchiveIndex(vars_.current_archive_path, "", held, quiet);
  if (listed.Fatal()) {
    dialogs_.ShowError(this, FromMessage(listed.First(Grade::kFatal)));
    return false;
  }
  struct Incoming {
    h4r::EntrySource row;
    std::string game_name, game_type;
    bool held;
  };
  std::vector<Incoming> incoming;
  QStringList refused, replacing;
  std::set<std::string> seen;
  for (const QString& f : files) {
    const QFileInfo info(f);
    if (!info.isFile()) {
      refused << QDir::toNativeSeparators(f) + ": not a file";
      continue;
    }
    h4r::EntrySource row = h4r::EntryFromFile(ToPathText(info.absolutePath()) + "/", ToPathText(info.fileName()));
    Result measured;
    // A missing size is taken as a file that cannot be opened. It becomes a refusal for this file
    // alone, and the rest of the batch goes on.
    if (!row.expected_size) measured.Stop(CannotOpen(row.file), row.file);
    std::string why;
    const auto name = GameName(row.object_name, page, &why);
    const auto type = GameName(row.object_type, page);
    if (!measured.Ok() || !name || !type || row.object_type.empty()) {
      // Gives the first reason that applies: the file cannot be opened, the name's conversion
      // failed with its own text, or the type is missing. What remains is put down to the code
      // page, such as a type that cannot be converted.
      refused << QDir::toNativeSeparators(f) + ": " +
                     (!measured.Ok() ? FromMessage(measured.First(Grade::kFatal))
                      : !why.empty() ? QString::fromStdString(why)
                      : row.object_type.empty()
                          ? QString("the name has no object type (the text before its first dot)")
                          : QString("the name cannot be written in code page ") + CodePageNumber(page));
      continue;
    }
    // Names are compared after conversion, so equal names from two folders collide. Refused files
    // do not get this far and so do not block a later file of the same name.
    if (!seen.insert(*name).second) continue;  // the same entry twice: the first file counts
    // An entry the archive holds keeps its developer path; a new one gets
    // its kind's folder, never the folder the file came from.
    const auto listed = held.names.find(*name);
    row.developer_path = listed != held.names.end() ? listed->second : AddedDeveloperPath(*type);
    const bool is_held = held.names.contains(*name) || staged_.Of(*name) == Change::kAdded;
    // Only entries in the archive itself are asked about; one that was added earlier and is still
    // unsaved takes the new file without a question.
    if (held.names.contains(*name)) replacing << FromGame(*name);
    incoming.push_back({std::move(row), *name, *type, is_held});
  }
  if (!refused.isEmpty()) dialogs_.ShowError(this, "Not added:\n" + refused.join("\n"));
  if (!replacing.isEmpty()) {
    const Answer a = dialogs_.Ask(this, "The archive holds " + QString::number(replacing.size()) +
                                            (replacing.size() == 1 ? " entry" : " entries") + " of these names: " +
                                            NameList(replacing) + ".\nReplace them? (No adds only the others.)");
    if (a == Answer::kCancel) return false;
    // Of five files with two names held, No leaves three; if all five were held, nothing is left
    // and the call returns false.
    if (a == Answer::kNo) std::erase_if(incoming, [&](const Incoming& i) { return held.names.contains(i.game_name); });
  }
  if (incoming.empty()) return false;
  std::vector<EntryRow> shown;
  const std::string filter = KindFilterType();
  for (Incoming& i : incoming) {
    const bool in_archive = held.names.contains(i.game_name);
    const bool was_added = staged_.Of(i.game_name) == Change::kAdded;
    // A row is appended only for a name new to both the archive and the staged changes, as a
    // second row would show an entry twice. Files of a kind the filter hides get no row but are
    // staged all the same.
    if (!in_archive && !was_added && (filter.empty() || filter == i.game_type)) {
      EntryRow r;
      r.unpacked_size = uint32_t(std::min<uint64_t>(FileSizeOf(i.row.file).value_or(0), UINT32_MAX));
      r.object_type = i.game_type;
      r.object_name = i.game_name;
      r.developer_path = i.row.developer_path;
      shown.push_back(std::move(r));
    }
    // Put takes the source by move, so the grid row above must be built from it first. The last
    // argument says whether the archive holds the name, which separates a replacement from an
    // addition.
    staged_.Put(i.game_name, std::move(i.row), in_archive);
  }
  model_->AppendRows(shown);
  ShowCount();
  StagedChanged();
  return true;
}

void MainWindow::AddFilesClick() {
  if (!addFilesAction_->isEnabled()) return;
  FileDialogSpec spec;
  spec.title = "Add files to the archive";
  spec.filter = "All files|*.*";
  spec.multi_select = true;
  spec.initial_dir = ui::LastFolder(kAddDialog, FromPath(vars_.workspace + "extracted/"));
  const auto choice = dialogs_.OpenFile(this, spec);
  if (!choice) return;
  ui::KeepFolder(kAddDialog, choice);
  AddFiles(choice->files);
}

// The chosen file's own name plays no part: type, name and developer path come from the row, so a
// file of another name can become the entry. Extra rows, rows out of range and read-only archives
// are refused without a message; a file that cannot be read is reported.
bool MainWindow::ReplaceEntry(int data_row, const QString& file) {
  const std::optional<EntryRow> row = model_->Row(data_row);
  if (!row || row->extra || !read_only_.isEmpty()) return false;
  const QFileInfo info(file);
  const auto size = FileSizeOf(ToPathText(info.absoluteFilePath()));
  if (!info.isFile() || !size) {
    dialogs_.ShowError(this, "Cannot open file " + QDir::toNativeSeparators(file));
    return false;
  }
  const CodePage page = WorkspaceCodePage(vars_.workspace);
  // The entry keeps its developer path (an added one, the path it was given).
  h4r::EntrySource replacement{GameToUtf8(row->object_type, page), GameToUtf8(row->object_name, page),
                               row->developer_path, ToPathText(info.absoluteFilePath()), int64_t(*size)};
  // An added entry (not in the archive yet) stays added, with the new file.
  staged_.Put(row->object_name, std::move(replacement), row->offset != 0);
  StagedChanged();
  return true;
}

void MainWindow::ReplaceEntryClick() {
  const QModelIndex at = grid_->currentIndex();
  const std::optional<EntryRow> row = at.isValid() ? model_->Row(at.row()) : std::nullopt;
  if (!row || row->extra || !replaceAction_->isEnabled()) return;
  FileDialogSpec spec;
  spec.title = "Replace " + FromGame(row->object_name) + " with";
  spec.filter = "All files|*.*";
  spec.initial_dir = ui::LastFolder(kReplaceDialog, FromPath(vars_.workspace + "extracted/"));
  const auto choice = dialogs_.OpenFile(this, spec);
  if (!choice) return;
  ui::KeepFolder(kReplaceDialog, choice);
  ReplaceEntry(at.row(), choice->file());
}

void MainWindow::DeleteSelectedClick() {
  if (!deleteAction_->isEnabled()) return;
  const std::vector<EntryRow> rows = SelectedRows();
  if (rows.empty()) return;
  const QString what = rows.size() == 1 ? FromGame(std::string(SearchedName(rows[0].object_name, rows[0].extra)))
                                        : QString::number(rows.size()) + " entries";
  if (!dialogs_.Confirm(this, "Remove " + what + " from the archive ?")) return;
  const CodePage page = WorkspaceCodePage(vars_.workspace);
  for (const EntryRow& r : rows) {
    const std::string name(SearchedName(r.object_name, r.extra));
    // An unsaved addition has offset 0 and no entry in the archive behind it, so its row leaves
    // the grid at once, while other rows stay. This is worked out before Remove alters what is
    // recorded for the name.
    const bool unsaved = !r.extra && r.offset == 0 && staged_.Of(name) == Change::kAdded;
    staged_.Remove(name, GameToUtf8(name, page));
    if (unsaved) model_->DropUnsaved(name);
  }
  ShowCount();
  StagedChanged();
}

// True means the archive was written, even if the check afterwards finds a bad entry. Without
// save_as there must be unsaved changes and a writable archive; with it both tests are skipped, so
// an unchanged or read-only archive can be saved elsewhere.
bool MainWindow::SaveChanges(const QString& save_as) {
  if (vars_.current_archive_path.empty()) return false;
  if (save_as.isEmpty() && (!Unsaved() || !read_only_.isEmpty())) return false;
  const CodePage page = WorkspaceCodePage(vars_.workspace);
  const std::vector<h4r::EntrySource> files = staged_.Files();
  // The transparent comparison lets the verify filter look up a string_view without building a
  // string. Removals are not in the set, having nothing to read back, so a save that only removes
  // skips the verify.
  std::set<std::string, std::less<>> changed;  // the entries to verify
  for (const h4r::EntrySource& f : files)
    if (auto name = GameName(f.object_name, page)) changed.insert(*name);
  h4r::UpdateResult result;
  const h4r::UpdateOptions target{&vars_.current_archive_identity, ToPathText(save_as)};
  {
    BarProgress progress(progress_, this, cancelRun_);
    try {
      result = h4r::UpdateArchive(vars_.current_archive_path, files, staged_.Removals(), progress, page, target);
    } catch (const std::bad_alloc&) {
      result.Stop("Out of memory while saving " + vars_.current_archive_path + "; nothing was changed.");
    }
  }
  progress_->hide();
  if (!result.written) {  // the changes stay, to be saved once the cause is put right
    ui::ShowResult(dialogs_, this, result, false,
                   h4r::UpdateSummary(vars_.current_archive_path, result) +
                       (result.Cancelled() ? "" : "\nThe changes are kept; nothing was written."));
    return false;
  }
  const std::string written = save_as.isEmpty() ? vars_.current_archive_path : ToPathText(save_as);
  std::string summary = h4r::UpdateSummary(written, result);
  // Cleared only after a successful write, so a failed or cancelled save can be repeated. It must
  // come before StagedChanged, or the title would keep its mark; the files, the names to verify
  // and the summary were copied out earlier.
  staged_.Clear();
  if (!save_as.isEmpty()) {
    // From here on the new file is the open archive, and StagedChanged below builds the title from
    // this path.
    vars_.current_archive_path = written;
    AddRecent(save_as);
    StopWatching();  // the files extracted came from the other archive
  }
  model_->ClearTexts();
  ListArchive(KindFilterType());
  StagedChanged();
  // The entries written are read back through the game's reader.
  if (!changed.empty()) {
    BarProgress progress(progress_, this, cancelRun_);
    const VerifyReport check =
        VerifyArchive(written, progress, 0, [&](std::string_view name) { return changed.find(name) != changed.end(); });
    progress_->hide();
    if (check.Fatal())
      summary += "\n" + check.First(Grade::kFatal);
    else if (check.bad.empty())
      summary += "\nThe " + ui::CountOf(int64_t(changed.size()), "entry", "entries") + " written verify.";
    else
      for (const BadEntry& b : check.bad) summary += "\n" + b.object_name + ": " + b.reason;
    ui::ShowResult(dialogs_, this, result, check.Ok() || check.Cancelled(), summary);
    return true;
  }
  ui::ShowResult(dialogs_, this, result, true, summary);
  return true;
}

void MainWindow::SaveAsClick() {
  if (vars_.current_archive_path.empty()) return;
  FileDialogSpec spec;
  spec.title = "Save the archive as";
  spec.filter = "Heroes IV data files|*.h4r";
  spec.default_ext = "h4r";
  spec.overwrite_prompt = true;
  spec.initial_dir = ui::LastFolder(kSaveAsDialog, QFileInfo(FromPath(vars_.current_archive_path)).absolutePath());
  const auto choice = dialogs_.SaveFile(this, spec);
  if (!choice) return;
  ui::KeepFolder(kSaveAsDialog, choice);
  SaveChanges(choice->file());
}

// Nothing is returned when the dialog is closed without a choice. The folder is remembered under a
// key of its own, apart from the one Save as uses.
std::optional<std::string> MainWindow::ChooseModFile() {
  FileDialogSpec mod;
  mod.title = "Export changes as";
  mod.filter = "Heroes IV data files|*.h4r";
  mod.default_ext = "h4r";
  mod.overwrite_prompt = true;
  mod.initial_dir = ui::LastFolder("explorer/export", FromPath(vars_.workspace + "packed/"));
  const auto to = dialogs_.SaveFile(this, mod);
  if (!to) return std::nullopt;
  ui::KeepFolder("explorer/export", to);
  return ToPathText(to->file());
}

// Packs the staged files into an archive of their own and leaves staged_ untouched, so the changes
// still wait for Save. An empty file list means that only removals are waiting, and it is turned
// away before a name is asked for.
void MainWindow::ExportStaged() {
  const std::vector<h4r::EntrySource> files = staged_.Files();
  if (files.empty())
    return dialogs_.Message(this, QApplication::applicationName(),
                            "The changes waiting only remove entries, which a mod cannot do; nothing exported.");
  const std::optional<std::string> mod_path = ChooseModFile();
  if (!mod_path) return;
  // A mod holds just the staged entries, so writing it over the open archive would lose all the
  // others; the name is refused before packing begins.
  if (SameExistingFile(*mod_path, vars_.current_archive_path))
    return dialogs_.ShowError(this, FromPath(*mod_path) +
                                        " is the archive open: give the mod a name of its own; "
                                        "nothing was exported.");
  h4r::PackOptions options;
  options.page = WorkspaceCodePage(vars_.workspace);
  h4r::PackResult packed;
  {
    BarProgress progress(progress_, this, cancelRun_);
    packed = h4r::PackArchive(files, *mod_path, progress, options);
  }
  progress_->hide();
  const bool done = packed.written;
  std::string summary = done ? ui::CountOf(packed.packed, "entry", "entries") + " added or replaced in " +
                                   vars_.current_archive_path + " exported to " + packed.output_path +
                                   " (the changes themselves are not saved)."
                             : h4r::PackMessage(packed);
  // A mod only adds and replaces: the removals waiting are not in it.
  if (const size_t removed = staged_.Count(Change::kRemoved); done && removed > 0)
    summary += "\n" + ui::CountOf(int64_t(removed), "entry", "entries") +
               " removed cannot be carried by a mod: the export leaves " + (removed == 1 ? "it" : "them") +
               " out (Save removes " + (removed == 1 ? "it" : "them") + " from the archive itself).";
  // A mod can be written and still have something to report; the summary then gives both.
  if (done && !packed.Ok()) summary += "\n" + h4r::PackMessage(packed);
  ui::ShowResult(dialogs_, this, packed, done, summary);
}

// For a caller about to leave the archive: true lets it go on. Yes passes on the result of
// SaveChanges, so a failed or cancelled save holds the caller back too, with the changes kept.
bool MainWindow::SettleChanges() {
  if (!Unsaved()) return true;
  const QString name = QFileInfo(FromPath(vars_.current_archive_path)).fileName();
  switch (dialogs_.AskSave(this,
                           "Save the changes to " + name + " (" + QString::fromStdString(staged_.Summary()) + ") ?")) {
    case Answer::kYes: return SaveChanges();
    case Answer::kNo: staged_.Clear(); return true;
    default: return false;
  }
}

// Extracted files, watched.

void MainWindow::StopWatching() {
  // With the map empty, a check whose timer is already running returns at once and cannot bring
  // the bar back.
  watched_.clear();
  // Qt warns when removePaths is given an empty list, hence the tests.
  if (!watcher_->files().isEmpty()) watcher_->removePaths(watcher_->files());
  if (!watcher_->directories().isEmpty()) watcher_->removePaths(watcher_->directories());
  changedBar_->hide();
}

// Sets the baseline that CheckExtracted and KeepEdited compare against. Empty rows do not mean
// that nothing was extracted: every file already watched is taken as fresh. Files in kept were
// left alone by the extraction, and a watched one holds on to its old baseline, or the user's edit
// would no longer be noticed.
void MainWindow::WatchExtracted(const std::vector<EntryRow>& rows, const std::string& root, const KeptOutputs* kept) {
  const auto is_kept = [kept](const std::string& file) { return kept && kept->contains(file); };
  if (rows.empty()) {  // every file (an extraction too large to list) written anew from the archive
    for (auto& [file, w] : watched_) {
      if (is_kept(file)) continue;
      const QFileInfo info(FromPath(file));
      w = {w.game_name, w.type, w.name, w.developer_path, StampOf(info), uint64_t(info.size()), false};
    }
    return;
  }
  // A large extraction is not watched, but the files it wrote over are the archive's again.
  const bool watch_new = rows.size() <= kWatchedMost;
  const CodePage page = WorkspaceCodePage(vars_.workspace);
  const std::string prefix = "extracted/";
  QStringList files, folders;
  for (const EntryRow& r : rows) {
    if (!r.Extractable()) continue;
    std::string rel = ExtractedFileOf(r, page);
    // The workspace keeps its extracted/ folder; a folder chosen holds the kinds' folders itself.
    if (root != vars_.workspace && rel.starts_with(prefix)) rel.erase(0, prefix.size());
    // With the workspace "w/" as root, "extracted/kind/name" becomes "w/extracted/kind/name"; with
    // a chosen folder "d/" the prefix is cut and it becomes "d/kind/name". The root must end in a
    // slash, and the result must be spelled like the paths in kept to match them.
    const std::string file = root + rel;
    // The limit counts the rows handed over: 4096 are still watched, 4097 are not, and then only
    // files already in the map get a new baseline.
    if (!watch_new && !watched_.contains(file)) continue;
    // A kept file that was not watched before goes on and takes its present state as the baseline,
    // so it is offered only after a further change.
    if (is_kept(file) && watched_.contains(file)) continue;  // still the user's, as the watch saw it
    const QFileInfo info(FromPath(file));
    if (!info.isFile()) continue;
    watched_[file] = {r.object_name,
                      GameToUtf8(r.object_type, page),
                      GameToUtf8(r.object_name, page),
                      r.developer_path,
                      StampOf(info),
                      uint64_t(info.size()),
                      false};
    files << info.absoluteFilePath();
    if (!folders.contains(info.absolutePath())) folders << info.absolutePath();
  }
  // A program that saves by writing a new file and renaming it over the old
  // one ends the watch on the file: the folder's watch sees that.
  files.removeIf([this](const QString& f) { return watcher_->files().contains(f); });
  folders.removeIf([this](const QString& f) { return watcher_->directories().contains(f); });
  if (!files.isEmpty()) watcher_->addPaths(files);
  if (!folders.isEmpty()) watcher_->addPaths(folders);
}

void MainWindow::CheckExtracted() {
  // In an archive that cannot be changed nothing could be taken back, so nothing is offered.
  if (watched_.empty() || !read_only_.isEmpty()) return;
  QStringList changed;
  for (auto& [file, w] : watched_) {
    const QFileInfo info(FromPath(file));
    // A file missing at this moment is passed over but stays in the map, so it is compared again
    // if it returns.
    if (!info.isFile()) continue;
    // A difference in either time or size is enough. The mark is not cleared here: a file put back
    // to its old state stays offered until it is taken, ignored or extracted anew.
    if (StampOf(info) != w.stamp_ms || uint64_t(info.size()) != w.size) w.offered = true;
    if (w.offered) changed << info.fileName();
    // Watched again after a save by rename.
    if (!watcher_->files().contains(info.absoluteFilePath())) watcher_->addPath(info.absoluteFilePath());
  }
  if (changed.isEmpty()) return changedBar_->hide();
  changedText_->setText(QString::number(changed.size()) + (changed.size() == 1 ? " file" : " files") +
                        " extracted from this archive changed on disk: " + NameList(changed) + ".");
  changedBar_->show();
}

QStringList MainWindow::ChangedFiles() const {
  QStringList files;
  for (const auto& [file, w] : watched_)
    if (w.offered) files << FromPath(file);
  return files;
}

void MainWindow::TakeChangedFiles() {
  if (!read_only_.isEmpty()) return;
  for (auto& [file, w] : watched_) {
    if (!w.offered) continue;
    const QFileInfo info(FromPath(file));
    // The baseline moves to the file as it is now, so this state is not offered again but a later
    // edit is. A file that has gone by now loses its offer and is not staged.
    w.offered = false;
    w.stamp_ms = StampOf(info);
    w.size = uint64_t(info.size());
    if (!info.isFile()) continue;
    // Staged by path and size, not by content, so the file has to stay in place until Save. An
    // entry not yet saved into the archive remains an addition.
    staged_.Put(w.game_name, h4r::EntrySource{w.type, w.name, w.developer_path, file, int64_t(info.size())},
                staged_.Of(w.game_name) != Change::kAdded);
  }
  changedBar_->hide();
  StagedChanged();
}

// The result has three forms: no value calls the extraction off, an empty set overwrites
// everything, and a filled set names the files to leave alone. Callers must tell the first two
// apart.
std::optional<KeptOutputs> MainWindow::KeepEdited(const std::vector<EntryRow>* rows, const std::string& root) {
  // A watched file is settled by the watch: changed since it was extracted,
  // or the archive's still; any other file there is compared with its entry.
  const KnownOutput known = [this](const std::string& file) -> std::optional<bool> {
    const auto at = watched_.find(file);
    if (at == watched_.end()) return std::nullopt;
    const QFileInfo info(FromPath(file));
    // A watched file that has gone holds no work to lose, so it counts as unedited.
    if (!info.isFile()) return false;
    const Watched& w = at->second;
    // The offered mark counts by itself, so an edit already noticed stays the user's even if time
    // and size match the baseline again.
    return w.offered || StampOf(info) != w.stamp_ms || uint64_t(info.size()) != w.size;
  };
  const CodePage page = WorkspaceCodePage(vars_.workspace);
  EditedOutputs found;
  {
    BarProgress progress(progress_, this, cancelRun_);
    found = rows ? FindEditedOutputs(vars_.current_archive_path, root, page, *rows, progress,
                                     &vars_.current_archive_identity, known)
                 : FindEditedOutputs(vars_.current_archive_path, root, page, model_->Rows(), progress,
                                     &vars_.current_archive_identity, known);
  }
  progress_->hide();
  if (found.Cancelled()) return std::nullopt;
  // A fault (the archive changed) is the extraction's to report.
  if (found.files.empty() || found.Fatal()) return KeptOutputs{};
  QStringList names;
  // The paths found start with root, so cutting its length leaves the part below it: "d/kind/name"
  // under "d/" is shown as "kind/name".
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

// Starts with a line break so that it can be added straight to a summary, and is empty when no
// file was kept.
std::string MainWindow::KeptText(const ExtractReport& report) {
  if (report.kept.empty()) return {};
  return "\nKept " + ui::CountOf(int64_t(report.kept.size()), "file", "files") +
         " you changed, as they are:" + FirstAndMore(report.kept, kFailuresShown);
}

bool MainWindow::event(QEvent* event) {
  // Activation goes through the same timer as the disk events, so returning to the window in the
  // middle of a save still leaves the file time to settle.
  if (event->type() == QEvent::WindowActivate && !watched_.empty()) watchTimer_->start();
  return QMainWindow::event(event);
}

}  // namespace vantrel::ui
