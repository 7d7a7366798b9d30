// SPDX-License-Identifier: GPL-3.0-or-later
// The table editor's model: the table's cells, shown and typed through the
// code page, each change an undoable step.
#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <string>
#include <utility>

#include "table/table_file.h"

class QUndoStack;

namespace vantrel::oskary {

using table::TableGrid;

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
  // The face colour of fixed cells (the counts, a fixed first row).
  static inline const QColor kFixedColor{212, 208, 200};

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

}  // namespace vantrel::oskary
