// SPDX-License-Identifier: GPL-3.0-or-later
// Grid columns sized to what they show: header and cells whole, within the
// window, until the user sizes a column; the user's widths are then kept.
#pragma once

#include <QObject>
#include <QString>

class QTableView;

namespace vantrel::ui {

// Widens each column of `view` narrower than its header's text to that text.
void WidenToHeaders(QTableView* view);

class ColumnFitter final : public QObject {
 public:
  // `first`: the columns before it keep their widths. With `key`, widths the
  // user set are kept in the per-user settings under "<key>/columns" and come
  // back in the next window.
  ColumnFitter(QTableView* view, int first = 0, const char* key = nullptr);
  // Each column as wide as its header and its widest cell in view (a column
  // wider than half the view is held there, with the rest cut); nothing once
  // the user has sized a column.
  void Fit();
  bool UserSized() const { return user_sized_; }

 private:
  void Resized();
  QTableView* view_;
  int first_;
  QString key_;
  bool fitting_ = false;
  bool user_sized_ = false;
};

}  // namespace vantrel::ui
