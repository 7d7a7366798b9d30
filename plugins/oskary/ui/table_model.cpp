// SPDX-License-Identifier: GPL-3.0-or-later
// The table editor's model.
#include "table_model.h"

#include <QFont>
#include <QUndoCommand>
#include <QUndoStack>

#include "codepage.h"
#include "texts.h"
#include "widgets.h"

namespace vantrel::oskary {

using ui::FromGame;
using ui::ToGame;

namespace {
// One cell's bytes before and after a change.
class CellEdit final : public QUndoCommand {
 public:
  // The step holds both byte strings whole, so undo and redo each write a complete value and work
  // out no difference.
  CellEdit(TableModel* model, int row, int column, std::string before, std::string after)
      : QUndoCommand(ui::TablesText::tr("Edit cell")),
        model_(model),
        row_(row),
        column_(column),
        before_(std::move(before)),
        after_(std::move(after)) {}
  // QUndoStack::push() calls redo() at once, so pushing the step is also what first writes the
  // cell. setData must not store the bytes itself as well.
  void redo() override { model_->StoreCell(row_, column_, after_); }
  void undo() override { model_->StoreCell(row_, column_, before_); }

 private:
  // Borrowed, not owned: the model must outlive the steps on the stack.
  TableModel* model_;
  int row_, column_;
  std::string before_, after_;
};
}  // namespace

QVariant TableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  // The same cells that flags() leaves uneditable; the two conditions must change together.
  const bool fixed = index.column() == 0 || (fixed_first_row_ && index.row() == 0);
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: return FromGame(grid_.Cell(index.row(), index.column()));
    case kBytesRole: return QByteArray::fromStdString(grid_.Cell(index.row(), index.column()));
    case Qt::BackgroundRole: return fixed ? QVariant(kFixedColor) : QVariant();
    case Qt::ForegroundRole: return fixed ? QVariant(ui::ReadableTextOn(kFixedColor)) : QVariant();
    case Qt::FontRole:
      if (fixed_first_row_ && index.row() == 0) {
        QFont f;
        f.setBold(true);
        return f;
      }
      return {};
    case Qt::TextAlignmentRole: return int(Qt::AlignLeft | Qt::AlignTop);
    default: return {};
  }
}

Qt::ItemFlags TableModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  // setData tests this flag, so it also guards Append. StoreCell does not look at it.
  if (index.column() > 0 && !(fixed_first_row_ && index.row() == 0)) f |= Qt::ItemIsEditable;
  return f;
}

QVariant TableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || !fixed_first_row_) return {};
  if (role == Qt::DisplayRole) return FromGame(grid_.Cell(0, section));
  if (role == Qt::FontRole) {
    QFont f;
    f.setBold(true);
    return f;
  }
  return {};
}

bool TableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if ((role != Qt::EditRole && role != kBytesRole) || !(flags(index) & Qt::ItemIsEditable)) return false;
  std::string bytes;
  if (role == kBytesRole) {
    bytes = value.toByteArray().toStdString();
  } else {
    int unstored = -1;
    bytes = ToGame(value.toString(), &unstored);
    // Marked before the comparison below, so a lost character is reported even when the resulting
    // bytes equal the stored ones.
    if (unstored >= 0) MarkUnstored(index);
  }
  // Equal bytes count as success but push nothing, so leaving an editor without a change adds no
  // undo step.
  if (bytes == grid_.Cell(index.row(), index.column())) return true;
  if (undo_)
    undo_->push(new CellEdit(this, index.row(), index.column(), grid_.Cell(index.row(), index.column()), bytes));
  else
    StoreCell(index.row(), index.column(), std::move(bytes));
  return true;
}

void TableModel::StoreCell(int row, int column, std::string bytes) {
  grid_.SetCell(row, column, std::move(bytes));
  const QModelIndex at = index(row, column);
  emit dataChanged(at, at);
}

void TableModel::Append(const QModelIndex& index, const std::string& bytes) {
  if (!index.isValid()) return;
  // Going through setData gives the append the editable check and the undo step. With kBytesRole
  // the bytes already in the cell never pass through the code page.
  setData(index, QByteArray::fromStdString(grid_.Cell(index.row(), index.column()) + bytes), kBytesRole);
}

void TableModel::Reset(TableGrid grid) {
  beginResetModel();
  grid_ = std::move(grid);
  // Cleared before endResetModel(), so views that read the model again already see an ordinary
  // first row.
  fixed_first_row_ = false;
  endResetModel();
}

// The old table is left in `grid`, so a second call with the same object puts it back.
void TableModel::Swap(TableGrid& grid) {
  beginResetModel();
  std::swap(grid_, grid);
  fixed_first_row_ = false;
  endResetModel();
}

void TableModel::Refresh() {
  // An empty table has no last cell to name, so the cell signal is skipped.
  if (rowCount() > 0 && columnCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
  emit headerDataChanged(Qt::Horizontal, 0, std::max(0, columnCount() - 1));
}

void TableModel::MarkUnstored(const QModelIndex& index) {
  // The first mark wins: later ones are ignored until TakeUnstored sets the pair back to (-1, -1).
  if (unstored_.first < 0) unstored_ = {index.row(), index.column()};
}

std::pair<int, int> TableModel::TakeUnstored() { return std::exchange(unstored_, {-1, -1}); }

void TableModel::SetFixedFirstRow(bool fixed) {
  fixed_first_row_ = fixed;
  emit dataChanged(index(0, 0), index(0, std::max(0, columnCount() - 1)));
  emit headerDataChanged(Qt::Horizontal, 0, std::max(0, columnCount() - 1));
}

}  // namespace vantrel::oskary
