// SPDX-License-Identifier: GPL-3.0-or-later
// The explorer's main window: the entry grid, the kind filter, the status bar,
// the File / Action / Plugins / Help menus and the grid's pop-up menu.
#pragma once

#include <QDialog>
#include <QMainWindow>
#include <array>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "explorer/core/extract.h"
#include "explorer/core/plugins.h"
#include "explorer/core/session.h"
#include "explorer/core/staging.h"
#include "h4r/format.h"

class QAction;
class QComboBox;
class QFileSystemWatcher;
class QLabel;
class QLineEdit;
class QMenu;
class QMimeData;
class QProgressBar;
class QPushButton;
class QTableView;
class QSplitter;
class QTemporaryDir;
class QTimer;

namespace vantrel {
class GameRegistry;
class Library;
struct ExtractReport;
}  // namespace vantrel

namespace vantrel::ui {

class PreviewPane;
class ColumnFitter;

class Dialogs;
class EntryModel;

// Object type selected by each item of the kind filter ("" = every entry):
// "All items", then each kind of the kind table, by its display name.
struct KindFilterItem {
  std::string_view text;
  std::string_view object_type;
};
inline constexpr int kKindFilterItems = 1 + int(std::size(h4r::kKinds));
constexpr std::array<KindFilterItem, kKindFilterItems> MakeKindFilter() {
  std::array<KindFilterItem, kKindFilterItems> items{};
  items[0] = {"All items", ""};
  for (size_t i = 0; i < std::size(h4r::kKinds); ++i)
    items[i + 1] = {h4r::kKinds[i].display, h4r::kKinds[i].object_type};
  return items;
}
inline constexpr std::array<KindFilterItem, kKindFilterItems> kKindFilter = MakeKindFilter();

class MainWindow final : public QMainWindow {
  Q_OBJECT
 public:
  // Sets up the workspace in `current_dir` and scans it for plug-ins (FormCreate),
  // then the installed plug-in folder `installed_plugins` (ending in '/'), if given.
  MainWindow(Session& vars, Dialogs& dialogs, GameRegistry& registry, const std::filesystem::path& current_dir,
             const std::string& installed_plugins = {});
  ~MainWindow() override;

  // Opens an archive as File > Open does once a file is chosen.
  void OpenArchive(const QString& path);
  // Files that the plug-in scan skipped, each with the reason.
  const std::vector<std::string>& PluginProblems() const { return plugin_problems_; }

  // Event handlers, public so that tests can drive them.
  void OpenDataClick();
  void FilterBoxChange(int index);
  void RereadClick();  // File > Read again (F5): the archive listed anew, the kind filter kept
  void Edit1Click();
  void MainExtrCurClick();
  void MainExtrAllClick();  // while searching: the rows shown
  void MainExtrSelClick();  // Action > Extract selected
  // Action > Extract selected to... / Extract all to...: into a folder chosen
  // (its <object type>/ sub-folders), the folder kept for this archive.
  void ExtractTo(bool selected);
  // File > Export changes...: the entries of the open archive that are added
  // or changed against an original chosen (the game's), written as a mod;
  // while changes wait unsaved, the entries they add or replace (the open
  // archive being the original).
  void ExportChangesClick();
  void MainVerifyClick();  // Action > Verify archive
  void SearchChange(const QString& text);
  void About1Click();
  void AGridClickCell(int row, int col);  // row 0 is the header row
  void AGridDblClickCell(int row, int col);
  // Open in Image converter / Tables editor (Ctrl+double-click, the pop-up):
  // the row's entry extracted, as Extract current does (an extracted file
  // already there is kept when the question is answered No), then the
  // plug-in started on it. Images and tables only.
  void OpenInPlugin(int data_row);
  void AGridMouseDown(Qt::MouseButton button, int row, int col);
  void MenuClick(QAction* item);

