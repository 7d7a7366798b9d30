// The table editor window: a grid over a game table, Cr/Lf, Fix first row,
// Open / Save / Export, and the question about unsaved changes on closing.
#include "textview.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QVBoxLayout>

#include "codepage.h"
#include "widgets.h"

namespace vantrel::oskary {

using ui::FromGame;
using ui::FromMessage;
using ui::FromPath;
using ui::ToGame;
using ui::ToPathText;

namespace {
// Used for the cells on screen and, as a hex string, for the HTML export, so both show the same
// colour.
const QColor kFixedColor(212, 208, 200);  // the face colour of fixed cells
}

// ---- model ---------------------------------------------------------------

QVariant TableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  // Column 0 is fixed in every row; row 0 joins it while the first row is fixed. flags() applies
  // the same rule to editing.
  const bool fixed = index.column() == 0 || (fixed_first_row_ && index.row() == 0);
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
      return FromGame(grid_.Cell(index.row(), index.column()));
    case Qt::BackgroundRole:
      return fixed ? QVariant(kFixedColor) : QVariant();
    case Qt::FontRole:
      if (fixed_first_row_ && index.row() == 0) {
        QFont f;
        f.setBold(true);
        return f;
      }
      return {};
    case Qt::TextAlignmentRole:
      return int(Qt::AlignLeft | Qt::AlignTop);
    default:
      return {};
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
  if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable)) return false;
  std::string bytes = ToGame(value.toString());
  // Unchanged bytes succeed without a signal, so committing an editor nobody typed in does not
  // mark the table modified.
  if (bytes == grid_.Cell(index.row(), index.column())) return true;
  grid_.SetCell(index.row(), index.column(), std::move(bytes));
  emit dataChanged(index, index);
  // The window listens to TextChanged for its modified flag. dataChanged would not do, because
  // SetFixedFirstRow emits it too without changing a text.
  emit TextChanged();
  return true;
}

// Writes straight to the grid and tests only that the index is valid. The caller must make sure
// the cell is editable, as Button1Click does.
void TableModel::Append(const QModelIndex& index, const std::string& bytes) {
  if (!index.isValid()) return;
  grid_.SetCell(index.row(), index.column(), grid_.Cell(index.row(), index.column()) + bytes);
  emit dataChanged(index, index);
  emit TextChanged();
}

// Clears the model's flag only. The check box, the hidden row and the header belong to the window,
// and EmptyGrid sets those.
void TableModel::Reset(TableGrid grid) {
  beginResetModel();
  grid_ = std::move(grid);
  fixed_first_row_ = false;
  endResetModel();
}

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
  // Kept so that CommitOpenEditor can reach the editor. The method is const, so the member has to
  // be mutable.
  open_ = e;
  return e;
}

void CellDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  static_cast<QPlainTextEdit*>(editor)->setPlainText(index.data(Qt::EditRole).toString());
}

void CellDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
  model->setData(index, static_cast<QPlainTextEdit*>(editor)->toPlainText(), Qt::EditRole);
}

void CellDelegate::CommitOpenEditor() {
  // The view answers commitData by calling setModelData, so the typed text reaches the model while
  // the editor stays open.
  if (open_) emit commitData(open_);
}

// ---- window --------------------------------------------------------------

