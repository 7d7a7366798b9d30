// SPDX-License-Identifier: GPL-3.0-or-later
// The table editor window: a grid over a game table, Cr/Lf, Fix first row,
// Open / Save / Export, and the question about unsaved changes on closing.
#include "table_editor.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFont>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTableView>
#include <QTextDocument>
#include <QVBoxLayout>
#include <QWindow>
#include <cstdio>
#include <optional>
#include <utility>
#include <vector>

#include "codepage.h"
#include "gridlines.h"
#include "platform/files.h"
#include "widgets.h"

namespace vantrel::oskary {

using ui::FromGame;
using ui::FromMessage;
using ui::FromPath;
using ui::ToGame;
using ui::ToPathText;

namespace {
const QColor kFixedColor(212, 208, 200);  // the face colour of fixed cells
}

// ---- model ---------------------------------------------------------------

QVariant TableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const bool fixed = index.column() == 0 || (fixed_first_row_ && index.row() == 0);
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: return FromGame(grid_.Cell(index.row(), index.column()));
    case kBytesRole: return QByteArray::fromStdString(grid_.Cell(index.row(), index.column()));
    case Qt::BackgroundRole: return fixed ? QVariant(kFixedColor) : QVariant();
    case Qt::ForegroundRole: return fixed ? QVariant(ui::ReadableTextOn(kFixedColor)) : QVariant();
    case Qt::FontRole:
      if (fixed_first_row_ && index.row() == 0) {
        QFont f;
        f.setBold(true);
        return f;
      }
      return {};
    case Qt::TextAlignmentRole: return int(Qt::AlignLeft | Qt::AlignTop);
    default: return {};
  }
}

Qt::ItemFlags TableModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (index.column() > 0 && !(fixed_first_row_ && index.row() == 0)) f |= Qt::ItemIsEditable;
  return f;
}

QVariant TableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || !fixed_first_row_) return {};
  if (role == Qt::DisplayRole) return FromGame(grid_.Cell(0, section));
  if (role == Qt::FontRole) {
    QFont f;
    f.setBold(true);
    return f;
  }
  return {};
}

bool TableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if ((role != Qt::EditRole && role != kBytesRole) || !(flags(index) & Qt::ItemIsEditable)) return false;
  std::string bytes;
  if (role == kBytesRole) {
    bytes = value.toByteArray().toStdString();
  } else {
    int unstored = -1;
    bytes = ToGame(value.toString(), &unstored);
    if (unstored >= 0) MarkUnstored(index);
  }
  if (bytes == grid_.Cell(index.row(), index.column())) return true;
  grid_.SetCell(index.row(), index.column(), std::move(bytes));
  emit dataChanged(index, index);
  emit TextChanged();
  return true;
}

void TableModel::Append(const QModelIndex& index, const std::string& bytes) {
  if (!index.isValid()) return;
  grid_.SetCell(index.row(), index.column(), grid_.Cell(index.row(), index.column()) + bytes);
  emit dataChanged(index, index);
  emit TextChanged();
}

void TableModel::Reset(TableGrid grid) {
  beginResetModel();
  grid_ = std::move(grid);
  fixed_first_row_ = false;
  endResetModel();
}

void TableModel::Refresh() {
  if (rowCount() > 0 && columnCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
  emit headerDataChanged(Qt::Horizontal, 0, std::max(0, columnCount() - 1));
}

void TableModel::MarkUnstored(const QModelIndex& index) {
  if (unstored_.first < 0) unstored_ = {index.row(), index.column()};
}

std::pair<int, int> TableModel::TakeUnstored() { return std::exchange(unstored_, {-1, -1}); }

void TableModel::SetFixedFirstRow(bool fixed) {
  fixed_first_row_ = fixed;
  emit dataChanged(index(0, 0), index(0, std::max(0, columnCount() - 1)));
  emit headerDataChanged(Qt::Horizontal, 0, std::max(0, columnCount() - 1));
}

// ---- editor --------------------------------------------------------------

QWidget* CellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const {
  auto* e = new QPlainTextEdit(parent);
  e->setObjectName("CellEditor");
  e->setTabChangesFocus(true);  // Tab moves to the next cell
  e->setFrameShape(QFrame::NoFrame);
  // The text stands where the cell showed it, every line in view.
  e->document()->setDocumentMargin(1);
  e->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  e->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  open_ = e;
  return e;
}

namespace {
// The editor's text as it holds it: line breaks as paragraph separators
// (U+2029), every other character as it was given (unlike toPlainText, which
// turns a non-breaking space into a space).
QString EditorText(QWidget* editor) { return static_cast<QPlainTextEdit*>(editor)->document()->toRawText(); }

// Where each character of the editor's text starts in the cell's bytes: the
// editor shows CR LF, a lone CR and LF each as one line break; every other
// byte is one character. One more entry, the end of the bytes, closes the list.
std::vector<size_t> CharStarts(const QByteArray& bytes) {
  std::vector<size_t> starts;
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    starts.push_back(size_t(i));
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
  }
  starts.push_back(size_t(bytes.size()));
  return starts;
}

// Typed text as game bytes: a line break is the game's line feed.
std::string TypedBytes(QString text, int* unstored) {
  text.replace(QChar::ParagraphSeparator, QChar('\n'));
  return ToGame(text, unstored);
}
}  // namespace

void CellDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  const QByteArray bytes = index.data(TableModel::kBytesRole).toByteArray();
  static_cast<QPlainTextEdit*>(editor)->setPlainText(FromGame(bytes.toStdString()));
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
  const std::vector<size_t> starts = CharStarts(bytes);
  int unstored = -1;
  std::string result;
  if (starts.size() == size_t(shown.size()) + 1) {
    const std::string old = bytes.toStdString();
    result = old.substr(0, starts[size_t(head)]) + TypedBytes(now.mid(head, now.size() - head - tail), &unstored) +
             old.substr(starts[size_t(shown.size() - tail)]);
  } else {
    result = TypedBytes(now, &unstored);  // the editor showed the text otherwise than expected: take it whole
  }
  if (unstored >= 0) static_cast<TableModel*>(model)->MarkUnstored(index);
  model->setData(index, QByteArray::fromStdString(result), TableModel::kBytesRole);
}

void CellDelegate::CommitOpenEditor() {
  if (open_) emit commitData(open_);
}

// ---- window --------------------------------------------------------------

TableEditor::TableEditor(const std::string& workspace, QWidget* parent)
    : QDialog(parent), dialogs_(ui::DialogsOr(qt_dialogs_)) {
  vars_.workspace = workspace;
  setObjectName("TableForm");
  setWindowTitle("");
  setFont(ui::ClassicFont());
  resize(740, 560);

  QMenuBar* bar = BuildMenuBar();
  QWidget* panel = BuildTopPanel();
  QWidget* grid = BuildGrid();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->setMenuBar(bar);
  layout->addWidget(panel);
  layout->addWidget(grid, 1);
  if (QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
}

// The File menu, wired.
QMenuBar* TableEditor::BuildMenuBar() {
  auto* bar = new QMenuBar(this);
  bar->setObjectName("TableMenu");
  QMenu* file = bar->addMenu("File");
  file->setObjectName("Saveas1");
  auto add = [&](const char* name, const char* text) {
    QAction* a = file->addAction(text);
    a->setObjectName(name);
    return a;
  };
  QAction* open = add("Open1", "Open");
  QAction* import = add("ImportCsv1", "Import CSV");
  file->addSeparator()->setObjectName("N1");
  QAction* save = add("Save", "Save");
  save->setShortcut(QKeySequence::Save);  // Ctrl+S
  QAction* exp = add("Saveas", "Export");
  file->addSeparator()->setObjectName("N2");
  QAction* exit = add("Exit1", "Exit");

  connect(open, &QAction::triggered, this, &TableEditor::Open1Click);
  connect(import, &QAction::triggered, this, &TableEditor::ImportCsv1Click);
  connect(save, &QAction::triggered, this, &TableEditor::SaveClick);
  connect(exp, &QAction::triggered, this, &TableEditor::SaveasClick);
  connect(exit, &QAction::triggered, this, &TableEditor::Exit1Click);
  return bar;
}

// The top panel: fixed first row, the line-break button, the code page, the count.
QWidget* TableEditor::BuildTopPanel() {
  auto* panel1 = new QWidget(this);
  panel1->setObjectName("Panel1");
  panel1->setFixedHeight(29);
  fitRows_ = new QCheckBox("Fix first row", panel1);
  fitRows_->setObjectName("SizeMode");
  fitRows_->setGeometry(4, 5, 90, 17);
  fitRows_->setToolTip(QString::fromUtf8("Закрепить первую строчку"));
  auto* crlf = new QPushButton("Cr/Lf", panel1);
  crlf->setObjectName("Button1");
  crlf->setGeometry(96, 4, 41, 21);
  crlf->setToolTip(QString::fromUtf8("Вставить символ перевода строки\nв формате 3DO"));
  crlf->setAutoDefault(false);
  crlf->setFocusPolicy(Qt::NoFocus);  // the grid keeps its current cell
  codePageBox_ = new QComboBox(panel1);
  codePageBox_->setObjectName("CodePageBox");
  codePageBox_->addItems({"Western (1252)", "Cyrillic (1251)"});
  // The choice of the last session in this workspace.
  if (QSettings(SettingsFile(), QSettings::IniFormat).value(kCodePageKey).toString() == "1251")
    ui::SetCodePage(ui::CodePage::Windows1251);
  codePageBox_->setCurrentIndex(ui::CurrentCodePage() == ui::CodePage::Windows1251 ? 1 : 0);
  codePageBox_->setGeometry(150, 4, 120, 21);
  codePageBox_->setToolTip("Code page of the table's texts");
  auto* label1 = new QLabel("Entries:", panel1);
  label1->setObjectName("Label1");
  label1->move(616, 8);
  label1->adjustSize();
  label1->setToolTip(QString::fromUtf8("Кол-во записей"));
  entryCount_ = new QLabel("", panel1);
  entryCount_->setObjectName("Label2");
  // The counter starts at its place, or after the caption where the font is wider.
  entryCount_->setGeometry(std::max(656, label1->geometry().right() + 4), 8, 69, label1->height());
  entryCount_->setToolTip(QString::fromUtf8("Кол-во записей"));
  connect(fitRows_, &QCheckBox::clicked, this, &TableEditor::SizeModeClick);
  connect(crlf, &QPushButton::clicked, this, &TableEditor::Button1Click);
  return panel1;
}

// The grid, its model and its cell editor; wired to mark the table modified,
// to show the cells through the code page chosen, to fit a row to its texts.
QWidget* TableEditor::BuildGrid() {
  model_ = new TableModel(this);
  delegate_ = new CellDelegate(this);
  view_ = new QTableView(this);
  view_->setObjectName("TableGrid");
  view_->setModel(model_);
  view_->setItemDelegate(delegate_);
  view_->setEditTriggers(QAbstractItemView::AllEditTriggers);
  view_->setTabKeyNavigation(true);
  view_->setWordWrap(true);
  view_->setSelectionMode(QAbstractItemView::SingleSelection);
  view_->verticalHeader()->hide();
  view_->horizontalHeader()->hide();
  view_->horizontalHeader()->setDefaultSectionSize(80);
  view_->verticalHeader()->setDefaultSectionSize(18);
  view_->verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  ui::SetGridColours(view_, palette().color(QPalette::Midlight));
  // The current cell moving to another cell marks the table modified (whether
  // or not a text changed); so does any change of a text.
  connect(view_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& now, const QModelIndex& before) {
            if (before.isValid() && now.isValid() && now != before) vars_.modified = true;
          });
  connect(model_, &TableModel::TextChanged, this, [this] { vars_.modified = true; });
  connect(codePageBox_, &QComboBox::activated, this, [this](int i) {
    delegate_->CommitOpenEditor();
    ui::SetCodePage(i == 1 ? ui::CodePage::Windows1251 : ui::CodePage::Windows1252);
    QSettings(SettingsFile(), QSettings::IniFormat).setValue(kCodePageKey, i == 1 ? "1251" : "1252");
    // The same cells shown through the other page: the fixed row and the current cell stay.
    model_->Refresh();
    if (QWidget* editor = view_->indexWidget(view_->currentIndex()))
      delegate_->setEditorData(editor, view_->currentIndex());
  });
  // A text that changed may need more or fewer lines.
  connect(model_, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& from, const QModelIndex& to) {
    if (from.row() == to.row()) view_->resizeRowToContents(from.row());
  });
  new ui::GridLineSizer(view_);
  // The cells' pop-up menu: copy the current cell's text, paste text into it.
  auto* menu = new QMenu(this);
  menu->setObjectName("CellMenu");
  QAction* copy = ui::MakeAction(this, "CopyCell", "Copy");
  QAction* paste = ui::MakeAction(this, "PasteCell", "Paste");
  menu->addAction(copy);
  menu->addAction(paste);
  connect(copy, &QAction::triggered, this, [this] {
    const QModelIndex at = view_->currentIndex();
    if (at.isValid()) QApplication::clipboard()->setText(at.data(Qt::EditRole).toString());
  });
  connect(paste, &QAction::triggered, this, [this] {
    const QModelIndex at = view_->currentIndex();
    if (!at.isValid() || !(model_->flags(at) & Qt::ItemIsEditable)) return;
    delegate_->CommitOpenEditor();
    model_->setData(at, QApplication::clipboard()->text(), Qt::EditRole);
  });
  view_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(view_, &QWidget::customContextMenuRequested, this,
          [this, menu](const QPoint& p) { menu->popup(view_->viewport()->mapToGlobal(p)); });
  return view_;
}

