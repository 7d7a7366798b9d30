// SPDX-License-Identifier: GPL-3.0-or-later
// The explorer's entry grid.
#include "entry_view.h"

#include <QDrag>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>

#include "columns.h"
#include "entry_model.h"
#include "texts.h"

namespace vantrel::ui {

EntryView::EntryView(QWidget* parent, EntryModel* model, std::function<QMimeData*()> drag_out)
    : QTableView(parent), model_(model), drag_out_(std::move(drag_out)) {
  setDragEnabled(true);  // selected rows go to a file manager, extracted for it
  setDragDropMode(QAbstractItemView::DragOnly);
  setObjectName("AGrid");
  setModel(model_);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setWordWrap(false);
  verticalHeader()->hide();
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setDefaultSectionSize(18);
  horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  horizontalHeader()->setSortIndicatorShown(false);
  const int widths[kEntryColumns] = {70, 100, 110, 70, 210, 178};
  for (int c = 0; c < kEntryColumns; ++c) setColumnWidth(c, widths[c]);
  columns_ = new ColumnFitter(this, 0, "explorer");
  setContextMenuPolicy(Qt::CustomContextMenu);
  setStyleSheet("QTableView { gridline-color: silver; }");
  // The grid's hint is kept but not shown: its hints are off.
  setWhatsThis(ExplorerText::tr("Двойной клик распакует ресурс\nА клик на заголовке отсортирует"));
  viewport()->installEventFilter(this);
  installEventFilter(this);  // Enter extracts the current row
  horizontalHeader()->viewport()->installEventFilter(this);
}

void EntryView::SortBy(int column) {
  // This column becomes the sort column and the direction flips, whatever
  // column was clicked before.
  sort_descending_ = !sort_descending_;
  horizontalHeader()->setSortIndicatorShown(true);
  horizontalHeader()->setSortIndicator(column, sort_descending_ ? Qt::DescendingOrder : Qt::AscendingOrder);
  model_->Sort(column, sort_descending_);
}

void EntryView::FitColumns() { columns_->Fit(); }

void EntryView::startDrag(Qt::DropActions) {
  QMimeData* files = drag_out_ ? drag_out_() : nullptr;
  if (!files) return;
  auto* drag = new QDrag(this);
  drag->setMimeData(files);
  drag->exec(Qt::CopyAction);
}

bool EntryView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == this && event->type() == QEvent::KeyPress) {
    const auto* press = static_cast<QKeyEvent*>(event);
    const int key = press->key();
    // Enter alone; Alt+Enter is the entry's properties.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !(press->modifiers() & Qt::AltModifier) &&
        currentIndex().isValid()) {
      emit EnterPressed(currentIndex().row() + 1, currentIndex().column());
      return true;
    }
  }
  if (event->type() == QEvent::MouseButtonPress) {
    auto* me = static_cast<QMouseEvent*>(event);
    const QPoint p = me->position().toPoint();
    if (watched == viewport()) {
      const QModelIndex i = indexAt(p);
      emit Pressed(me->button(), i.isValid() ? i.row() + 1 : -1, i.column());
    } else if (watched == horizontalHeader()->viewport() && me->button() == Qt::RightButton) {
      // A right click on a header cell sorts like a left click, then the pop-up opens.
      emit HeaderMenuRequested(horizontalHeader()->logicalIndexAt(p), horizontalHeader()->viewport()->mapToGlobal(p));
      return true;
    }
  }
  return QTableView::eventFilter(watched, event);
}

}  // namespace vantrel::ui
