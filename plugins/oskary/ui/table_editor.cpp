// SPDX-License-Identifier: GPL-3.0-or-later
// The table editor window: a grid over a game table, Cr/Lf, Fix first row,
// Open / Save / Export, undo and redo, find and replace, and the question
// about unsaved changes on closing.
#include "table_editor.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QFont>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTableView>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QUndoStack>
#include <QVBoxLayout>
#include <QWindow>
#include <cstdio>
#include <optional>
#include <utility>
#include <vector>

#include "codepage.h"
#include "columns.h"
#include "gridlines.h"
#include "platform/files.h"
#include "texts.h"
#include "widgets.h"

namespace vantrel::oskary {

using ui::FromGame;
using ui::FromMessage;
using ui::FromPath;
using ui::ToGame;
using ui::ToPathText;

// ---- window --------------------------------------------------------------

TableEditor::TableEditor(const std::string& workspace, QWidget* parent)
    : QDialog(parent), dialogs_(ui::DialogsOr(qt_dialogs_)) {
  vars_.workspace = workspace;
  setObjectName("TableForm");
  setWindowTitle(ui::TablesText::tr("Tables editor"));
  setFont(ui::ClassicFont());
  resize(740, 560);

  undo_ = new QUndoStack(this);
  QMenuBar* bar = BuildMenuBar();
  QWidget* panel = BuildTopPanel();
  QWidget* grid = BuildGrid();
  findBar_ = new FindBar(this, model_, view_, delegate_, undo_);
  BuildEditMenu(bar);
  BuildCellMenu();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->setMenuBar(bar);
  layout->addWidget(panel);
  layout->addWidget(findBar_);
  layout->addWidget(grid, 1);
  if (QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
  ui::KeepGeometry(this, "tables");  // where it was last, once it has been shown
  // The modified flag and the caption's "*" follow the undo stack: a change
  // sets them, undoing back to the table as loaded or saved clears them.
  connect(undo_, &QUndoStack::cleanChanged, this, [this](bool clean) {
    vars_.modified = !clean;
    ShowCaption(caption_);
  });
  // The table's file changed by another program (or another editor): looked
  // at once a save settles (it comes as several events).
  diskWatch_ = new QFileSystemWatcher(this);
  diskTimer_ = new QTimer(this);
  diskTimer_->setSingleShot(true);
  diskTimer_->setInterval(300);
  connect(diskTimer_, &QTimer::timeout, this, &TableEditor::CheckDisk);
  connect(diskWatch_, &QFileSystemWatcher::fileChanged, diskTimer_, qOverload<>(&QTimer::start));
}

TableEditor::~TableEditor() {
  // The stack goes with the window's children, after this window's members:
  // its last signals (it empties itself) must not reach them.
  disconnect(undo_, nullptr, this, nullptr);
}

// The File menu, wired.
QMenuBar* TableEditor::BuildMenuBar() {
  auto* bar = new QMenuBar(this);
  bar->setObjectName("TableMenu");
  QMenu* file = bar->addMenu(ui::TablesText::tr("&File"));
  file->setObjectName("Saveas1");
  auto add = [&](const char* name, const QString& text) {
    QAction* a = file->addAction(text);
    a->setObjectName(name);
    return a;
  };
  QAction* open = add("Open1", ui::TablesText::tr("&Open"));
  open->setShortcut(QKeySequence::Open);  // Ctrl+O
  QAction* import = add("ImportCsv1", ui::TablesText::tr("&Import CSV"));
  file->addSeparator()->setObjectName("N1");
  QAction* save = add("Save", ui::TablesText::tr("&Save"));
  save->setShortcut(QKeySequence::Save);  // Ctrl+S
  QAction* exp = add("Saveas", ui::TablesText::tr("&Export"));
  file->addSeparator()->setObjectName("N2");
  QAction* exit = add("Exit1", ui::TablesText::tr("E&xit"));

  connect(open, &QAction::triggered, this, &TableEditor::Open1Click);
  connect(import, &QAction::triggered, this, &TableEditor::ImportCsv1Click);
  connect(save, &QAction::triggered, this, [this] { SaveClick(); });
  connect(exp, &QAction::triggered, this, &TableEditor::SaveasClick);
  connect(exit, &QAction::triggered, this, &TableEditor::Exit1Click);
  return bar;
}

// The top panel: fixed first row, the line-break button, the code page, the count.
QWidget* TableEditor::BuildTopPanel() {
  auto* panel1 = new QWidget(this);
  panel1->setObjectName("Panel1");
  panel1->setFixedHeight(29);
  fitRows_ = new QCheckBox(ui::TablesText::tr("Fix first row"), panel1);
  fitRows_->setObjectName("SizeMode");
  fitRows_->setGeometry(4, 5, 90, 17);
  fitRows_->setToolTip(ui::TablesText::tr("Закрепить первую строчку"));
  auto* crlf = new QPushButton(ui::TablesText::tr("Cr/Lf"), panel1);
  crlf->setObjectName("Button1");
  crlf->setGeometry(96, 4, 41, 21);
  crlf->setToolTip(ui::TablesText::tr("Вставить символ перевода строки\nв формате игры"));
  crlf->setAutoDefault(false);
  crlf->setFocusPolicy(Qt::NoFocus);  // the grid keeps its current cell
  codePageBox_ = new QComboBox(panel1);
  codePageBox_->setObjectName("CodePageBox");
  codePageBox_->addItems({ui::TablesText::tr("Western (1252)"), ui::TablesText::tr("Cyrillic (1251)")});
  // The choice of the last session in this workspace, read as the command
  // line reads it; a settings file that cannot be read or names another page
  // is said once the window shows.
  std::string settings_warning;
  if (WorkspaceCodePage(vars_.workspace, &settings_warning) == CodePage::Windows1251)
    ui::SetCodePage(ui::CodePage::Windows1251);
  if (!settings_warning.empty())
    QTimer::singleShot(0, this, [this, settings_warning] {
      dialogs_.Message(this, QApplication::applicationName(), FromMessage(settings_warning) + ".");
    });
  codePageBox_->setCurrentIndex(ui::CurrentCodePage() == ui::CodePage::Windows1251 ? 1 : 0);
  codePageBox_->setGeometry(150, 4, 120, 21);
  codePageBox_->setToolTip(ui::TablesText::tr("Code page of the table's texts"));
  auto* label1 = new QLabel(ui::TablesText::tr("Entries:"), panel1);
  label1->setObjectName("Label1");
  label1->move(616, 8);
  label1->adjustSize();
  label1->setToolTip(ui::TablesText::tr("Кол-во записей"));
  entryCount_ = new QLabel("", panel1);
  entryCount_->setObjectName("Label2");
  // The counter starts at its place, or after the caption where the font is wider.
  entryCount_->setGeometry(std::max(656, label1->geometry().right() + 4), 8, 69, label1->height());
  entryCount_->setToolTip(ui::TablesText::tr("Кол-во записей"));
  connect(fitRows_, &QCheckBox::clicked, this, &TableEditor::SizeModeClick);
  connect(crlf, &QPushButton::clicked, this, &TableEditor::Button1Click);
  panel1->setMinimumWidth(ui::FitTexts(panel1));  // longer captions in another language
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
  delegate_->SetView(view_);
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
  model_->SetUndoStack(undo_);
  connect(codePageBox_, &QComboBox::activated, this, [this](int i) {
    delegate_->CommitOpenEditor();
    ui::SetCodePage(i == 1 ? ui::CodePage::Windows1251 : ui::CodePage::Windows1252);
    // Kept for the next session where a settings file can be (never through a FIFO or a device).
    if (!QFileInfo::exists(SettingsFile()) || QFileInfo(SettingsFile()).isFile())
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
  columns_ = new ui::ColumnFitter(view_, 1);
  return view_;
}

// The Edit menu: undo and redo, copy and paste of the current cell, find and replace.
void TableEditor::BuildEditMenu(QMenuBar* bar) {
  QMenu* edit = bar->addMenu(ui::TablesText::tr("&Edit"));
  edit->setObjectName("EditMenu");
  auto add = [&](const char* name, const QString& text, QList<QKeySequence> keys) {
    QAction* a = ui::MakeAction(this, name, text);
    a->setShortcuts(keys);
    edit->addAction(a);
    return a;
  };
  QAction* undo = add("UndoEdit", ui::TablesText::tr("&Undo"), {QKeySequence::Undo});
  // Ctrl+Y beside the platform's keys (which may hold it already: a key listed twice would be ambiguous).
  QList<QKeySequence> redo_keys = QKeySequence::keyBindings(QKeySequence::Redo);
  if (!redo_keys.contains(QKeySequence(Qt::CTRL | Qt::Key_Y))) redo_keys.prepend(QKeySequence(Qt::CTRL | Qt::Key_Y));
  QAction* redo = add("RedoEdit", ui::TablesText::tr("&Redo"), redo_keys);
  undo->setEnabled(false);
  redo->setEnabled(false);
  connect(undo, &QAction::triggered, this, [this] {
    delegate_->CommitOpenEditor();
    undo_->undo();
  });
  connect(redo, &QAction::triggered, undo_, &QUndoStack::redo);
  connect(undo_, &QUndoStack::canUndoChanged, undo, &QAction::setEnabled);
  connect(undo_, &QUndoStack::canRedoChanged, redo, &QAction::setEnabled);
  edit->addSeparator();
  QAction* copy = add("CopyCell", ui::TablesText::tr("&Copy"), {QKeySequence::Copy});
  QAction* paste = add("PasteCell", ui::TablesText::tr("&Paste"), {QKeySequence::Paste});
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
  edit->addSeparator();
  connect(add("FindText", ui::TablesText::tr("&Find..."), {QKeySequence::Find}), &QAction::triggered, this,
          [this] { ShowFindBar(false); });
  connect(add("FindNext", ui::TablesText::tr("Find &next"), {QKeySequence(Qt::Key_F3)}), &QAction::triggered, this,
          [this] {
            if (findBar_->Text().isEmpty())
              ShowFindBar(false);
            else
              FindNext();
          });
  connect(add("ReplaceText", ui::TablesText::tr("R&eplace..."), {QKeySequence(Qt::CTRL | Qt::Key_H)}),
          &QAction::triggered, this, [this] { ShowFindBar(true); });
}

// The cells' pop-up menu: copy the current cell's text, paste text into it, undo.
void TableEditor::BuildCellMenu() {
  auto* menu = new QMenu(this);
  menu->setObjectName("CellMenu");
  for (const char* name : {"CopyCell", "PasteCell", "UndoEdit"}) menu->addAction(findChild<QAction*>(name));
  view_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(view_, &QWidget::customContextMenuRequested, this,
          [this, menu](const QPoint& p) { menu->popup(view_->viewport()->mapToGlobal(p)); });
}

// The find bar above the grid, hidden until Ctrl+F or Ctrl+H; Esc in it hides it.
void TableEditor::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  FormShow();
}

bool TableEditor::event(QEvent* e) {
  if (e->type() == QEvent::WindowActivate && !vars_.table_path.empty()) diskTimer_->start();
  return QDialog::event(e);
}

QWidget* TableEditor::WindowHolding(const std::string& path, const QWidget* besides) {
  const QString wanted = QFileInfo(FromPath(path)).canonicalFilePath();
  if (wanted.isEmpty()) return nullptr;
  // By name and property, not by type: the window may come from another load of this plug-in.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w != besides && w->objectName() == "TableForm" && w->isVisible() &&
        w->property("vantrelTableFile").toString() == wanted)
      return w;
  return nullptr;
}

void TableEditor::KeepDiskVersion() {
  if (!diskWatch_->files().isEmpty()) diskWatch_->removePaths(diskWatch_->files());
  disk_.reset();
  const QString file = FromPath(vars_.table_path);
  setProperty("vantrelTableFile", vars_.table_path.empty() ? QString() : QFileInfo(file).canonicalFilePath());
  if (vars_.table_path.empty()) return;
  disk_ = IdentityOfFile(vars_.table_path);
  if (disk_) diskWatch_->addPath(file);
}

void TableEditor::CheckDisk() {
  if (vars_.table_path.empty() || !disk_ || askingDisk_) return;
  const std::optional<FileIdentity> now = IdentityOfFile(vars_.table_path);
  // A program that saves by renaming a new file over the old one ends the watch: watched again.
  if (now && !diskWatch_->files().contains(FromPath(vars_.table_path))) diskWatch_->addPath(FromPath(vars_.table_path));
  if (!now || *now == *disk_) return;  // gone (Save writes it again), or as it was
  delegate_->CommitOpenEditor();
  if (!vars_.modified) return OpenTable(vars_.table_path);  // nothing of the user's is lost
  askingDisk_ = true;
  const ui::Answer a = dialogs_.Ask(
      this,
      ui::TablesText::tr("%1 was changed on disk by another program.")
              .arg(QDir::toNativeSeparators(FromPath(vars_.table_path))) +
          "\n\n" +
          ui::TablesText::tr("Load it again (the changes in this window are lost), or keep the table as this window "
                             "shows it (Save then asks before replacing the file)?"),
      ui::Enter::kNo);
  askingDisk_ = false;
  if (a == ui::Answer::kYes) return OpenTable(vars_.table_path);
  disk_ = now;  // the user's choice holds for this version of the file
}

QString TableEditor::TableFolder() const {
  return vars_.table_path.empty() ? QString() : QFileInfo(FromPath(vars_.table_path)).absolutePath() + "/";
}

void TableEditor::keyPressEvent(QKeyEvent* e) {
  // The window has no cancel button: Esc closes nothing (an open cell editor
  // still takes it back to its text).
  if (e->key() == Qt::Key_Escape) {
    // In the find bar it closes the bar.
    if (findBar_->isVisible() && findBar_->isAncestorOf(QApplication::focusWidget())) {
      findBar_->hide();
      view_->setFocus();
    }
    e->accept();
    return;
  }
  QDialog::keyPressEvent(e);
}

QString TableEditor::SettingsFile() const { return FromPath(vars_.workspace + kSettingsFileName); }

void TableEditor::FormShow() {
  view_->setColumnWidth(0, 25);
  const QString asked = ui::TakeOpenRequest(vars_.workspace, kPluginKey);
  if (!asked.isEmpty()) OpenTable(ToPathText(asked));
}

void TableEditor::EmptyGrid() {
  model_->Reset(table::TableGrid{});
  fitRows_->setChecked(false);
  ShowFixedRow(false);
  view_->setColumnWidth(0, 25);
}

bool TableEditor::SettleChanges() {
  delegate_->CommitOpenEditor();  // typing that has not left its cell counts too
  if (!vars_.modified) return true;
  switch (dialogs_.AskSave(this, ui::TablesText::tr("Сохранить изменения ?"))) {
    case ui::Answer::kYes: return SaveClick();
    case ui::Answer::kNo: return true;
    case ui::Answer::kCancel: break;
  }
  return false;
}

void TableEditor::ShowCaption(const QString& caption) {
  caption_ = caption;
  const QString title =
      caption.isEmpty() ? ui::TablesText::tr("Tables editor") : ui::TablesText::tr("Tables editor – %1").arg(caption);
  setWindowTitle(caption.isEmpty() || !vars_.modified ? title : title + " *");
}

void TableEditor::Open1Click() {
  // Unsaved changes are offered for saving before another table replaces them.
  if (!SettleChanges()) return;
  ui::FileDialogSpec spec;
  spec.initial_dir = !TableFolder().isEmpty()
                         ? TableFolder()
                         : ui::LastFolder("tables/open", FromPath(vars_.workspace + "extracted/table/"));
  spec.filter = ui::TablesText::tr("All files") + "|*.*";
  spec.title = ui::TablesText::tr("Select table file");
  const auto choice = dialogs_.OpenFile(this, spec);
  if (!choice) return;
  ui::KeepFolder("tables/open", choice);
  OpenTable(ToPathText(choice->file()));
}

void TableEditor::OpenTable(const std::string& path) {
  // A file is open in one window: the one that holds it comes to the front
  // (a window opened only for this file goes).
  if (QWidget* other = WindowHolding(path, this)) {
    other->raise();
    other->activateWindow();
    if (vars_.table_path.empty() && !vars_.modified)
      QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
    return;
  }
  vars_.table_path = path;
  EmptyGrid();
  undo_->clear();  // the steps were on the table that is gone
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
    KeepDiskVersion();
    ShowCaption({});  // the grid is empty: no table's name over it
    ui::ShowResult(dialogs_, this, loaded, false, loaded.First(Grade::kFatal));
    return;
  }
  KeepDiskVersion();
  ShowCaption(QFileInfo(FromPath(vars_.table_path)).fileName());
  ShowLoadedGrid(loaded.row_count);
}

void TableEditor::ShowLoadedGrid(int32_t row_count) {
  view_->setColumnWidth(0, 25);
  columns_->Fit();  // the texts whole, within the window, until the user sizes a column
  view_->resizeRowsToContents();
  entryCount_->setText(QString::number(row_count));
  // The grid's first current cell: column 1 of row 0, so the next click is a move.
  view_->setCurrentIndex(model_->index(0, 1));
}

void TableEditor::ImportCsv1Click() {
  // Unsaved changes are offered for saving before the CSV's rows replace them.
  if (!SettleChanges()) return;
  ui::FileDialogSpec spec;
  spec.initial_dir =
      ui::LastFolder("tables/import", !TableFolder().isEmpty() ? TableFolder() : FromPath(vars_.workspace));
  spec.filter = ui::TablesText::tr("CSV files") + "|*.csv|" + ui::TablesText::tr("All files") + "|*.*";
  spec.title = ui::TablesText::tr("Select CSV file");
  const auto choice = dialogs_.OpenFile(this, spec);
  if (!choice) return;
  ui::KeepFolder("tables/import", choice);
  const std::string path = ToPathText(choice->file());
  LoadResult imported;
  table::TableGrid grid;
  try {
    // As `table import --codepage` reads it: a byte-order mark says UTF-8 or
    // UTF-16, valid UTF-8 is UTF-8 (a spreadsheet's "CSV UTF-8"), both turned
    // into the code page chosen; other bytes are already in it (this
    // editor's own bytes, a spreadsheet's "CSV" in the system's ANSI page).
    imported = table::ImportCsvFile(path, grid, ui::CurrentCodePage());
  } catch (const std::bad_alloc&) {
    imported = LoadResult();
    imported.Stop("Out of memory while importing " + path, path);
  }
  if (!imported.Succeeded()) {
    // The grid stays as it was.
    ui::ShowResult(dialogs_, this, imported, false, imported.First(Grade::kFatal));
    return;
  }
  // One step on the undo stack: its undo brings back the table it replaced.
  // The grid no longer matches any table file, nor the one opened before:
  // Save asks for a name instead of offering it.
  class ImportStep final : public QUndoCommand {
   public:
    ImportStep(TableEditor* editor, Shown shown)
        : QUndoCommand(ui::TablesText::tr("Import CSV")), editor_(editor), other_(std::move(shown)) {}
    void redo() override { editor_->SwapShown(other_); }
    void undo() override { editor_->SwapShown(other_); }

   private:
    TableEditor* editor_;
    Shown other_;
  };
  undo_->push(new ImportStep(
      this, Shown{std::move(grid), {}, ui::TablesText::tr("%1 (imported)").arg(QFileInfo(FromPath(path)).fileName())}));
}

void TableEditor::SwapShown(Shown& other) {
  delegate_->CommitOpenEditor();
  fitRows_->setChecked(false);
  ShowFixedRow(false);
  model_->Swap(other.grid);
  std::swap(vars_.table_path, other.table_path);
  KeepDiskVersion();
  const QString caption = caption_;
  ShowCaption(other.caption);
  other.caption = caption;
  ShowLoadedGrid(model_->Grid().RowCount());
}

bool TableEditor::SaveClick() {
  delegate_->CommitOpenEditor();
  ui::FileDialogSpec spec;
  spec.filter = ui::TablesText::tr("All files") + "|*.*";
  spec.default_ext = "";
  spec.file_name = FromPath(vars_.table_path);
  spec.initial_dir = !TableFolder().isEmpty() ? TableFolder() : FromPath(vars_.workspace + "extracted/table/");
  const auto choice = dialogs_.SaveFile(this, spec);
  if (!choice) return false;
  const std::string path = ToPathText(choice->file());
  // The table's own file, changed on disk since this window read it: another
  // program's (or window's) save is not dropped unasked.
  if (disk_ && SameExistingFile(path, vars_.table_path)) {
    const std::optional<FileIdentity> now = IdentityOfFile(vars_.table_path);
    if (now && !(*now == *disk_) &&
        !dialogs_.Confirm(this,
                          ui::TablesText::tr("%1 was changed on disk by another program since this window read it. "
                                             "Replace it with the table shown here?")
                              .arg(QDir::toNativeSeparators(FromPath(path))),
                          ui::Enter::kNo))
      return false;
  }
  // Another window holds that file: its table would be dropped by this save.
  if (WindowHolding(path, this)) {
    dialogs_.ShowError(this, ui::TablesText::tr("%1 is open in another table editor window; save it there, or "
                                                "choose another name.")
                                 .arg(QDir::toNativeSeparators(FromPath(path))));
    return false;
  }
  const Result saved = table::SaveTable(path, model_->Grid());
  if (!saved.Succeeded()) {
    ui::ShowResult(dialogs_, this, saved, false, saved.First(Grade::kFatal));
    return false;
  }
  // The grid is now that file (an imported table gets a file of its own):
  // the caption names it, the next Save offers it, the table is unmodified.
  vars_.table_path = path;
  KeepDiskVersion();
  ShowCaption(QFileInfo(FromPath(path)).fileName());
  undo_->setClean();
  const auto [row, col] = model_->TakeUnstored();
  if (row >= 0)
    dialogs_.Message(
        this, QApplication::applicationName(),
        ui::TablesText::tr("Some characters you typed have no place in the %1 code page and were saved as \"?\" "
                           "(the first in row %2, column %3).")
            .arg(codePageBox_->currentText())
            .arg(row + 1)
            .arg(col));
  return true;
}

void TableEditor::SaveasClick() {
  delegate_->CommitOpenEditor();
  ui::FileDialogSpec spec;
  // CSV for spreadsheets is UTF-8 with a byte-order mark, read from the code
  // page chosen; the table's own bytes are a choice of their own, for tools
  // that want them as the game holds them.
  spec.filter = ui::TablesText::tr("Html file") + "|*.htm|" + ui::TablesText::tr("Csv file") + "|*.csv|" +
                ui::TablesText::tr("CSV, the table's own bytes") + "|*.csv";
  // Beside the table (never where another tool's dialog was last).
  spec.initial_dir =
      !TableFolder().isEmpty() ? TableFolder() : ui::LastFolder("tables/export", FromPath(vars_.workspace));
  if (!vars_.table_path.empty()) spec.file_name = QFileInfo(FromPath(vars_.table_path)).fileName();
  spec.overwrite_prompt = false;  // asked below, once the extension the filter adds is known
  const auto choice = dialogs_.SaveFile(this, spec);
  if (!choice) return;
  ui::KeepFolder("tables/export", choice);
  // The name's extension says the format when it names one; otherwise the
  // filter chosen does, and its extension is added to the name.
  QString file = choice->file();
  const QString suffix = QFileInfo(file).suffix().toLower();
  bool csv = choice->filter_index >= 2;
  const bool own_bytes = choice->filter_index == 3;
  if (suffix == "csv")
    csv = true;
  else if (suffix == "htm" || suffix == "html")
    csv = false;
  else
    file += csv ? ".csv" : ".htm";
  const QString shown = QDir::toNativeSeparators(file);
  if (QFileInfo::exists(file) &&
      !dialogs_.Confirm(this, ui::TablesText::tr("%1 already exists. Replace it?").arg(shown), ui::Enter::kNo))
    return;
  ExportOptions options;
  options.fixed_first_row = model_->FixedFirstRow();
  options.fixed_color = TableModel::kFixedColor.name().mid(1).toUpper().toStdString();
  const std::string bytes = !csv        ? table::ExportHtml(model_->Grid(), options)
                            : own_bytes ? table::ExportCsv(model_->Grid())
                                        : table::ExportCsvUtf8(model_->Grid(), ui::CurrentCodePage());
  const Result written = table::WriteExport(ToPathText(file), bytes);
  if (!written.Succeeded()) return ui::ShowResult(dialogs_, this, written, false, written.First(Grade::kFatal));
  dialogs_.Message(this, QApplication::applicationName(),
                   ui::TablesText::tr("The table was exported as %1 to %2.")
                       .arg(!csv        ? ui::TablesText::tr("HTML")
                            : own_bytes ? ui::TablesText::tr("CSV (the table's own bytes)")
                                        : ui::TablesText::tr("CSV (UTF-8)"),
                            shown));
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

bool TableEditor::FormClose() {
  if (!SettleChanges()) return false;
  EmptyGrid();
  undo_->clear();
  return true;
}

void TableEditor::done(int result) {
  if (closing_) return QDialog::done(result);
  closing_ = true;
  const bool close = FormClose();
  closing_ = false;
  if (close) QDialog::done(result);
}

}  // namespace vantrel::oskary