void TableEditor::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // No caption until a table is loaded: an empty title would show the
  // application's name instead, so the window gets a blank one.
  if (windowTitle().isEmpty() && windowHandle()) windowHandle()->setTitle(" ");
  FormShow();
}

void TableEditor::keyPressEvent(QKeyEvent* e) {
  // The window has no cancel button: Esc closes nothing (an open cell editor
  // still takes it back to its text).
  if (e->key() == Qt::Key_Escape) {
    e->accept();
    return;
  }
  QDialog::keyPressEvent(e);
}

QString TableEditor::SettingsFile() const { return FromPath(vars_.workspace + kSettingsFileName); }

void TableEditor::FormShow() {
  vars_.modified = false;
  view_->setColumnWidth(0, 25);
}

void TableEditor::EmptyGrid() {
  model_->Reset(table::TableGrid{});
  fitRows_->setChecked(false);
  ShowFixedRow(false);
  view_->setColumnWidth(0, 25);
}

void TableEditor::Open1Click() {
  // Unsaved changes are offered for saving before another table replaces them.
  delegate_->CommitOpenEditor();
  bool answered = false;
  if (vars_.modified) {
    answered = true;
    if (dialogs_.Confirm(this, QString::fromUtf8("Сохранить изменения ?"))) SaveClick();
  }
  ui::FileDialogSpec spec;
  spec.initial_dir = FromPath(vars_.workspace + "extracted/table/");
  spec.filter = "All files|*.*";
  spec.title = "Select table file";
  const auto choice = dialogs_.OpenFile(this, spec);
  if (!choice) return;
  vars_.table_path = ToPathText(choice->file());
  // Opening leaves the flag as it was, unless the question settled the changes.
  const bool modified = vars_.modified && !answered;
  EmptyGrid();
  LoadResult loaded;
  try {
    table::TableGrid grid;
    loaded = table::LoadTable(vars_.table_path, grid);
    if (loaded.Succeeded()) model_->Reset(std::move(grid));
  } catch (const std::bad_alloc&) {
    EmptyGrid();
    loaded = LoadResult();
    loaded.Stop("Out of memory while opening " + vars_.table_path + ": the table is too large for this computer.",
                vars_.table_path);
  }
  if (!loaded.Succeeded()) {
    vars_.modified = modified;
    ui::ShowResult(dialogs_, this, loaded, false, loaded.First(Grade::kFatal));
    return;
  }
  setWindowTitle(FromPath(vars_.table_path));
  ShowLoadedGrid(loaded.row_count);
  vars_.modified = modified;
}

