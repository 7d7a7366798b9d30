// SPDX-License-Identifier: GPL-3.0-or-later
// The table editor window: a grid over a game table, Cr/Lf, Fix first row,
// Open / Save / Export, undo and redo, find and replace, and the question
// about unsaved changes on closing.
#pragma once

#include <QAbstractTableModel>
#include <QDialog>
#include <QPointer>
#include <QStyledItemDelegate>
#include <string>

#include "dialogs.h"
#include "table/csv_import.h"
#include "table/table_export.h"
#include "table/table_file.h"

class QCheckBox;
class QComboBox;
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

// The grid's model: column 0 the field counts (not editable), texts shown and
// typed through the code page.
class TableModel final : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit TableModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}
  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : grid_.RowCount(); }
  int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : grid_.cols; }
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  // With the first row fixed, the column header shows it.
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  // The cell's bytes as stored (a QByteArray); setting it writes the cell
  // only when the bytes differ.
  static constexpr int kBytesRole = Qt::UserRole + 1;

  TableGrid& Grid() { return grid_; }
  void Reset(TableGrid grid);
  // Shows every text again (after the code page changed); nothing else changes.
  void Refresh();
  void SetFixedFirstRow(bool fixed);
  bool FixedFirstRow() const { return fixed_first_row_; }
  // Appends text to a cell, as the user's edit would.
  void Append(const QModelIndex& index, const std::string& bytes);
  // With a stack, every change of a cell is pushed on it as an undoable step.
  void SetUndoStack(QUndoStack* stack) { undo_ = stack; }
  // Writes a cell's bytes as they are, past the undo stack (its steps use it).
  void StoreCell(int row, int column, std::string bytes);
  // Exchanges the whole table with `grid` (an import and its undo); the first row is not fixed after.
  void Swap(TableGrid& grid);

  // The first cell (row, column) where typed text held a character the code
  // page cannot store (saved as '?') since the last call of TakeUnstored; (-1, -1) when none.
  void MarkUnstored(const QModelIndex& index);
  std::pair<int, int> TakeUnstored();

 private:
  TableGrid grid_;
  bool fixed_first_row_ = false;
  std::pair<int, int> unstored_{-1, -1};
  QUndoStack* undo_ = nullptr;
};

// A multi-line editor: Tab moves on, line feeds stay in the text. Leaving a
// cell writes it only when its text changed, and then only the part the user
// changed: every other byte of the cell (CR LF, a lone CR, a non-breaking
// space, bytes the code page leaves unassigned) stays as it was.
class CellDelegate final : public QStyledItemDelegate {
  Q_OBJECT
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
  void destroyEditor(QWidget* editor, const QModelIndex& index) const override;
  // Commits the editor that is open, if any.
  void CommitOpenEditor();
  // Undo and redo keys reach the table's undo stack unless the open editor
  // has typing of its own to undo or redo. As in a spreadsheet, Enter commits
  // the cell and goes to the one below (Shift+Enter puts a line break in the
  // text), and F2 or a double-click edits in place what opening a cell
  // selected whole (so that typing on a cell replaces its text).
  bool eventFilter(QObject* object, QEvent* event) override;
  void SetView(QAbstractItemView* view) { view_ = view; }

 private:
  bool EditorKey(QPlainTextEdit* editor, QKeyEvent* key);
  mutable QPointer<QWidget> open_;
  QAbstractItemView* view_ = nullptr;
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
  void ShowFindBar(bool replace);
  bool FindNext();    // F3: the next cell after the current one that holds the text; false when none
  void ReplaceOne();  // the text in the current cell, then on to the next
  int ReplaceAll();   // every cell, one undo step; the number of places replaced

  const EditorState& Vars() const { return vars_; }
  TableModel* Model() const { return model_; }
  QTableView* Grid() const { return view_; }
  QUndoStack* UndoStack() const { return undo_; }

  void done(int result) override;  // every way of closing passes FormClose

 protected:
  void showEvent(QShowEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  QMenuBar* BuildMenuBar();
  void BuildEditMenu(QMenuBar* bar);
  QWidget* BuildTopPanel();
  QWidget* BuildFindBar();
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
  QModelIndex FindAfter(const QModelIndex& from, const QString& text) const;

  EditorState vars_;
  ui::QtDialogs qt_dialogs_;
  ui::Dialogs& dialogs_;
  TableModel* model_;
  CellDelegate* delegate_;
  ui::ColumnFitter* columns_ = nullptr;
  QCheckBox *matchCase_ = nullptr, *wholeWord_ = nullptr;  // the find bar's choices
  QTableView* view_;
  QCheckBox* fitRows_;
  QLabel* entryCount_;
  QComboBox* codePageBox_;
  QUndoStack* undo_;
  QWidget* findBar_;
  QLineEdit* findText_;
  QLineEdit* replaceText_;
  QWidget* replaceRow_;
  QLabel* findStatus_;
  QString caption_;
  bool closing_ = false;
};

}  // namespace vantrel::oskary