  // Plug-in windows open beside this one (their libraries stay loaded until each closes).
  int OpenPluginWindows() const { return int(plugin_windows_.size()); }
  // Closes them all (each may keep itself open, asking about unsaved work); false when one stayed.
  bool ClosePluginWindows();

  EntryModel* Model() const { return model_; }
  PreviewPane* Preview() const { return preview_; }
  // Shows the current row in the preview pane now (as the pane does shortly
  // after the current row changes, when it is shown).
  void PreviewCurrent();

  // Changing the archive: the changes are collected (the grid marks them,
  // the title shows '*') and written by Save in one update.
  // Action > Add files... (and files dropped on the grid): each file as the
  // packer names it; files of entries the archive holds replace them (asked
  // once, naming them). False when nothing was staged.
  bool AddFiles(const QStringList& files);
  void AddFilesClick();
  // Action > Replace entry...: a chosen file becomes the data row's entry.
  bool ReplaceEntry(int data_row, const QString& file);
  void ReplaceEntryClick();
  // Delete: the selected rows removed, after a confirmation naming how many.
  void DeleteSelectedClick();
  // File > Save (save_as empty) / Save as...: the changes written; the grid
  // read again and the changed entries verified. False when nothing was written.
  bool SaveChanges(const QString& save_as = {});
  void SaveAsClick();
  bool Unsaved() const { return !staged_.empty(); }
  const StagedChanges& Staged() const { return staged_; }
  // Unsaved changes before they would go: Save, Discard or Cancel (false).
  bool SettleChanges();
  // Files extracted from the open archive that were changed on disk since
  // (by a plug-in or an image editor) are offered back as staged replaces,
  // in the bar above the grid. Checked when the files or their folders
  // change and when the window is activated.
  void CheckExtracted();
  void TakeChangedFiles();  // the bar's button: every file it names staged
  QStringList ChangedFiles() const;

  // Rows dragged out to a file manager: the selected rows extracted (as
  // Extract selected names them) into a folder of the drag's own, and their
  // files as the drag's URLs; null when nothing could be extracted. The
  // folder lives until the next drag or the window goes.
  QMimeData* DragOutSelected();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool event(QEvent* event) override;  // activation checks the extracted files
  void dragEnterEvent(QDragEnterEvent* event) override;
  void closeEvent(QCloseEvent* event) override;  // the size and place are kept
  void dropEvent(QDropEvent* event) override;

 private:
  void BuildMenus();                           // menus and the grid's pop-up menu, wired
  QWidget* BuildFilterPanel(QWidget* parent);  // the kind filter and the search
  QWidget* BuildGrid(QWidget* parent);         // the entry grid
  QWidget* BuildWorkArea(QWidget* parent);     // the grid and the preview pane, side by side
  QWidget* BuildStatusPanel(QWidget* parent);  // game version, packed entries, progress
  bool ListArchive(const std::string& filter);
  QStringList RecentArchives() const;
  void AddRecent(const QString& path);
  void ShowRecentMenu();  // File > Open recent, filled as it opens
  void ExtractAtRow(int data_row);
  void EnableExtraction(QAction* current, QAction* all);
  void ShowCount();  // "shown of total" while searching, else the total
  std::vector<EntryRow> SelectedRows() const;
  std::vector<EntryRow> ShownRows() const;              // the rows the grid shows (a search's), in its order
  void ExtractRows(const std::vector<EntryRow>* rows);  // null: every listed row
  // Before rows (null: every listed row) are extracted into `root` (the
  // folder holding the <object type>/ folders): the files there that differ
  // from the archive's entries are the user's work, named in one question
  // (Overwrite, Keep mine, Cancel). The files to keep, or nothing when called off.
  std::optional<KeptOutputs> KeepEdited(const std::vector<EntryRow>* rows, const std::string& root);
  // "Kept N files ..." after an extraction that left edited files alone ("" when none).
  static std::string KeptText(const ExtractReport& report);
  // A short note in the status panel where the progress bar goes (the full text as its hint).
  void ShowNote(const QString& text);
  // How an extraction into `folder` went: the core's summary, then how many entries went there.
  void ShowExtraction(const ExtractReport& report, const std::string& folder);
  void AddPluginItems(const PluginScan& scan);
  void BuildChangeActions(QMenu* file, QMenu* action);
  QWidget* BuildChangedBar(QWidget* parent);  // extracted files changed: take them in
  void UpdateTitle();                         // the archive's name, '*' while changes wait
  void UpdateChangeActions();                 // greyed, with the reason, for a read-only archive
  void StagedChanged();                       // marks, title, actions
  std::string KindFilterType() const;
  // Files extracted from the open archive (under `root`), watched for changes.
  // `root`: the workspace (files under its extracted/) or a folder chosen (its <object type>/ folders).
  // No rows: the files watched were all written again from the archive.
  // Files in `kept` (left as the user made them) keep their watch as it was.
  void WatchExtracted(const std::vector<EntryRow>& rows, const std::string& root, const KeptOutputs* kept = nullptr);
  void StopWatching();
  void ShowAddedRows();  // after a listing: the added entries (not saved yet) the kind filter shows
  void NoteWritable();   // read_only_ for the archive just opened
  void ExportStaged();   // Export changes... while changes wait
  std::optional<std::string> ChooseModFile();  // where Export changes... writes (none: cancelled)

