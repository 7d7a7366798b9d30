// SPDX-License-Identifier: GPL-3.0-or-later
// The table editor's cell editor: a multi-line text whose change goes back
// into the cell's bytes through the table codec's splice.
#include "cell_delegate.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <optional>

#include "codepage.h"
#include "table/cell_edit.h"
#include "table_model.h"

namespace vantrel::oskary {

using ui::FromGame;
using ui::ToGame;

QWidget* CellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const {
  auto* e = new QPlainTextEdit(parent);
  e->setObjectName("CellEditor");
  e->setTabChangesFocus(true);  // Tab moves to the next cell
  e->setFrameShape(QFrame::NoFrame);
  // The text stands where the cell showed it, every line in view.
  e->document()->setDocumentMargin(1);
  e->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  e->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  e->viewport()->installEventFilter(const_cast<CellDelegate*>(this));  // a double-click edits in place
  open_ = e;
  return e;
}

namespace {
// The editor's text as it holds it: line breaks as paragraph separators
// (U+2029), every other character as it was given (unlike toPlainText, which
// turns a non-breaking space into a space).
QString EditorText(QWidget* editor) { return static_cast<QPlainTextEdit*>(editor)->document()->toRawText(); }

// Typed text as game bytes: a line break is the game's line feed.
std::string TypedBytes(QString text, int* unstored) {
  text.replace(QChar::ParagraphSeparator, QChar('\n'));
  return ToGame(text, unstored);
}
}  // namespace

void CellDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  const QByteArray bytes = index.data(TableModel::kBytesRole).toByteArray();
  auto* text = static_cast<QPlainTextEdit*>(editor);
  const bool opening = !editor->property("vantrel_bytes").isValid();
  text->setPlainText(FromGame(bytes.toStdString()));
  // A cell opens with its text selected, so typing replaces it; shown again
  // (another code page, a line break added) the cursor goes to the end.
  if (opening)
    text->selectAll();
  else
    text->moveCursor(QTextCursor::End);
  // What the editor shows and what it stands for, to tell the user's change from the rest.
  editor->setProperty("vantrel_bytes", bytes);
  editor->setProperty("vantrel_shown", EditorText(editor));
}

void CellDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
  const QString shown = editor->property("vantrel_shown").toString();
  const QByteArray bytes = editor->property("vantrel_bytes").toByteArray();
  const QString now = EditorText(editor);
  if (now == shown) return;  // moved through, not changed: the bytes stay as they are
  // Only the span between the common beginning and the common end was typed.
  qsizetype head = 0, tail = 0;
  const qsizetype shortest = std::min(shown.size(), now.size());
  while (head < shortest && shown[head] == now[head]) ++head;
  while (tail < shortest - head && shown[shown.size() - 1 - tail] == now[now.size() - 1 - tail]) ++tail;
  int unstored = -1;
  const std::string typed = TypedBytes(now.mid(head, now.size() - head - tail), &unstored);
  std::optional<std::string> result =
      table::SpliceTyped(bytes.toStdString(), size_t(shown.size()), size_t(head), size_t(tail), typed);
  if (!result)
    result = TypedBytes(now, &unstored);  // the editor showed the text otherwise than expected: take it whole
  if (unstored >= 0) static_cast<TableModel*>(model)->MarkUnstored(index);
  model->setData(index, QByteArray::fromStdString(*result), TableModel::kBytesRole);
}

void CellDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const {
  if (open_ == editor) open_ = nullptr;  // closed: nothing of it is committed any more
  QStyledItemDelegate::destroyEditor(editor, index);
}

void CellDelegate::CommitOpenEditor() {
  if (open_) emit commitData(open_);
}

bool CellDelegate::EditorKey(QPlainTextEdit* editor, QKeyEvent* key) {
  const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
  if (enter && (key->modifiers() & Qt::ShiftModifier)) {
    editor->insertPlainText("\n");  // the game's line break, as Cr/Lf adds it
    return true;
  }
  if (enter && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
    // Committed; the cell below becomes current (and commits the edit as it goes).
    const QModelIndex at = view_ ? view_->currentIndex() : QModelIndex();
    const QModelIndex below = at.isValid() ? at.sibling(at.row() + 1, at.column()) : QModelIndex();
    if (below.isValid()) {
      view_->setCurrentIndex(below);
    } else {
      emit commitData(editor);
      emit closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
    return true;
  }
  if (key->key() == Qt::Key_F2 && key->modifiers() == Qt::NoModifier) {
    editor->moveCursor(QTextCursor::End);  // editing in place: the selection goes
    return true;
  }
  return false;
}

bool CellDelegate::eventFilter(QObject* object, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    if (auto* editor = qobject_cast<QPlainTextEdit*>(object))
      if (EditorKey(editor, static_cast<QKeyEvent*>(event))) return true;
  }
  if (event->type() == QEvent::MouseButtonDblClick) {
    // In the editor's text: the cursor where the pointer is, nothing selected.
    if (auto* editor = qobject_cast<QPlainTextEdit*>(static_cast<QWidget*>(object)->parentWidget())) {
      editor->setTextCursor(editor->cursorForPosition(static_cast<QMouseEvent*>(event)->position().toPoint()));
      return true;
    }
  }
  if (event->type() == QEvent::ShortcutOverride) {
    auto* key = static_cast<QKeyEvent*>(event);
    auto* editor = qobject_cast<QPlainTextEdit*>(object);
    if (editor && ((key->matches(QKeySequence::Undo) && !editor->document()->isUndoAvailable()) ||
                   (key->matches(QKeySequence::Redo) && !editor->document()->isRedoAvailable()))) {
      event->ignore();  // not the editor's: the window's Undo / Redo take the key
      return true;
    }
  }
  return QStyledItemDelegate::eventFilter(object, event);
}

}  // namespace vantrel::oskary
