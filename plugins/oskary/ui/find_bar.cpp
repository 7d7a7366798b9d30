// SPDX-License-Identifier: GPL-3.0-or-later
// The table editor's find bar: find, replace one, replace all, over the
// cells' texts as the code page shows them; the bytes replaced through the
// table codec, every other byte of a cell kept.
#include "find_bar.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QUndoStack>
#include <QVBoxLayout>
#include <vector>

#include "cell_delegate.h"
#include "codepage.h"
#include "table/cell_edit.h"
#include "table_model.h"
#include "texts.h"

namespace vantrel::oskary {

using ui::FromGame;
using ui::ToGame;

FindBar::FindBar(QWidget* parent, TableModel* model, QTableView* view, CellDelegate* delegate, QUndoStack* undo)
    : QWidget(parent), model_(model), view_(view), delegate_(delegate), undo_(undo) {
  setObjectName("FindBar");
  auto* rows = new QVBoxLayout(this);
  rows->setContentsMargins(4, 2, 4, 2);
  rows->setSpacing(2);
  auto button = [this](QWidget* parent, const char* name, const QString& text) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
  };
  auto* findRow = new QWidget(this);
  auto* line = new QHBoxLayout(findRow);
  line->setContentsMargins(0, 0, 0, 0);
  line->addWidget(new QLabel(ui::TablesText::tr("Find:"), findRow));
  findText_ = new QLineEdit(findRow);
  findText_->setObjectName("FindBox");
  findText_->setClearButtonEnabled(true);
  line->addWidget(findText_, 1);
  QPushButton* next = button(findRow, "FindNextButton", ui::TablesText::tr("Find next"));
  line->addWidget(next);
  findStatus_ = new QLabel(findRow);
  findStatus_->setObjectName("FindStatus");
  findStatus_->setMinimumWidth(90);
  line->addWidget(findStatus_);
  auto* close = new QToolButton(findRow);
  close->setObjectName("FindClose");
  close->setText(QString::fromUtf8("\u2715"));
  close->setToolTip(ui::TablesText::tr("Close the find bar (Esc)"));
  line->addWidget(close);
  replaceRow_ = new QWidget(this);
  auto* line2 = new QHBoxLayout(replaceRow_);
  line2->setContentsMargins(0, 0, 0, 0);
  line2->addWidget(new QLabel(ui::TablesText::tr("Replace with:"), replaceRow_));
  replaceText_ = new QLineEdit(replaceRow_);
  replaceText_->setObjectName("ReplaceBox");
  line2->addWidget(replaceText_, 1);
  QPushButton* one = button(replaceRow_, "ReplaceButton", ui::TablesText::tr("Replace"));
  QPushButton* all = button(replaceRow_, "ReplaceAllButton", ui::TablesText::tr("Replace all"));
  line2->addWidget(one);
  line2->addWidget(all);
  matchCase_ = new QCheckBox(ui::TablesText::tr("&Match case"), findRow);
  matchCase_->setObjectName("MatchCase");
  wholeWord_ = new QCheckBox(ui::TablesText::tr("&Whole word"), findRow);
  wholeWord_->setObjectName("WholeWord");
  wholeWord_->setToolTip(
      ui::TablesText::tr("Only where the text stands as a word of its own, not inside a longer one"));
  line->insertWidget(line->indexOf(findStatus_), matchCase_);
  line->insertWidget(line->indexOf(findStatus_), wholeWord_);
  rows->addWidget(findRow);
  rows->addWidget(replaceRow_);
  // The keyboard goes through the bar as one reads it: what to find, what to
  // put instead, then the buttons, the choices and the close button.
  QWidget* order[] = {findText_, replaceText_, next, one, all, matchCase_, wholeWord_, close};
  for (size_t i = 0; i + 1 < std::size(order); ++i) setTabOrder(order[i], order[i + 1]);
  for (QCheckBox* box : {matchCase_, wholeWord_}) connect(box, &QCheckBox::toggled, findStatus_, &QLabel::clear);
  hide();
  connect(findText_, &QLineEdit::returnPressed, this, &FindBar::FindNext);
  connect(findText_, &QLineEdit::textChanged, findStatus_, &QLabel::clear);
  connect(next, &QPushButton::clicked, this, &FindBar::FindNext);
  connect(one, &QPushButton::clicked, this, &FindBar::ReplaceOne);
  connect(all, &QPushButton::clicked, this, &FindBar::ReplaceAll);
  connect(close, &QToolButton::clicked, this, [this] {
    hide();
    view_->setFocus();
  });
}

QString FindBar::Text() const { return findText_->text(); }

void FindBar::Show(bool replace) {
  replaceRow_->setVisible(replace);
  show();
  findText_->setFocus();
  findText_->selectAll();
}

