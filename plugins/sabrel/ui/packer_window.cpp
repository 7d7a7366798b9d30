// SPDX-License-Identifier: GPL-3.0-or-later
// The mod packer window: a drive box, folder list and file list on the right,
// the entry list on the left, preset lists and Make in the menu.
#include "packer_window.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTableWidget>
#include <QToolTip>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

#include "codepage.h"
#include "columns.h"
#include "folderlists.h"
#include "platform/files.h"
#include "plugins/sabrel/core/archive_writer.h"
#include "plugins/sabrel/core/preset_list.h"
#include "progress.h"
#include "text.h"
#include "texts.h"
#include "widgets.h"

namespace vantrel::sabrel {

namespace {
// The list's column titles (kPackColumnTitles), for the translation tools.
[[maybe_unused]] const char* const kColumnTexts[] = {
    QT_TRANSLATE_NOOP("Packer", "Object type"), QT_TRANSLATE_NOOP("Packer", "Object name"),
    QT_TRANSLATE_NOOP("Packer", "Size"), QT_TRANSLATE_NOOP("Packer", "Path")};
constexpr const char* kCompressionKey = "packer/compression";  // per user: 0 standard, 1 smallest, 2 fast
}  // namespace

using ui::FromGame;
using ui::FromMessage;
using ui::FromPath;
using ui::ToGame;
using ui::ToPathText;

PackerWindow::PackerWindow(const std::string& workspace, QWidget* parent)
    : QDialog(parent), dialogs_(ui::DialogsOr(qt_dialogs_)) {
  vars_.workspace = workspace;
  setObjectName("FreeForm");
  setWindowTitle(ui::PackerText::tr("Mod maker"));
  setFont(ui::ClassicFont());
  resize(780, 520);

  QMenuBar* bar = BuildMenuBar();
  auto* top = new QHBoxLayout;
  top->setContentsMargins(0, 0, 0, 0);
  top->setSpacing(0);
  top->addWidget(BuildRowGrid(), 1);
  top->addWidget(BuildFolderPanel());
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  outer->setMenuBar(bar);
  outer->addLayout(top, 1);
  outer->addWidget(BuildStatusPanel());
  folders_ = new ui::FolderLists(driveBox_, folderList_, fileList_, this);
  if (QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
  ui::KeepGeometry(this, "packer");  // where it was last, once it has been shown
}

// The menu bar: File (Open preset, Save preset, Update archive, Exit) and the
// command Make, wired.
QMenuBar* PackerWindow::BuildMenuBar() {
  auto* bar = new QMenuBar(this);
  bar->setObjectName("FMainMenu");
  QMenu* file = bar->addMenu(ui::PackerText::tr("&File"));
  file->setObjectName("File1");
  QAction* load = ui::MakeAction(this, "Load1", ui::PackerText::tr("&Open preset"));
  QAction* save = ui::MakeAction(this, "Save1", ui::PackerText::tr("&Save preset"));
  save->setShortcut(QKeySequence::Save);  // Ctrl+S
  QAction* exit = ui::MakeAction(this, "Exit1", ui::PackerText::tr("E&xit"));
  QAction* update = ui::MakeAction(this, "Update1", ui::PackerText::tr("&Update archive..."));
  file->addAction(load);
  file->addAction(save);
  file->addAction(update);
  file->addSeparator()->setObjectName("N1");
  file->addAction(exit);
  QAction* make = ui::MakeAction(this, "Make", ui::PackerText::tr("&Make"));
  bar->addAction(make);

  connect(load, &QAction::triggered, this, &PackerWindow::Load1Click);
  connect(save, &QAction::triggered, this, &PackerWindow::Save1Click);
  connect(exit, &QAction::triggered, this, &PackerWindow::Exit1Click);
  connect(make, &QAction::triggered, this, &PackerWindow::MakeClick);
  connect(update, &QAction::triggered, this, &PackerWindow::Update1Click);
  return bar;
}

// The entry list and its pop-up menu, wired.
QWidget* PackerWindow::BuildRowGrid() {
  rowGrid_ = new QTableWidget(1, kPackColumns, this);
  rowGrid_->setObjectName("FreeGrid");
  for (int c = 0; c < kPackColumns; ++c) {
    rowGrid_->setHorizontalHeaderItem(c, new QTableWidgetItem(ui::PackerText::tr(kPackColumnTitles[c])));
    rowGrid_->setColumnWidth(c, kPackColumnWidths[c]);
  }
  rowGrid_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  ui::WidenToHeaders(rowGrid_);  // "Object type" whole, whatever the font
  rowGrid_->verticalHeader()->hide();
  rowGrid_->verticalHeader()->setDefaultSectionSize(18);
  rowGrid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  rowGrid_->setSelectionMode(QAbstractItemView::SingleSelection);
  rowGrid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  rowGrid_->setSortingEnabled(false);
  rowGrid_->setWordWrap(false);
  rowGrid_->setStyleSheet("QTableWidget { gridline-color: silver; }");
  ui::SetGridColours(rowGrid_, QToolTip::palette().color(QPalette::ToolTipBase));
  rowGrid_->setContextMenuPolicy(Qt::CustomContextMenu);
  rowGrid_->installEventFilter(this);
  rowGrid_->setAcceptDrops(true);
  rowGrid_->viewport()->setAcceptDrops(true);
  rowGrid_->viewport()->installEventFilter(this);  // files dropped from a file manager
  auto* del_menu = new QMenu(this);
  del_menu->setObjectName("FDelMenu");
  QAction* remove_all = ui::MakeAction(this, "Removeall1", ui::PackerText::tr("Remove all"));
  del_menu->addAction(remove_all);

  connect(remove_all, &QAction::triggered, this, &PackerWindow::Removeall1Click);
  connect(rowGrid_, &QTableWidget::cellDoubleClicked, this, [this](int r, int c) { FreeGridDblClickCell(r + 1, c); });
  connect(rowGrid_, &QWidget::customContextMenuRequested, this,
          [this, del_menu](const QPoint& p) { del_menu->popup(rowGrid_->viewport()->mapToGlobal(p)); });
  return rowGrid_;
}

// The right panel: drives, folders, files, and the files' pop-up menu, wired.
QWidget* PackerWindow::BuildFolderPanel() {
  auto* panel1 = new QWidget(this);
  panel1->setObjectName("Panel1");
  panel1->setFixedWidth(176);
  auto* right = new QVBoxLayout(panel1);
  right->setContentsMargins(2, 2, 2, 2);
  driveBox_ = new QComboBox(panel1);
  driveBox_->setObjectName("DriveBox");
  folderList_ = new QListWidget(panel1);
  folderList_->setObjectName("PathBox");
  fileList_ = new QListWidget(panel1);
  fileList_->setObjectName("FileBox");
  fileList_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  fileList_->setContextMenuPolicy(Qt::CustomContextMenu);
  auto* add_menu = new QMenu(this);
  add_menu->setObjectName("FAddMenu");
  QAction* add_all = ui::MakeAction(this, "Addall1", ui::PackerText::tr("Add all"));
  QAction* add_selected = ui::MakeAction(this, "Addselected1", ui::PackerText::tr("Add selected"));
  add_menu->addAction(add_all);
  add_menu->addAction(add_selected);
  right->addWidget(driveBox_);
  right->addWidget(folderList_, 1);
  right->addWidget(fileList_, 2);

  connect(add_all, &QAction::triggered, this, &PackerWindow::Addall1Click);
  connect(add_selected, &QAction::triggered, this, &PackerWindow::Addselected1Click);
  connect(fileList_, &QListWidget::itemDoubleClicked, this, [this] { FileBoxDblClick(); });
  connect(fileList_, &QWidget::customContextMenuRequested, this,
          [this, add_menu](const QPoint& p) { add_menu->popup(fileList_->viewport()->mapToGlobal(p)); });
  return panel1;
}

// The bottom panel: entry count and progress.
QWidget* PackerWindow::BuildStatusPanel() {
  auto* panel2 = new QWidget(this);
  panel2->setObjectName("Panel2");
  panel2->setFixedHeight(23);
  auto* bottom = new QHBoxLayout(panel2);
  bottom->setContentsMargins(4, 0, 4, 0);
  auto* label1 = new QLabel(ui::PackerText::tr("Entries:"), panel2);
  label1->setObjectName("Label1");
  entryCount_ = new QLabel("0", panel2);
  entryCount_->setObjectName("EntLbl");
  progress_ = new QProgressBar(panel2);
  progress_->setObjectName("FreeBar");
  progress_->setTextVisible(false);
  // The bar and Cancel take the room they find: the window keeps its width while a run shows them.
  progress_->setMinimumWidth(100);
  progress_->setMaximumWidth(300);
  progress_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  progress_->hide();
  bottom->addWidget(label1);
  bottom->addWidget(entryCount_);
  bottom->addStretch(1);
  // The developer path the entries record; empty: each file's folder
  // relative to the workspace (a folder elsewhere: "<object type>\\").
  auto* label3 = new QLabel(ui::PackerText::tr("&Developer path:"), panel2);
  label3->setObjectName("DeveloperPathLabel");
  developerPath_ = new QLineEdit(panel2);
  developerPath_->setObjectName("DeveloperPath");
  developerPath_->setPlaceholderText(ui::PackerText::tr("from the folders"));
  developerPath_->setToolTip(ui::PackerText::tr(
      "What every entry records as its developer path. Empty: the file's folder relative to the workspace "
      "(extracted\\table\\), or the object type (table\\) for a folder outside it; never a path of this computer"));
  developerPath_->setMaximumWidth(140);
  label3->setBuddy(developerPath_);
  bottom->addWidget(label3);
  bottom->addWidget(developerPath_);
  // How Make and Update deflate: the standard bytes, the smallest, or fast drafts.
  auto* label2 = new QLabel(ui::PackerText::tr("Co&mpression:"), panel2);
  label2->setObjectName("CompressionLabel");
  compression_ = new QComboBox(panel2);
  compression_->setObjectName("CompressionBox");
  compression_->addItems({ui::PackerText::tr("Standard (same bytes as the original tools)"),
                          ui::PackerText::tr("Smallest (for releasing a mod)"),
                          ui::PackerText::tr("Fast (for trying a mod)")});
  compression_->setToolTip(ui::PackerText::tr(
      "Standard: zlib level 6, as the game's own tools pack. Smallest: libdeflate level 12, smaller than zlib's "
      "best and slower. Fast: libdeflate level 4, many times quicker and a little larger; the game reads all three"));
  label2->setBuddy(compression_);
  // The box as wide as a short choice; its list shows each whole.
  compression_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  compression_->setMinimumContentsLength(18);
  compression_->view()->setMinimumWidth(compression_->view()->sizeHintForColumn(0) + 24);
  compression_->setCurrentIndex(std::clamp(QSettings().value(kCompressionKey, 0).toInt(), 0, 2));
  connect(compression_, &QComboBox::currentIndexChanged, this, [](int i) { QSettings().setValue(kCompressionKey, i); });
  bottom->addWidget(label2);
  bottom->addWidget(compression_);
  bottom->addWidget(progress_);
  // Beside the bar while Make or Update runs: stops it; the archive is left as it was.
  cancelRun_ = new QPushButton(ui::PackerText::tr("Cancel"), panel2);
  cancelRun_->setObjectName("CancelRun");
  cancelRun_->setAutoDefault(false);
  cancelRun_->hide();
  bottom->addWidget(cancelRun_);
  return panel2;
}

void PackerWindow::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  if (!shown_once_) {
    shown_once_ = true;
    FormShow();
  }
}

void PackerWindow::FormShow() {
  SetFolder(FromPath(vars_.workspace));
  Removeall1Click();
}

void PackerWindow::SetFolder(const QString& folder) { folders_->SetFolder(folder); }

QString PackerWindow::Folder() const { return folders_->Folder(); }

void PackerWindow::ShowRows() {
  unsaved_ = !rows_.empty();  // saving a preset or an archive clears it again
  rowGrid_->clearContents();
  rowGrid_->setRowCount(int(rows_.size()));
  for (int r = 0; r < int(rows_.size()); ++r) {
    const PackRow& row = rows_[size_t(r)];
    const std::string* cells[kPackColumns] = {&row.object_type, &row.object_name, &row.size, &row.source_folder};
    for (int c = 0; c < kPackColumns; ++c) {
      if (cells[c]->empty()) continue;  // a long list of empty rows costs no items
      rowGrid_->setItem(r, c, new QTableWidgetItem(c == 3 ? FromPath(*cells[c]) : FromGame(*cells[c])));
    }
  }
  entryCount_->setText(QString::number(NextFreeRow() - 1));
}

int PackerWindow::AddFiles(const QStringList& names) { return AddFiles(Folder(), names); }

int PackerWindow::AddFiles(const QString& folder, const QStringList& names) {
  int added = 0;
  for (const QString& name : names) {
    Result measured;
    const PackRow row = MakeRowFromFile(ToPathText(folder), ToPathText(name), &measured);
    if (!measured.Succeeded()) {
      // No part of the failing file's row stays; the files before it do.
      ShowRows();
      ui::ShowResult(dialogs_, this, measured, false, measured.First(Grade::kFatal));
      return added;
    }
    rows_.push_back(row);
    ++added;
  }
  ShowRows();
  return added;
}

void PackerWindow::FileBoxDblClick() {
  QListWidgetItem* item = fileList_->currentItem();
  if (item) AddFiles({item->text()});
}

void PackerWindow::Addall1Click() {
  // Hidden files (".directory", ".gitkeep", ...) are no game resources; they
  // can still be added one by one.
  QStringList names;
  for (int i = 0; i < fileList_->count(); ++i) {
    const QString name = fileList_->item(i)->text();
    if (!QFileInfo(Folder() + name).isHidden()) names << name;
  }
  AddFiles(names);
}

void PackerWindow::Addselected1Click() {
  QStringList names;
  for (int i = 0; i < fileList_->count(); ++i)
    if (fileList_->item(i)->isSelected()) names << fileList_->item(i)->text();
  AddFiles(names);
}

void PackerWindow::DeleteRow(int entry_index) {
  if (entry_index < 0 || entry_index >= int(rows_.size())) return;
  rows_.erase(rows_.begin() + entry_index);
  ShowRows();
}

void PackerWindow::FreeGridDblClickCell(int row, int) {
  // The title row and the placeholder row of an empty list change nothing.
  if (row >= 1) DeleteRow(row - 1);
}

void PackerWindow::Removeall1Click() {
  if (!rows_.empty() &&
      !dialogs_.Confirm(this, ui::PackerText::tr("Remove all %n entries from the list ?", nullptr, int(rows_.size())),
                        ui::Enter::kNo))
    return;
  rows_.clear();
  ShowRows();
}

void PackerWindow::Load1Click() {
  ui::FileDialogSpec spec;
  spec.default_ext = "set";
  spec.filter = ui::PackerText::tr("Presets files") + "|*.set";
  spec.initial_dir = ui::LastFolder("packer/presets", FromPath(vars_.workspace + "presets/"));
  const auto choice = dialogs_.OpenFile(this, spec);
  if (!choice) return;
  ui::KeepFolder("packer/presets", choice);
  PresetGrid grid;
  const Result loaded = LoadPresetList(ToPathText(choice->file()), grid);
  if (!loaded.Succeeded()) {
    ui::ShowResult(dialogs_, this, loaded, false, loaded.First(Grade::kFatal));
    return;
  }
  rows_ = EntriesOfPreset(grid);
  for (int c = 0; c < kPackColumns && c < int(grid.widths.size()); ++c)
    rowGrid_->setColumnWidth(c, grid.widths[size_t(c)]);
  ui::WidenToHeaders(rowGrid_);
  ShowRows();
  unsaved_ = false;  // the list is the preset's
}

void PackerWindow::Save1Click() {
  ui::FileDialogSpec spec;
  spec.filter = ui::PackerText::tr("Presets files") + "|*.set";
  spec.initial_dir = ui::LastFolder("packer/presets", FromPath(vars_.workspace + "presets/"));
  spec.default_ext = "set";
  const auto choice = dialogs_.SaveFile(this, spec);
  if (!choice) return;
  ui::KeepFolder("packer/presets", choice);
  const std::string path = ChangeFileExt(ToPathText(choice->file()), ".set");
  std::vector<int> widths;
  for (int c = 0; c < kPackColumns; ++c) widths.push_back(rowGrid_->columnWidth(c));
  const Result saved = WritePresetList(path, PresetFromRows(rows_, widths));
  if (!saved.Succeeded())
    ui::ShowResult(dialogs_, this, saved, false, saved.First(Grade::kFatal));
  else
    unsaved_ = false;
}

void PackerWindow::Exit1Click() { accept(); }

void PackerWindow::done(int result) {
  // A list that went into no preset and no archive is asked about first.
  if (unsaved_ && !dialogs_.Confirm(this,
                                    ui::PackerText::tr(
                                        "The list of %n entries is not saved in a preset or an archive. Close anyway ?",
                                        nullptr, int(rows_.size())),
                                    ui::Enter::kNo))
    return;
  QDialog::done(result);
}

std::function<std::string(const PackRow&)> PackerWindow::DeveloperPaths() const {
  const CodePage page = WorkspaceCodePage(vars_.workspace);
  std::optional<std::string> chosen;
  if (!developerPath_->text().isEmpty())
    chosen = GameName(developerPath_->text().toStdString(), page).value_or(ToGame(developerPath_->text()));
  return DeveloperPathRule(vars_.workspace, chosen, page);
}

Compression PackerWindow::ChosenCompression() const {
  switch (compression_->currentIndex()) {
    case 1: return {6, false, true};
    case 2: return {6, true};
    default: return {};
  }
}

void PackerWindow::MakeClick() {
  if (rows_.empty()) return;
  if (NothingToPack(rows_)) {
    // The archive's kind comes from row 1: without it nothing can be packed.
    const PackRow& first = rows_.front();
    const QString what =
        first.object_name.empty() ? ui::PackerText::tr("the row is empty") : FromGame(first.object_name);
    dialogs_.ShowError(this, ui::PackerText::tr("Row 1 has no object type: %1. Nothing was packed.").arg(what));
    return;
  }
  ui::FileDialogSpec spec;
  spec.filter = ui::PackerText::tr("Heroes IV data files") + "|*.h4r";
  spec.initial_dir = ui::LastFolder("packer/make", FromPath(vars_.workspace + "packed/"));
  spec.default_ext = "h4r";
  const auto choice = dialogs_.SaveFile(this, spec);
  if (!choice) return;
  ui::KeepFolder("packer/make", choice);
  ui::BarProgress progress(progress_, this, cancelRun_);
  PackOptions options;
  options.page = WorkspaceCodePage(vars_.workspace);  // the names' code page, as the table editor sets it
  options.compression = ChosenCompression();
  options.developer_path = DeveloperPaths();
  const PackResult result = MakeArchive(rows_, ToPathText(choice->file()), progress, options);
  progress_->hide();
  if (result.written) unsaved_ = false;
  QString summary = ui::ShownMessage(PackMessage(result));
  if (result.written)
    summary +=
        "\n" + (result.packed == 1 ? ui::PackerText::tr("Packed %n entry into %1.", nullptr, 1)
                                   : ui::PackerText::tr("Packed %n entries into %1.", nullptr, int(result.packed)))
                   .arg(ui::FromMessage(result.output_path));
  ui::ShowResult(dialogs_, this, result, result.written, summary);
}

void PackerWindow::Update1Click() {
  // The list's rows go into an existing archive, as vantrel-cli update puts files.
  std::vector<PackRow> files;
  for (const PackRow& row : rows_)
    if (!row.object_name.empty()) files.push_back(row);
  if (files.empty()) return;
  ui::FileDialogSpec spec;
  spec.title = ui::PackerText::tr("Archive to update");
  spec.filter = ui::PackerText::tr("Heroes IV data files") + "|*.h4r";
  spec.initial_dir = ui::LastFolder("packer/update", FromPath(vars_.workspace + "packed/"));
  const auto choice = dialogs_.OpenFile(this, spec);
  if (!choice) return;
  ui::KeepFolder("packer/update", choice);
  const std::string path = ToPathText(choice->file());
  ui::BarProgress progress(progress_, this, cancelRun_);
  UpdateOptions options;
  options.compression = ChosenCompression();
  const UpdateResult result =
      UpdateArchive(path, files, {}, progress, WorkspaceCodePage(vars_.workspace), options, DeveloperPaths());
  progress_->hide();
  if (result.written) unsaved_ = false;
  ui::ShowResult(dialogs_, this, result, result.written, UpdateSummary(path, result));
}

void PackerWindow::keyPressEvent(QKeyEvent* e) {
  // No cancel button: Esc must not close the window and drop the entry list.
  if (e->key() == Qt::Key_Escape) {
    e->accept();
    return;
  }
  QDialog::keyPressEvent(e);
}

bool PackerWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == rowGrid_ && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
    // A key is easily hit by mistake: the row goes after a question naming it.
    const int row = rowGrid_->currentRow();
    if (row >= 0 && row < int(rows_.size()) &&
        dialogs_.Confirm(this,
                         ui::PackerText::tr("Remove %1 from the list ?").arg(FromGame(rows_[size_t(row)].object_name)),
                         ui::Enter::kNo))
      DeleteRow(row);
    return true;
  }
  if (watched == rowGrid_->viewport()) {
    // Files and folders dragged from a file manager onto the entry list.
    if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
      auto* drag = static_cast<QDropEvent*>(event);
      if (!drag->mimeData()->hasUrls()) return false;
      drag->acceptProposedAction();
      return true;
    }
    if (event->type() == QEvent::Drop) {
      auto* drop = static_cast<QDropEvent*>(event);
      AddDropped(drop->mimeData()->urls());
      drop->acceptProposedAction();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void PackerWindow::AddDropped(const QList<QUrl>& urls) {
  for (const QUrl& url : urls) {
    if (!url.isLocalFile()) continue;
    const QFileInfo info(url.toLocalFile());
    if (info.isDir()) {
      // A folder adds its files as Add all adds those of the folder shown:
      // in name order, hidden files and work files left out.
      const QDir dir(info.absoluteFilePath());
      QStringList names = dir.entryList(QDir::Files | QDir::System, QDir::Name);
      names.removeIf([](const QString& n) { return IsScratchName(n.toStdString()); });
      if (AddFiles(dir.absolutePath() + "/", names) < names.size()) return;
    } else if (AddFiles(info.absolutePath() + "/", {info.fileName()}) < 1) {
      return;  // the file could not be measured: its error is shown
    }
  }
}

}  // namespace vantrel::sabrel
