// SPDX-License-Identifier: GPL-3.0-or-later
// The table editor window: a grid over a game table, Cr/Lf, Fix first row,
// Open / Save / Export, and the question about unsaved changes on closing.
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
class QMenuBar;
class QTableView;

namespace vantrel::oskary {

using table::ExportOptions;
using table::LoadResult;
using table::TableGrid;

// The workspace's settings file and the table editor's key in it.
inline constexpr const char* kSettingsFileName = "vantrel.ini";
inline constexpr const char* kCodePageKey = "TablesEditor/CodePage";

// The plug-in's process-wide values.
struct EditorState {
  std::string workspace;   // the host's workspace folder, with its final separator
  std::string table_path;  // the table last opened; empty until then
  bool modified = false;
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

  // The first cell (row, column) where typed text held a character the code
  // page cannot store (saved as '?') since the last call of TakeUnstored; (-1, -1) when none.
  void MarkUnstored(const QModelIndex& index);
  std::pair<int, int> TakeUnstored();

 signals:
  void TextChanged();

 private:
  TableGrid grid_;
  bool fixed_first_row_ = false;
  std::pair<int, int> unstored_{-1, -1};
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
  // Commits the editor that is open, if any.
  void CommitOpenEditor();

 private:
  mutable QPointer<QWidget> open_;
};

class TableEditor final : public QDialog {
  Q_OBJECT
 public:
  explicit TableEditor(const std::string& workspace, QWidget* parent = nullptr);

  void FormShow();
  void Open1Click();
  void ImportCsv1Click();  // File > Import CSV
  void SaveClick();
  void SaveasClick();
  void Exit1Click();
  void SizeModeClick();
  void Button1Click();  // Cr/Lf
  void FormClose();

  const EditorState& Vars() const { return vars_; }
  TableModel* Model() const { return model_; }
  QTableView* Grid() const { return view_; }

  void done(int result) override;  // every way of closing passes FormClose

 protected:
  void showEvent(QShowEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  QMenuBar* BuildMenuBar();
  QWidget* BuildTopPanel();
  QWidget* BuildGrid();
  QString SettingsFile() const;  // the workspace's settings file
  void EmptyGrid();
  // After a load or an import has filled the model: row heights, the count, the current cell.
  void ShowLoadedGrid(int32_t row_count);
  void ShowFixedRow(bool fixed);

  EditorState vars_;
  ui::QtDialogs qt_dialogs_;
  ui::Dialogs& dialogs_;
  TableModel* model_;
  CellDelegate* delegate_;
  QTableView* view_;
  QCheckBox* fitRows_;
  QLabel* entryCount_;
  QComboBox* codePageBox_;
  bool closing_ = false;
};

}  // namespace vantrel::oskary