void TableEditor::ShowLoadedGrid(int32_t row_count) {
  view_->setColumnWidth(0, 25);
  view_->resizeRowsToContents();
  entryCount_->setText(QString::number(row_count));
  // The grid's first current cell: column 1 of row 0, so the next click is a move.
  view_->setCurrentIndex(model_->index(0, 1));
}

namespace {
// A CSV that starts with a UTF-8 or UTF-16 byte-order mark, as spreadsheets
// save "CSV UTF-8" and "Unicode text": its characters are turned into the
// code page chosen. Other CSV (this editor's own exports, a spreadsheet's
// "CSV" in the system's ANSI page) is taken as the table's bytes.
bool UnicodeMarked(const std::string& path) {
  std::string note;
  FilePtr f(OpenInputFile(path, note));
  unsigned char head[3] = {0, 0, 0};
  const size_t n = f ? std::fread(head, 1, 3, f.get()) : 0;
  return (n == 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF) ||
         (n >= 2 && ((head[0] == 0xFF && head[1] == 0xFE) || (head[0] == 0xFE && head[1] == 0xFF)));
}
}  // namespace

void TableEditor::ImportCsv1Click() {
  // Unsaved changes are offered for saving before the CSV's rows replace them.
  delegate_->CommitOpenEditor();
  if (vars_.modified && dialogs_.Confirm(this, QString::fromUtf8("Сохранить изменения ?"))) SaveClick();
  ui::FileDialogSpec spec;
  spec.initial_dir = FromPath(vars_.workspace);
  spec.filter = "CSV files|*.csv|All files|*.*";
  spec.title = "Select CSV file";
  const auto choice = dialogs_.OpenFile(this, spec);
  if (!choice) return;
  const std::string path = ToPathText(choice->file());
  LoadResult imported;
  table::TableGrid grid;
  try {
    imported =
        table::ImportCsvFile(path, grid, UnicodeMarked(path) ? std::optional(ui::CurrentCodePage()) : std::nullopt);
  } catch (const std::bad_alloc&) {
    imported = LoadResult();
    imported.Stop("Out of memory while importing " + path, path);
  }
  if (!imported.Succeeded()) {
    // The grid stays as it was.
    ui::ShowResult(dialogs_, this, imported, false, imported.First(Grade::kFatal));
    return;
  }
  EmptyGrid();
  model_->Reset(std::move(grid));
  ShowLoadedGrid(imported.row_count);
  vars_.modified = true;  // the grid no longer matches any table file
  // Nor the table opened before: Save asks for a name instead of offering it.
  vars_.table_path.clear();
  setWindowTitle(FromPath(path) + " (imported)");
}