TTableForm::TTableForm(const std::string& workspace, QWidget* parent)
    : QDialog(parent), dialogs_(ui::DialogsOr(qt_dialogs_)) {
  vars_.workspace = workspace;
  setObjectName("TableForm");
  setWindowTitle("");
  setFont(ui::ClassicFont());
  resize(740, 560);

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
  file->addSeparator()->setObjectName("N1");
  QAction* save = add("Save", "Save");
  QAction* exp = add("Saveas", "Export");
  file->addSeparator()->setObjectName("N2");
  QAction* exit = add("Exit1", "Exit");

  auto* panel1 = new QWidget(this);
  panel1->setObjectName("Panel1");
  panel1->setFixedHeight(29);
  SizeMode = new QCheckBox("Fix first row", panel1);
  SizeMode->setObjectName("SizeMode");
  SizeMode->setGeometry(4, 5, 90, 17);
  SizeMode->setToolTip(QString::fromUtf8("Закрепить первую строчку"));
  auto* crlf = new QPushButton("Cr/Lf", panel1);
  crlf->setObjectName("Button1");
  crlf->setGeometry(96, 4, 41, 21);
  crlf->setToolTip(QString::fromUtf8("Вставить символ перевода строки\nв формате 3DO"));
  // Push buttons in a QDialog are auto-default; without this, Enter could press Cr/Lf and add a
  // line break.
  crlf->setAutoDefault(false);
  crlf->setFocusPolicy(Qt::NoFocus);  // the grid keeps its current cell
  CodePageBox = new QComboBox(panel1);
  CodePageBox->setObjectName("CodePageBox");
  CodePageBox->addItems({"Western (1252)", "Cyrillic (1251)"});
  // Index 1 is 1251 and index 0 is 1252; the handler of the box below relies on the same order.
  CodePageBox->setCurrentIndex(ui::CurrentCodePage() == ui::CodePage::Windows1251 ? 1 : 0);
  CodePageBox->setGeometry(150, 4, 120, 21);
  CodePageBox->setToolTip("Code page of the table's texts");
  auto* label1 = new QLabel("Entries:", panel1);
  label1->setObjectName("Label1");
  label1->move(616, 8);
  label1->adjustSize();
  label1->setToolTip(QString::fromUtf8("Кол-во записей"));
  Label2 = new QLabel("", panel1);
  Label2->setObjectName("Label2");
  // The counter starts at its place, or after the caption where the font is wider.
  Label2->setGeometry(std::max(656, label1->geometry().right() + 4), 8, 69, label1->height());
  Label2->setToolTip(QString::fromUtf8("Кол-во записей"));

  model_ = new TableModel(this);
  delegate_ = new CellDelegate(this);
  TableGrid = new QTableView(this);
  TableGrid->setObjectName("TableGrid");
  // setModel gives the view a new selection model, so it must come before the connect to
  // selectionModel() further down.
  TableGrid->setModel(model_);
  TableGrid->setItemDelegate(delegate_);
  // This includes the trigger for a change of the current cell, so moving to an editable cell
  // opens its editor without a double click.
  TableGrid->setEditTriggers(QAbstractItemView::AllEditTriggers);
  TableGrid->setTabKeyNavigation(true);
  TableGrid->setWordWrap(true);
  TableGrid->setSelectionMode(QAbstractItemView::SingleSelection);
  TableGrid->verticalHeader()->hide();
  // Hidden until ShowFixedRow needs it to carry the fixed first row.
  TableGrid->horizontalHeader()->hide();
  TableGrid->horizontalHeader()->setDefaultSectionSize(80);
  TableGrid->verticalHeader()->setDefaultSectionSize(18);
  TableGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  QPalette pal = TableGrid->palette();
  pal.setColor(QPalette::Base, palette().color(QPalette::Midlight));
  TableGrid->setPalette(pal);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->setMenuBar(bar);
  layout->addWidget(panel1);
  layout->addWidget(TableGrid, 1);

  connect(open, &QAction::triggered, this, &TTableForm::Open1Click);
  connect(save, &QAction::triggered, this, &TTableForm::SaveClick);
  connect(exp, &QAction::triggered, this, &TTableForm::SaveasClick);
  connect(exit, &QAction::triggered, this, &TTableForm::Exit1Click);
  connect(SizeMode, &QCheckBox::clicked, this, &TTableForm::SizeModeClick);
  connect(crlf, &QPushButton::clicked, this, &TTableForm::Button1Click);
  // The current cell moving to another cell marks the table modified (whether
  // or not a text changed); so does any change of a text.
  connect(TableGrid->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& now, const QModelIndex& before) {
            // Both indexes must be valid: the first cell to become current does not count as a
            // change, nor does a reset that leaves no current cell.
            if (before.isValid() && now.isValid() && now != before) vars_.modified = true;
          });
  connect(model_, &TableModel::TextChanged, this, [this] { vars_.modified = true; });
  connect(CodePageBox, &QComboBox::activated, this, [this](int i) {
    // Committed before the page changes, so text typed under the old code page is also turned into
    // bytes with it.
    delegate_->CommitOpenEditor();
    ui::SetCodePage(i == 1 ? ui::CodePage::Windows1251 : ui::CodePage::Windows1252);
    model_->Reset(model_->Grid());
  });
  // Centres the window on the screen. With 1920x1080 available from (0, 0), the centres are (959,
  // 539) and (369, 279), so the window goes to (590, 260).
  if (QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
}

void TTableForm::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  FormShow();
}

void TTableForm::FormShow() {
  // Runs at each show event, so a window shown again starts as unmodified.
  vars_.modified = false;
  TableGrid->setColumnWidth(0, 25);
}

void TTableForm::EmptyGrid() {
  model_->Reset(oskary::TableGrid{});
  // setChecked does not emit clicked, so SizeModeClick does not run; the header and the hidden row
  // are put back by the call below.
  SizeMode->setChecked(false);
  ShowFixedRow(false);
  TableGrid->setColumnWidth(0, 25);
}

void TTableForm::Open1Click() {
  ui::FileDialogSpec spec;
  // The folder is joined without a separator, so the workspace path has to end with one.
  spec.initial_dir = FromPath(vars_.workspace + "extracted/table/");
  spec.filter = "All files|*.*";
  spec.title = "Select table file";
  const auto choice = dialogs_.OpenFile(this, spec);
  if (!choice) return;
  vars_.table_path = ToPathText(choice->file());
  const bool modified = vars_.modified;  // opening leaves the flag as it was
  // The old table goes before the new one is read, so a failed load leaves an empty grid and two
  // tables need not fit in memory together.
  EmptyGrid();
  LoadResult loaded;
  try {
    // Loaded into a local grid: the model receives a table only when the load succeeded.
    oskary::TableGrid grid;
    loaded = LoadTable(vars_.table_path, grid);
    if (loaded.ok) model_->Reset(std::move(grid));
  } catch (const std::bad_alloc&) {
    // Memory can run out after part of the work is done, so the grid is emptied again. The failure
    // then takes the same path as any other load error.
    EmptyGrid();
    loaded.ok = false;
    loaded.error = "Out of memory while opening " + vars_.table_path + ": the table is too large for this computer.";
  }
  if (!loaded.ok) {
    vars_.modified = modified;
    dialogs_.ShowError(this, FromMessage(loaded.error));
    return;
  }
  TableGrid->setColumnWidth(0, 25);
  // Heights depend on the texts, so this must follow the Reset that brought them in.
  TableGrid->resizeRowsToContents();
  setWindowTitle(FromPath(vars_.table_path));
  Label2->setText(QString::number(loaded.row_count));
  vars_.modified = modified;
}