namespace {
// Where `text` stands in `shown` from `from` on, under the find bar's choices
// (case, whole word: no letter, digit or '_' right before or after); -1 when nowhere.
qsizetype FindIn(const QString& shown, const QString& text, qsizetype from, bool match_case, bool whole_word) {
  const auto word = [](QChar c) { return c.isLetterOrNumber() || c == '_'; };
  const Qt::CaseSensitivity cs = match_case ? Qt::CaseSensitive : Qt::CaseInsensitive;
  for (qsizetype at; (at = shown.indexOf(text, from, cs)) >= 0; from = at + 1) {
    const qsizetype end = at + text.size();
    if (!whole_word || ((at == 0 || !word(shown[at - 1])) && (end >= shown.size() || !word(shown[end])))) return at;
  }
  return -1;
}
}  // namespace

QModelIndex FindBar::FindAfter(const QModelIndex& from, const QString& text) const {
  const int rows = model_->rowCount(), cols = model_->columnCount();
  const int first = model_->FixedFirstRow() ? 1 : 0;  // a fixed first row is a header, not searched
  if (text.isEmpty() || rows <= first || cols < 2) return {};
  // The text cells in reading order, column 0 (the counts) left out; from the one after `from`, round to it.
  const int64_t per_row = cols - 1, total = int64_t(rows - first) * per_row;
  const int64_t start = from.isValid() && from.row() >= first && from.column() >= 1
                            ? int64_t(from.row() - first) * per_row + (from.column() - 1)
                            : -1;
  for (int64_t k = 1; k <= total; ++k) {
    const int64_t at = (start + k) % total;
    const int row = int(at / per_row) + first, column = int(at % per_row) + 1;
    if (FindIn(FromGame(model_->Grid().Cell(row, column)), text, 0, matchCase_->isChecked(), wholeWord_->isChecked()) >=
        0)
      return model_->index(row, column);
  }
  return {};
}

bool FindBar::FindNext() {
  delegate_->CommitOpenEditor();
  const QModelIndex found = FindAfter(view_->currentIndex(), findText_->text());
  findStatus_->setText(found.isValid() || findText_->text().isEmpty() ? QString() : ui::TablesText::tr("Not found"));
  if (!found.isValid()) return false;
  // The cell found opens its editor, which would take the keyboard: the find
  // bar keeps it, so Enter and F3 go on finding.
  QWidget* typing = QApplication::focusWidget();
  view_->setCurrentIndex(found);
  view_->scrollTo(found);
  if (typing && isAncestorOf(typing)) typing->setFocus();
  return true;
}

namespace {
// `bytes` with every place where its shown text holds `text` (as FindIn
// finds it) replaced by `with`; the bytes around them stay as they are (each
// byte is one character of the shown text).
std::string Replaced(const std::string& bytes, const QString& text, const std::string& with, int* count,
                     bool match_case, bool whole_word) {
  const QString shown = FromGame(bytes);
  std::vector<size_t> places;
  for (qsizetype at = 0; (at = FindIn(shown, text, at, match_case, whole_word)) >= 0; at += text.size())
    places.push_back(size_t(at));
  *count += int(places.size());
  return table::ReplaceAt(bytes, places, size_t(text.size()), with);
}
}  // namespace

void FindBar::ReplaceOne() {
  delegate_->CommitOpenEditor();
  const QModelIndex at = view_->currentIndex();
  const QString text = findText_->text();
  if (!text.isEmpty() && at.isValid() && (model_->flags(at) & Qt::ItemIsEditable)) {
    int count = 0, unstored = -1;
    const std::string with = ToGame(replaceText_->text(), &unstored);
    const std::string bytes = Replaced(model_->Grid().Cell(at.row(), at.column()), text, with, &count,
                                       matchCase_->isChecked(), wholeWord_->isChecked());
    if (count > 0) {
      if (unstored >= 0) model_->MarkUnstored(at);
      model_->setData(at, QByteArray::fromStdString(bytes), TableModel::kBytesRole);
    }
  }
  FindNext();
}

int FindBar::ReplaceAll() {
  delegate_->CommitOpenEditor();
  const QString text = findText_->text();
  int unstored = -1, places = 0;
  const std::string with = ToGame(replaceText_->text(), &unstored);
  std::vector<std::pair<QModelIndex, std::string>> changes;
  for (int row = 0; !text.isEmpty() && row < model_->rowCount(); ++row)
    for (int column = 1; column < model_->columnCount(); ++column) {
      const QModelIndex at = model_->index(row, column);
      int count = 0;
      std::string bytes = Replaced(model_->Grid().Cell(row, column), text, with, &count, matchCase_->isChecked(),
                                   wholeWord_->isChecked());
      if (count == 0 || !(model_->flags(at) & Qt::ItemIsEditable)) continue;
      places += count;
      changes.emplace_back(at, std::move(bytes));
    }
  findStatus_->setText(places > 0 ? ui::TablesText::tr("%n replaced", nullptr, places)
                                  : ui::TablesText::tr("Not found"));
  if (changes.empty()) return 0;
  undo_->beginMacro(ui::TablesText::tr("Replace all"));
  for (auto& [at, bytes] : changes) {
    if (unstored >= 0) model_->MarkUnstored(at);
    model_->setData(at, QByteArray::fromStdString(bytes), TableModel::kBytesRole);
  }
  undo_->endMacro();
  return places;
}

}  // namespace vantrel::oskary
