// SPDX-License-Identifier: GPL-3.0-or-later
// The table editor's find bar: the text to find (Ctrl+F) and, for Ctrl+H,
// the text to put in its place; Match case and Whole word.
#pragma once

#include <QModelIndex>
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QTableView;
class QUndoStack;

namespace vantrel::oskary {

class CellDelegate;
class TableModel;

class FindBar final : public QWidget {
  Q_OBJECT
 public:
  FindBar(QWidget* parent, TableModel* model, QTableView* view, CellDelegate* delegate, QUndoStack* undo);

  void Show(bool replace);  // the replace row too when `replace`; the cursor in the find box
  bool FindNext();          // the next cell after the current one that holds the text; false when none
  void ReplaceOne();        // the text in the current cell, then on to the next
  int ReplaceAll();         // every cell, one undo step; the number of places replaced
  QString Text() const;     // the text to find

 private:
  QModelIndex FindAfter(const QModelIndex& from, const QString& text) const;

  TableModel* model_;
  QTableView* view_;
  CellDelegate* delegate_;
  QUndoStack* undo_;
  QLineEdit* findText_;
  QLineEdit* replaceText_;
  QWidget* replaceRow_;
  QLabel* findStatus_;
  QCheckBox *matchCase_, *wholeWord_;
};

}  // namespace vantrel::oskary
