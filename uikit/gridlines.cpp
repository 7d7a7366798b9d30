// SPDX-License-Identifier: GPL-3.0-or-later
// Column widths and row heights of a table view changed by dragging its grid
// lines with the mouse, for grids that show no headers.
#include "gridlines.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QTableView>
#include <algorithm>

namespace vantrel::ui {

GridLineSizer::GridLineSizer(QTableView* view) : QObject(view), view_(view), viewport_(view->viewport()) {
  viewport_->setMouseTracking(true);
  viewport_->installEventFilter(this);
}

GridLineSizer::Line GridLineSizer::LineAt(const QPoint& p, int& section) const {
  // The right edge of the column under the point, or of the one before it.
  for (int c : {view_->columnAt(p.x()), view_->columnAt(p.x() - kGrip - 1)}) {
    if (c < 0) continue;
    const int edge = view_->columnViewportPosition(c) + view_->columnWidth(c);
    if (std::abs(p.x() - edge) <= kGrip) {
      section = c;
      return Line::Column;
    }
  }
  for (int r : {view_->rowAt(p.y()), view_->rowAt(p.y() - kGrip - 1)}) {
    if (r < 0) continue;
    const int edge = view_->rowViewportPosition(r) + view_->rowHeight(r);
    if (std::abs(p.y() - edge) <= kGrip) {
      section = r;
      return Line::Row;
    }
  }
  return Line::None;
}

bool GridLineSizer::eventFilter(QObject* watched, QEvent* event) {
  // Only mouse events look at the view: others also arrive while it is being destroyed.
  if (watched != viewport_) return false;
  switch (event->type()) {
    case QEvent::MouseMove: {
      const auto* m = static_cast<QMouseEvent*>(event);
      const QPoint p = m->position().toPoint();
      if (dragging_ == Line::Column) {
        view_->setColumnWidth(section_, std::max(kSmallest, start_size_ + p.x() - start_pos_));
        return true;
      }
      if (dragging_ == Line::Row) {
        view_->setRowHeight(section_, std::max(kSmallest, start_size_ + p.y() - start_pos_));
        return true;
      }
      int section = -1;
      const Line line = LineAt(p, section);
      if (line == Line::Column)
        viewport_->setCursor(Qt::SplitHCursor);
      else if (line == Line::Row)
        viewport_->setCursor(Qt::SplitVCursor);
      else
        viewport_->unsetCursor();
      return false;
    }
    case QEvent::MouseButtonPress: {
      const auto* m = static_cast<QMouseEvent*>(event);
      if (m->button() != Qt::LeftButton) return false;
      const QPoint p = m->position().toPoint();
      int section = -1;
      const Line line = LineAt(p, section);
      if (line == Line::None) return false;
      dragging_ = line;
      section_ = section;
      start_pos_ = line == Line::Column ? p.x() : p.y();
      start_size_ = line == Line::Column ? view_->columnWidth(section) : view_->rowHeight(section);
      return true;  // a drag on a line does not move the current cell
    }
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
      if (dragging_ == Line::None) return false;
      dragging_ = Line::None;
      return true;
    default: return false;
  }
}

}  // namespace vantrel::ui
