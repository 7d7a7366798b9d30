// SPDX-License-Identifier: GPL-3.0-or-later
// The table editor's cell editor.
#pragma once

#include <QPointer>
#include <QStyledItemDelegate>

class QAbstractItemView;
class QKeyEvent;
class QPlainTextEdit;

namespace vantrel::oskary {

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
  void destroyEditor(QWidget* editor, const QModelIndex& index) const override;
  // Commits the editor that is open, if any.
  void CommitOpenEditor();
  // Undo and redo keys reach the table's undo stack unless the open editor
  // has typing of its own to undo or redo. As in a spreadsheet, Enter commits
  // the cell and goes to the one below (Shift+Enter puts a line break in the
  // text), and F2 or a double-click edits in place what opening a cell
  // selected whole (so that typing on a cell replaces its text).
  bool eventFilter(QObject* object, QEvent* event) override;
  void SetView(QAbstractItemView* view) { view_ = view; }

 private:
  bool EditorKey(QPlainTextEdit* editor, QKeyEvent* key);
  mutable QPointer<QWidget> open_;
  QAbstractItemView* view_ = nullptr;
};

}  // namespace vantrel::oskary
