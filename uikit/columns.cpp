// SPDX-License-Identifier: GPL-3.0-or-later
// Grid columns sized to what they show, until the user sizes one.
#include "columns.h"

#include <QHeaderView>
#include <QSettings>
#include <QTableView>
#include <algorithm>

namespace vantrel::ui {

ColumnFitter::ColumnFitter(QTableView* view, int first, const char* key)
    : QObject(view), view_(view), first_(first), key_(key ? QString(key) + "/columns" : QString()) {
  // Restoring comes before the connect below, so the resizes it causes do not reach Resized().
  // Widths that were restored count as the user's, which turns Fit() off.
  if (!key_.isEmpty()) {
    const QByteArray kept = QSettings().value(key_).toByteArray();
    if (!kept.isEmpty() && view_->horizontalHeader()->restoreState(kept)) user_sized_ = true;
  }
  connect(view_->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column) {
    if (column >= first_) Resized();  // the columns before `first` are the window's own
  });
}

void ColumnFitter::Resized() {
  // Fit() changes widths through the same signal; without this check its own changes would be
  // saved as the user's.
  if (fitting_) return;
  user_sized_ = true;
  if (!key_.isEmpty()) QSettings().setValue(key_, view_->horizontalHeader()->saveState());
}

void WidenToHeaders(QTableView* view) {
  QHeaderView* header = view->horizontalHeader();
  for (int c = 0; c < header->count(); ++c)
    if (view->columnWidth(c) < header->sectionSizeHint(c)) view->setColumnWidth(c, header->sectionSizeHint(c));
}

void ColumnFitter::Fit() {
  if (user_sized_ || !view_->model()) return;
  fitting_ = true;
  QHeaderView* header = view_->horizontalHeader();
  // Half the view, but at least 120: a view 1000 wide caps columns at 500, one 200 wide at 120.
  const int most = std::max(120, view_->viewport()->width() / 2);
  for (int c = first_; c < view_->model()->columnCount(); ++c) {
    if (view_->isColumnHidden(c)) continue;
    // The cast is needed because sizeHintForColumn is public in QAbstractItemView but protected in
    // QTableView.
    const int wanted = std::max(header->isHidden() ? 0 : header->sectionSizeHint(c),
                                static_cast<QAbstractItemView*>(view_)->sizeHintForColumn(c));
    if (wanted > 0) view_->setColumnWidth(c, std::min(wanted, most));
  }
  fitting_ = false;
}

}  // namespace vantrel::ui
