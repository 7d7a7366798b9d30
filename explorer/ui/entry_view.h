// SPDX-License-Identifier: GPL-3.0-or-later
// The explorer's entry grid: rows chosen by click and keys, Enter and
// double-click to extract, the header to sort (each click flips the
// direction), the pop-up on a right click, and rows dragged out to a file
// manager (extracted for it).
#pragma once

#include <QTableView>
#include <functional>

class QMimeData;

namespace vantrel::ui {

class ColumnFitter;
class EntryModel;

class EntryView final : public QTableView {
  Q_OBJECT
 public:
  // `drag_out` makes the files of a drag (null: nothing to drag).
  EntryView(QWidget* parent, EntryModel* model, std::function<QMimeData*()> drag_out);

  // The header's sort: `column` sorts, the direction flipping with every call;
  // the current row and its selection follow their entry.
  void SortBy(int column);
  // Sizes the columns to the listing, until the user sizes one.
  void FitColumns();

 signals:
  // A press on the grid, with the row (1-based; -1 off the rows) and column.
  void Pressed(Qt::MouseButton button, int row, int column);
  // Enter on the current row (row 1-based).
  void EnterPressed(int row, int column);
  // A right click on the header at `column` (-1 off the cells), the pop-up to open at `global`.
  void HeaderMenuRequested(int column, const QPoint& global);

 protected:
  void startDrag(Qt::DropActions) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  EntryModel* model_;
  ColumnFitter* columns_;
  std::function<QMimeData*()> drag_out_;
  bool sort_descending_ = false;  // the first header click flips it
};

}  // namespace vantrel::ui