void TableEditor::SaveClick() {
  delegate_->CommitOpenEditor();
  ui::FileDialogSpec spec;
  spec.filter = "All files|*.*";
  spec.default_ext = "";
  spec.file_name = FromPath(vars_.table_path);
  const auto choice = dialogs_.SaveFile(this, spec);
  if (!choice) return;
  const std::string path = ToPathText(choice->file());
  const Result saved = table::SaveTable(path, model_->Grid());
  if (!saved.Succeeded()) {
    ui::ShowResult(dialogs_, this, saved, false, saved.First(Grade::kFatal));
    return;
  }
  if (vars_.table_path.empty()) {
    // An imported table now has a file of its own.
    vars_.table_path = path;
    setWindowTitle(FromPath(path));
  }
  const auto [row, col] = model_->TakeUnstored();
  if (row >= 0)
    dialogs_.Message(this, QApplication::applicationName(),
                     QString("Some characters you typed have no place in the %1 code page and were saved as \"?\" "
                             "(the first in row %2, column %3).")
                         .arg(codePageBox_->currentText())
                         .arg(row + 1)
                         .arg(col));
}

void TableEditor::SaveasClick() {
  delegate_->CommitOpenEditor();
  ui::FileDialogSpec spec;
  spec.filter = "Html file|*.htm|Csv file|*.csv";
  const auto choice = dialogs_.SaveFile(this, spec);
  if (!choice) return;
  ExportOptions options;
  options.fixed_first_row = model_->FixedFirstRow();
  options.fixed_color = kFixedColor.name().mid(1).toUpper().toStdString();
  const std::string bytes =
      choice->filter_index == 2 ? table::ExportCsv(model_->Grid()) : table::ExportHtml(model_->Grid(), options);
  const Result written = table::WriteExport(ToPathText(choice->file()), bytes);
  if (!written.Succeeded()) ui::ShowResult(dialogs_, this, written, false, written.First(Grade::kFatal));
}

void TableEditor::Exit1Click() { accept(); }

void TableEditor::SizeModeClick() {
  if (model_->rowCount() < 2) {
    fitRows_->setChecked(false);
    model_->SetFixedFirstRow(false);
    return;
  }
  delegate_->CommitOpenEditor();
  model_->SetFixedFirstRow(fitRows_->isChecked());
  ShowFixedRow(fitRows_->isChecked());
}

void TableEditor::ShowFixedRow(bool fixed) {
  // The fixed row moves into the column header, which stays in view while the
  // rows scroll; the row itself leaves the body.
  view_->horizontalHeader()->setVisible(fixed);
  view_->setRowHidden(0, fixed);
  if (fixed && view_->currentIndex().row() == 0)
    view_->setCurrentIndex(model_->index(1, std::max(1, view_->currentIndex().column())));
}

void TableEditor::Button1Click() {
  // The game's line break, appended at the end of the current cell's text.
  const QModelIndex current = view_->currentIndex();
  if (!current.isValid() || !(model_->flags(current) & Qt::ItemIsEditable)) return;
  delegate_->CommitOpenEditor();
  model_->Append(current, "\n");
  // An editor still open shows the new text too.
  if (QWidget* editor = view_->indexWidget(current)) delegate_->setEditorData(editor, current);
}

void TableEditor::FormClose() {
  // Typing that has not left its cell counts too.
  delegate_->CommitOpenEditor();
  if (vars_.modified && dialogs_.Confirm(this, QString::fromUtf8("Сохранить изменения ?"))) SaveClick();
  EmptyGrid();
}

void TableEditor::done(int result) {
  if (!closing_) {
    closing_ = true;
    FormClose();
    closing_ = false;
  }
  QDialog::done(result);
}

}  // namespace vantrel::oskary
