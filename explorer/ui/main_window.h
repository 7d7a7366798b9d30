// SPDX-License-Identifier: GPL-3.0-or-later
// The explorer's main window: the kind filter and the search above the entry
// grid, the preview beside it, the status panel below; it opens and lists
// archives, runs the commands (explorer_actions.h) and the plug-ins. The
// changes to an archive are the change controller's, the files extracted and
// edited elsewhere the extracted-files watch's.
#pragma once

#include <QMainWindow>
#include <array>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "change_controller.h"
#include "explorer/core/extract.h"
#include "explorer/core/plugins.h"
#include "explorer/core/session.h"
#include "explorer/core/staging.h"
#include "h4r/format.h"

class QAction;
class QComboBox;
class QLineEdit;
class QMimeData;
class QSplitter;
class QTemporaryDir;
class QTimer;

namespace vantrel {
class GameRegistry;
class Library;
struct ExtractReport;
}  // namespace vantrel

namespace vantrel::ui {

class Dialogs;
class EntryModel;
class EntryView;
class ExtractedWatch;
class PreviewPane;
class StatusPanel;
struct ExplorerActions;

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

class MainWindow final : public QMainWindow, private ChangeController::Host {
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
  void Edit1Click();   // the Action menu opens: its commands enabled for the rows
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
  // plug-in that opens its content started on it. Images and tables only.
  void OpenInPlugin(int data_row);
  void AGridMouseDown(Qt::MouseButton button, int row, int col);
  // Open with...: the current entry's extracted file (extracted first when
  // it is not there; one there is the user's and opens as it is) in the
  // program the desktop associates with it; the watch offers it back.
  void OpenWithClick();
  // Properties (Alt+Enter): the current entry's sizes, ratio, offset, gzip
  // header fields, CRC-32, developer path and what verify says of it.
  void PropertiesClick();
  // The grid's columns shown or hidden (View > Columns, the pop-up), kept per user.
  void ShowColumn(int column, bool shown);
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

  // Changing the archive (see ChangeController): the changes are collected
  // (the grid marks them, the title shows '*') and written by Save in one update.
  // Action > Add files... (and files dropped on the grid).
  bool AddFiles(const QStringList& files) { return changes_->AddFiles(files); }
  // Action > Replace entry...: a chosen file becomes the data row's entry.
  bool ReplaceEntry(int data_row, const QString& file) { return changes_->ReplaceEntry(data_row, file); }
  // Delete: the selected rows removed, after a confirmation naming how many.
  void DeleteSelectedClick();
  // File > Save (save_as empty) / Save as...
  bool SaveChanges(const QString& save_as = {}) { return changes_->Save(save_as); }
  bool Unsaved() const { return changes_->Unsaved(); }
  const StagedChanges& Staged() const { return changes_->Staged(); }
  // Unsaved changes before they would go: Save, Discard or Cancel (false).
  bool SettleChanges() { return changes_->Settle(); }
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
  bool event(QEvent* event) override;  // activation checks the extracted files
  void dragEnterEvent(QDragEnterEvent* event) override;
  void closeEvent(QCloseEvent* event) override;  // the size and place are kept
  void dropEvent(QDropEvent* event) override;

 private:
  // ChangeController::Host
  std::string KindFilterType() const override;
  void Relist() override;
  void SavedAs(const QString& path) override;
  void ChangesShown() override;

  void WireActions();                          // each command to its handler
  QWidget* BuildFilterPanel(QWidget* parent);  // the kind filter and the search
  QWidget* BuildWorkArea(QWidget* parent);     // the grid and the preview pane, side by side
  bool ListArchive(const std::string& filter);
  QStringList RecentArchives() const;
  void AddRecent(const QString& path);
  void ShowRecentMenu();  // File > Open recent, filled as it opens
  void ExtractAtRow(int data_row);
  void BuildColumnsMenu();
  void ShowSelection();    // the status line names the selection
  void UpdateActions();    // every command enabled for the archive, the rows and the changes
  void UpdateTitle();      // the archive's name, '*' while changes wait
  void ShowCount();        // "shown of total" while searching, else the total
  int CurrentRow() const;  // the grid's current data row, or -1
  std::vector<EntryRow> SelectedRows() const;
  std::vector<EntryRow> ShownRows() const;              // the rows the grid shows (a search's), in its order
  void ExtractRows(const std::vector<EntryRow>* rows);  // null: every listed row
  // Before rows (null: every listed row) are extracted into `root` (the
  // folder holding the <object type>/ folders): the files there that differ
  // from the archive's entries are the user's work, named in one question
  // (Overwrite, Keep mine, Cancel). The files to keep, or nothing when called off.
  std::optional<OutputChoices> KeepEdited(const std::vector<EntryRow>* rows, const std::string& root);
  // The files an extraction left as the user made them (kept, or with the
  // entry written beside), for the watch.
  static KeptOutputs KeptAfter(const OutputChoices& choices, const ExtractReport& report);
  // "Kept N files ..." after an extraction that left edited files alone ("" when none).
  static QString KeptText(const ExtractReport& report);
  // How an extraction into `folder` went: the core's summary, then how many entries went there.
  void ShowExtraction(const ExtractReport& report, const std::string& folder);
  void AddPluginItems(const PluginScan& scan);

  Session& vars_;
  Dialogs& dialogs_;
  EntryModel* model_;
  std::unique_ptr<ExplorerActions> actions_;
  QComboBox* kindFilter_;
  QLineEdit* searchBox_;
  EntryView* grid_;
  StatusPanel* status_;
  ExtractedWatch* watch_;
  ChangeController* changes_;
  std::vector<std::string> plugin_problems_;
  std::unique_ptr<QTemporaryDir> drag_folder_;
  QSplitter* split_;
  PreviewPane* preview_;
  QTimer* previewTimer_;  // a new current row restarts it: moving fast previews only where it stops

  // Plug-in windows beside this one, each with its library, by number.
  struct PluginWindowSlot {
    MainWindow* host;
    int id;
  };
  std::map<int, std::pair<std::unique_ptr<Library>, std::unique_ptr<PluginWindowSlot>>> plugin_windows_;
  int next_plugin_window_ = 0;
  static void PluginWindowClosed(void* slot);  // from the plug-in, as its window goes
};

}  // namespace vantrel::ui