void TTableForm::SaveClick() {
  // Text still in an open editor is not in the grid yet, and SaveTable reads the grid.
  delegate_->CommitOpenEditor();
  ui::FileDialogSpec spec;
  spec.filter = "All files|*.*";
  spec.default_ext = "";
  spec.file_name = FromPath(vars_.table_path);
  const auto choice = dialogs_.SaveFile(this, spec);
  if (!choice) return;
  std::string error;
  if (!SaveTable(ToPathText(choice->file()), model_->Grid(), error)) dialogs_.ShowError(this, FromMessage(error));
}

void TTableForm::SaveasClick() {
  delegate_->CommitOpenEditor();
  ui::FileDialogSpec spec;
  spec.filter = "Html file|*.htm|Csv file|*.csv";
  const auto choice = dialogs_.SaveFile(this, spec);
  if (!choice) return;
  ExportOptions options;
  options.fixed_first_row = model_->FixedFirstRow();
  // name() gives "#d4d0c8" for 212, 208, 200; dropping the sign and raising the case leaves
  // "D4D0C8".
  options.fixed_color = kFixedColor.name().mid(1).toUpper().toStdString();
  // The filter index counts from 1, so 2 is the Csv filter and anything else exports HTML. The
  // fixed row and its colour reach the HTML export only.
  const std::string bytes = choice->filter_index == 2 ? ExportCsv(model_->Grid()) : ExportHtml(model_->Grid(), options);
  std::string error;
  if (!WriteExport(ToPathText(choice->file()), bytes, error)) dialogs_.ShowError(this, FromMessage(error));
}

// accept() ends in done(), which asks about unsaved changes.
void TTableForm::Exit1Click() { accept(); }

void TTableForm::SizeModeClick() {
  // Fixing hides row 0 from the body, so a second row must exist to be shown and to take the
  // current cell.
  if (model_->rowCount() < 2) {
    SizeMode->setChecked(false);
    model_->SetFixedFirstRow(false);
    return;
  }
  // Must precede the fixing: once row 0 is fixed, setData refuses it and text typed there would be
  // lost.
  delegate_->CommitOpenEditor();
  model_->SetFixedFirstRow(SizeMode->isChecked());
  ShowFixedRow(SizeMode->isChecked());
}

void TTableForm::ShowFixedRow(bool fixed) {
  // The fixed row moves into the column header, which stays in view while the
  // rows scroll; the row itself leaves the body.
  TableGrid->horizontalHeader()->setVisible(fixed);
  TableGrid->setRowHidden(0, fixed);
  // The current cell may not stay in the hidden row. It moves down to row 1, and out of the counts
  // column: (0, 0) becomes (1, 1), (0, 3) becomes (1, 3). SizeModeClick has made sure that row 1
  // exists.
  if (fixed && TableGrid->currentIndex().row() == 0)
    TableGrid->setCurrentIndex(model_->index(1, std::max(1, TableGrid->currentIndex().column())));
}

void TTableForm::Button1Click() {
  // The game's line break, appended at the end of the current cell's text.
  const QModelIndex current = TableGrid->currentIndex();
  // Append does not check for fixed cells, so the check is made here.
  if (!current.isValid() || !(model_->flags(current) & Qt::ItemIsEditable)) return;
  // Typed text goes in first, so the break lands after it. The editor is then refilled, otherwise
  // its next commit would write the text without the break.
  delegate_->CommitOpenEditor();
  model_->Append(current, "\n");
  // An editor still open shows the new text too.
  if (QWidget* editor = TableGrid->indexWidget(current)) delegate_->setEditorData(editor, current);
}

void TTableForm::FormClose() {
  // Typing that has not left its cell counts too.
  delegate_->CommitOpenEditor();
  // SaveClick reads the grid, so the question must come before EmptyGrid.
  if (vars_.modified && dialogs_.Confirm(this, QString::fromUtf8("Сохранить изменения ?"))) SaveClick();
  EmptyGrid();
}

void TTableForm::done(int result) {
  // Closing a QDialog by accept or reject passes through here. The flag keeps a done() that
  // arrives while FormClose is still running from asking a second time.
  if (!closing_) {
    closing_ = true;
    FormClose();
    closing_ = false;
  }
  QDialog::done(result);
}

}  // namespace vantrel::oskary
