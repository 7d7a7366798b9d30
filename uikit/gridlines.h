// SPDX-License-Identifier: GPL-3.0-or-later
// Column widths and row heights of a table view changed by dragging its grid
// lines with the mouse, for grids that show no headers.
#pragma once

#include <QObject>

class QTableView;
class QWidget;

namespace vantrel::ui {

// Watches the view's viewport: near a grid line the pointer becomes a
// splitter, and dragging moves the line (the column to its left, or the row
// above it, grows or shrinks). Parented to the view.
class GridLineSizer final : public QObject {
  Q_OBJECT
 public:
  explicit GridLineSizer(QTableView* view);
  bool eventFilter(QObject* watched, QEvent* event) override;

  static constexpr int kGrip = 3;      // pixels either side of a line that grab it
  static constexpr int kSmallest = 8;  // a column or row never gets narrower

 private:
  enum class Line { None, Column, Row };
  // The line under the point: which kind, and the column or row before it.
  Line LineAt(const QPoint& p, int& section) const;

  QTableView* view_;
  QWidget* viewport_;  // the view is not touched for events other than the mouse's
  Line dragging_ = Line::None;
  int section_ = -1;
  int start_pos_ = 0, start_size_ = 0;
};

}  // namespace vantrel::ui