  Session& vars_;
  Dialogs& dialogs_;
  EntryModel* model_;
  QComboBox* kindFilter_;
  QLineEdit* searchBox_;
  QTableView* grid_;
  ColumnFitter* columns_;  // sizes the grid's columns to a listing, until the user sizes one
  QLabel* entryCount_;
  QLabel* gameVersion_;
  QProgressBar* progress_;
  QPushButton* cancelRun_;
  QLabel* note_;
  QMenu* pluginsMenu_;
  QMenu* recentMenu_;
  QMenu* rowMenu_;
  QAction *extractCurrentAction_, *extractAllAction_, *popupExtractCurrent_, *popupExtractAll_;
  QAction *extractSelectedAction_, *popupExtractSelected_, *verifyAction_;
  int sort_column_ = 0;
  bool sort_descending_ = false;  // the first header click flips it
  std::vector<std::string> plugin_problems_;
  std::unique_ptr<QTemporaryDir> drag_folder_;
  QSplitter* split_;
  PreviewPane* preview_;
  QAction* previewAction_;
  QTimer* previewTimer_;  // a new current row restarts it: moving fast previews only where it stops

  // Plug-in windows beside this one, each with its library, by number.
  struct PluginWindowSlot {
    MainWindow* host;
    int id;
  };
  std::map<int, std::pair<std::unique_ptr<Library>, std::unique_ptr<PluginWindowSlot>>> plugin_windows_;
  int next_plugin_window_ = 0;
  static void PluginWindowClosed(void* slot);  // from the plug-in, as its window goes

  StagedChanges staged_;
  QString read_only_;  // why the open archive cannot be changed ("" when it can)
  QAction *addFilesAction_, *replaceAction_, *deleteAction_, *saveAction_, *saveAsAction_;
  QAction *popupReplace_, *popupDelete_;
  struct Watched {
    std::string game_name;       // the entry's object name
    std::string type, name;      // as text
    std::string developer_path;  // the entry's, kept when the file is taken back
    int64_t stamp_ms = 0;
    uint64_t size = 0;
    bool offered = false;
  };
  std::map<std::string, Watched> watched_;  // by file
  QFileSystemWatcher* watcher_;
  QTimer* watchTimer_;
  QWidget* changedBar_;
  QLabel* changedText_;
};

class AboutBox final : public QDialog {
  Q_OBJECT
 public:
  explicit AboutBox(QWidget* parent = nullptr);
};

}  // namespace vantrel::ui
