// SPDX-License-Identifier: GPL-3.0-or-later
// The table editor window: a grid over a game table, Cr/Lf, Fix first row,
// Open / Save / Export, undo and redo, find and replace, and the question
// about unsaved changes on closing.
#pragma once

#include <QDialog>
#include <optional>
#include <string>

#include "cell_delegate.h"
#include "dialogs.h"
#include "find_bar.h"
#include "platform/files.h"
#include "table/csv_import.h"
#include "table/table_export.h"
#include "table/table_file.h"
#include "table_model.h"

class QCheckBox;
class QComboBox;
class QFileSystemWatcher;
class QTimer;
class QLabel;
class QLineEdit;
class QMenuBar;
class QPlainTextEdit;
class QTableView;
class QUndoStack;

namespace vantrel::ui {
class ColumnFitter;
}

namespace vantrel::oskary {

using table::ExportOptions;
using table::LoadResult;
using table::TableGrid;

// The workspace's settings file and the table editor's key in it.
inline constexpr const char* kSettingsFileName = "vantrel.ini";
inline constexpr const char* kCodePageKey = "TablesEditor/CodePage";
inline constexpr const char* kPluginKey = "TablesEditor";  // its group in the settings file

// The plug-in's process-wide values.
struct EditorState {
  std::string workspace;   // the host's workspace folder, with its final separator
  std::string table_path;  // the table last opened; empty until then
  bool modified = false;   // the grid differs from the table loaded or last saved (the undo stack is not clean)
};

class TableEditor final : public QDialog {
  Q_OBJECT
 public:
  explicit TableEditor(const std::string& workspace, QWidget* parent = nullptr);
  ~TableEditor() override;

  void FormShow();  // also opens the table the explorer asked for (Open in Tables editor)
  void Open1Click();
  void OpenTable(const std::string& path);  // as Open does once the file is chosen
  void ImportCsv1Click();                   // File > Import CSV
  bool SaveClick();                         // false when nothing was saved
  void SaveasClick();
  void Exit1Click();
  void SizeModeClick();
  void Button1Click();  // Cr/Lf
  // The question about unsaved changes, then an empty grid; false when the
  // answer was Cancel (or the save did not happen) and the window stays.
  bool FormClose();

  // Find and replace over the cells' texts, in any case. The find bar shows
  // the text to find (Ctrl+F) and, for Ctrl+H, the text to put in its place.
  void ShowFindBar(bool replace) { findBar_->Show(replace); }
  bool FindNext() { return findBar_->FindNext(); }     // F3: the next cell that holds the text; false when none
  void ReplaceOne() { findBar_->ReplaceOne(); }        // the text in the current cell, then on to the next
  int ReplaceAll() { return findBar_->ReplaceAll(); }  // every cell, one undo step; the places replaced

  const EditorState& Vars() const { return vars_; }
  TableModel* Model() const { return model_; }
  QTableView* Grid() const { return view_; }
  QUndoStack* UndoStack() const { return undo_; }

  void done(int result) override;  // every way of closing passes FormClose

  // Looks at the table's file on disk: changed by someone else since it was
  // loaded or saved, it is loaded again when the grid holds no unsaved
  // change, else the user chooses (reload, or keep the grid: Save then asks
  // before replacing the file). Called when the file's watch fires and when
  // the window is activated.
  void CheckDisk();
  // The table editor window (another one) that holds `path`, if any: each
  // file is open in one window.
  static QWidget* WindowHolding(const std::string& path, const QWidget* besides);

 protected:
  void showEvent(QShowEvent* e) override;
  bool event(QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  QMenuBar* BuildMenuBar();
  void BuildEditMenu(QMenuBar* bar);
  QWidget* BuildTopPanel();
  QWidget* BuildGrid();
  void BuildCellMenu();
  QString SettingsFile() const;  // the workspace's settings file
  void EmptyGrid();
  // After a load or an import has filled the model: row heights, the count, the current cell.
  void ShowLoadedGrid(int32_t row_count);
  void ShowFixedRow(bool fixed);
  // Before the grid is replaced or the window closes: asks about unsaved
  // changes; true when the work may go on (saved, or not to be saved).
  bool SettleChanges();
  // An imported table and the one it replaced change places (Import CSV, its undo and redo).
  struct Shown {
    TableGrid grid;
    std::string table_path;
    QString caption;
  };
  void SwapShown(Shown& other);
  void ShowCaption(const QString& caption);  // the file the grid holds; " *" while modified
  // The table's file as it is on disk now, kept as the version loaded or saved.
  void KeepDiskVersion();
  QString TableFolder() const;  // the folder of the table open (empty when none)

  EditorState vars_;
  ui::QtDialogs qt_dialogs_;
  ui::Dialogs& dialogs_;
  TableModel* model_;
  CellDelegate* delegate_;
  ui::ColumnFitter* columns_ = nullptr;
  QTableView* view_;
  QCheckBox* fitRows_;
  QLabel* entryCount_;
  QComboBox* codePageBox_;
  QUndoStack* undo_;
  FindBar* findBar_;
  QString caption_;
  bool closing_ = false;
  std::optional<FileIdentity> disk_;  // the table's file as loaded or last saved
  QFileSystemWatcher* diskWatch_;
  QTimer* diskTimer_;
  bool askingDisk_ = false;
};

}  // namespace vantrel::oskary
