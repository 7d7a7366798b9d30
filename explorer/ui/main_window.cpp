// SPDX-License-Identifier: GPL-3.0-or-later
// The explorer's main window: the entry grid, the kind filter, the status bar,
// the File / Action / Plugins / Help menus and the grid's pop-up menu.
#include "main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "buildinfo.h"
#include "codepage.h"
#include "columns.h"
#include "dialogs.h"
#include "entry_model.h"
#include "explorer/core/extract.h"
#include "explorer/core/inspect.h"
#include "explorer/core/listing.h"
#include "explorer/core/preview.h"
#include "explorer/core/workspace.h"
#include "platform/files.h"
#include "platform/library.h"
#include "preview_pane.h"
#include "progress.h"
#include "text.h"
#include "widgets.h"

namespace vantrel::ui {

namespace {
// The per-user settings (QSettings, organisation "Vantrel"), not the workspace's.
constexpr const char* kGeometryKey = "explorer/geometry";
constexpr const char* kRecentKey = "explorer/recentArchives";
constexpr const char* kOpenDialog = "explorer/open";
constexpr int kRecentCount = 8;
constexpr const char* kPreviewKey = "explorer/preview";
constexpr const char* kSplitKey = "explorer/split";
constexpr int kPreviewWidth = 340;
}  // namespace

MainWindow::MainWindow(Session& vars, Dialogs& dialogs, GameRegistry& registry,
                       const std::filesystem::path& current_dir, const std::string& installed_plugins)
    : vars_(vars), dialogs_(dialogs) {
  setObjectName("MainForm");
  setFont(ClassicFont());
  setAcceptDrops(true);  // an archive dropped from a file manager opens

  BuildMenus();
  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(BuildFilterPanel(central));
  layout->addWidget(BuildChangedBar(central));
  layout->addWidget(BuildWorkArea(central), 1);
  layout->addWidget(BuildStatusPanel(central));
  setCentralWidget(central);
  BuildChangeActions(menuBar()->findChild<QMenu*>("File1"), menuBar()->findChild<QMenu*>("Edit1"));
  // The classic size at first; the window may grow (the grid takes the
  // space), and comes back at the size and place it was closed with.
  central->setMinimumSize(772, 506);
  setMinimumSize(772, 506 + menuBar()->sizeHint().height());
  // The grid at its classic width, the preview pane (when shown) beside it.
  resize(minimumSize() + QSize(preview_->isVisibleTo(this) ? kPreviewWidth : 0, 0));
  const QByteArray geometry = QSettings().value(kGeometryKey).toByteArray();

  // The panels' wiring (the menus are wired where they are made).
  connect(searchBox_, &QLineEdit::textChanged, this, &MainWindow::SearchChange);
  connect(kindFilter_, &QComboBox::activated, this, &MainWindow::FilterBoxChange);  // the user's choices only
  connect(grid_, &QAbstractItemView::doubleClicked, this,
          [this](const QModelIndex& i) { AGridDblClickCell(i.row() + 1, i.column()); });
  connect(grid_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int c) { AGridClickCell(0, c); });
  connect(grid_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { rowMenu_->popup(grid_->viewport()->mapToGlobal(p)); });

  // FormCreate: the workspace, then the plug-ins.
  SetUpWorkspace(vars_, current_dir, registry);
  setWindowTitle(FromGame(vars_.window_title));
  gameVersion_->setText(FromGame(vars_.game_version));
  SetGridColours(grid_, QColor(244, 248, 255));
  if (DarkBase(grid_->palette())) model_->SetExtraBackground(grid_->palette().color(QPalette::Base).lighter(220));
  const PluginScan scan = ScanPlugins(vars_.workspace, installed_plugins);
  plugin_problems_ = scan.Texts(Grade::kWarning);
  AddPluginItems(scan);

  // Centred on the screen, unless it was closed somewhere.
  if (!geometry.isEmpty())
    restoreGeometry(geometry);
  else if (QScreen* s = screen())
    move(s->availableGeometry().center() - rect().center());
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // The plug-in windows go first (each may ask about its own unsaved work).
  if (!ClosePluginWindows()) return event->ignore();
  if (!SettleChanges()) return event->ignore();  // Cancel: the window and its changes stay
  QSettings().setValue(kGeometryKey, saveGeometry());
  QMainWindow::closeEvent(event);
}

QStringList MainWindow::RecentArchives() const { return QSettings().value(kRecentKey).toStringList(); }

void MainWindow::AddRecent(const QString& path) {
  QStringList recent = RecentArchives();
  const QString full = QFileInfo(path).absoluteFilePath();
  recent.removeAll(full);
  recent.prepend(full);
  while (recent.size() > kRecentCount) recent.removeLast();
  QSettings().setValue(kRecentKey, recent);
}

void MainWindow::ShowRecentMenu() {
  recentMenu_->clear();
  for (const QString& path : RecentArchives()) {
    QAction* a = recentMenu_->addAction(QDir::toNativeSeparators(path));
    connect(a, &QAction::triggered, this, [this, path] { OpenArchive(path); });
  }
  if (recentMenu_->isEmpty()) recentMenu_->addAction("(none)")->setEnabled(false);
}

void MainWindow::BuildMenus() {
  QMenu* file = menuBar()->addMenu("&File");
  file->setObjectName("File1");
  QAction* open = MakeAction(this, "OpenData", "&Open");
  QAction* exit = MakeAction(this, "Exit1", "E&xit");
  file->addAction(open);
  QAction* exportChanges = MakeAction(this, "ExportChanges", "Export &changes...");
  file->addAction(exportChanges);
  connect(exportChanges, &QAction::triggered, this, &MainWindow::ExportChangesClick);
  file->addSeparator()->setObjectName("S1");
  file->addAction(exit);
  QMenu* action = menuBar()->addMenu("&Action");
  action->setObjectName("Edit1");
  extractCurrentAction_ = MakeAction(this, "MainExtrCur", "Extract &current");
  extractAllAction_ = MakeAction(this, "MainExtrAll", "Extract &all");
  extractSelectedAction_ = MakeAction(this, "MainExtrSel", "Extract &selected");
  verifyAction_ = MakeAction(this, "MainVerify", "&Verify archive");
  action->addAction(extractCurrentAction_);
  action->addAction(extractSelectedAction_);
  action->addAction(extractAllAction_);
  QAction* selectedTo = MakeAction(this, "MainExtrSelTo", "Extract selected &to...");
  QAction* allTo = MakeAction(this, "MainExtrAllTo", "Extract all t&o...");
  action->addAction(selectedTo);
  action->addAction(allTo);
  connect(selectedTo, &QAction::triggered, this, [this] { ExtractTo(true); });
  connect(allTo, &QAction::triggered, this, [this] { ExtractTo(false); });
  action->addSeparator();
  action->addAction(verifyAction_);
  pluginsMenu_ = menuBar()->addMenu("&Plugins");
  pluginsMenu_->setObjectName("Plugins1");
  QMenu* help = menuBar()->addMenu("&Help");
  help->setObjectName("Help1");
  QAction* about = MakeAction(this, "About1", "&About");
  help->addAction(about);
  rowMenu_ = new QMenu(this);
  rowMenu_->setObjectName("PopMenu");
  popupExtractCurrent_ = MakeAction(this, "Extractcurrent2", "Extract current");
  popupExtractAll_ = MakeAction(this, "Extractall1", "Extract all");
  popupExtractSelected_ = MakeAction(this, "Extractselected1", "Extract selected");
  rowMenu_->addAction(popupExtractCurrent_);
  rowMenu_->addAction(popupExtractSelected_);
  rowMenu_->addAction(popupExtractAll_);
  rowMenu_->addSeparator();
  QAction* openInViewer = MakeAction(this, "OpenInViewer", "Open in Image converter");
  QAction* openInTables = MakeAction(this, "OpenInTables", "Open in Tables editor");
  rowMenu_->addAction(openInViewer);
  rowMenu_->addAction(openInTables);
  for (QAction* a : {openInViewer, openInTables})
    connect(a, &QAction::triggered, this, [this] {
      if (grid_->currentIndex().isValid()) OpenInPlugin(grid_->currentIndex().row());
    });
  // Each offered for the entries it opens.
  connect(rowMenu_, &QMenu::aboutToShow, this, [this, openInViewer, openInTables] {
    const std::optional<EntryRow> row =
        grid_->currentIndex().isValid() ? model_->Row(grid_->currentIndex().row()) : std::nullopt;
    const PreviewKind kind = row && row->Extractable() ? PreviewKindOf(*row) : PreviewKind::kExtra;
    openInViewer->setVisible(kind == PreviewKind::kFrames);
    openInTables->setVisible(kind == PreviewKind::kTable);
  });

  open->setShortcut(QKeySequence::Open);  // Ctrl+O
  exit->setShortcut(Qt::CTRL | Qt::Key_Q);
  // F5 reads the archive again; Ctrl+F puts the cursor in the search box.
  auto* reread = MakeAction(this, "Reread", "&Read again");
  reread->setShortcut(Qt::Key_F5);
  file->insertAction(file->actions().at(1), reread);  // after Open, before the separator
  recentMenu_ = new QMenu("Open r&ecent", file);
  recentMenu_->setObjectName("OpenRecent1");
  file->insertMenu(reread, recentMenu_);
  connect(recentMenu_, &QMenu::aboutToShow, this, &MainWindow::ShowRecentMenu);
  auto* find = MakeAction(this, "FindEntry", "Find");
  find->setShortcut(QKeySequence::Find);
  addAction(find);
  connect(open, &QAction::triggered, this, &MainWindow::OpenDataClick);
  connect(exit, &QAction::triggered, this, &QWidget::close);
  connect(reread, &QAction::triggered, this, &MainWindow::RereadClick);
  connect(find, &QAction::triggered, this, [this] {
    searchBox_->setFocus(Qt::ShortcutFocusReason);
    searchBox_->selectAll();
  });
  connect(action, &QMenu::aboutToShow, this, &MainWindow::Edit1Click);
  connect(extractCurrentAction_, &QAction::triggered, this, &MainWindow::MainExtrCurClick);
  connect(popupExtractCurrent_, &QAction::triggered, this, &MainWindow::MainExtrCurClick);
  connect(extractAllAction_, &QAction::triggered, this, &MainWindow::MainExtrAllClick);
  connect(popupExtractAll_, &QAction::triggered, this, &MainWindow::MainExtrAllClick);
  connect(extractSelectedAction_, &QAction::triggered, this, &MainWindow::MainExtrSelClick);
  connect(popupExtractSelected_, &QAction::triggered, this, &MainWindow::MainExtrSelClick);
  connect(verifyAction_, &QAction::triggered, this, &MainWindow::MainVerifyClick);
  connect(about, &QAction::triggered, this, &MainWindow::About1Click);
}

// The top panel: the kind filter and the search.
QWidget* MainWindow::BuildFilterPanel(QWidget* parent) {
  auto* panel2 = new QWidget(parent);
  panel2->setObjectName("Panel2");
  panel2->setFixedHeight(29);
  kindFilter_ = new QComboBox(panel2);
  kindFilter_->setObjectName("FilterBox");
  kindFilter_->setGeometry(3, 4, 200, kindFilter_->sizeHint().height());
  kindFilter_->setMaxVisibleItems(10);
  // Styles that open the list around the current item show every item; the
  // plain list pop-up keeps to the maximum.
  kindFilter_->setStyleSheet("QComboBox { combobox-popup: 0; }");
  for (const KindFilterItem& k : kKindFilter)
    kindFilter_->addItem(QString::fromUtf8(k.text.data(), qsizetype(k.text.size())));
  kindFilter_->setCurrentIndex(0);
  kindFilter_->setToolTip(QString::fromUtf8("Фильтровать по типу ресурса"));
  // The search: by object name, among the rows the kind filter listed.
  searchBox_ = new QLineEdit(panel2);
  searchBox_->setObjectName("SearchBox");
  searchBox_->setGeometry(210, 4, 240, kindFilter_->sizeHint().height());
  searchBox_->setPlaceholderText("Find by name (* and ? as wildcards)");
  searchBox_->setClearButtonEnabled(true);
  searchBox_->setToolTip(
      "Shows the entries whose object name holds this text, in any case; * stands for any run of "
      "characters, ? for any one");
  return panel2;
}

// The grid and, beside it, the preview of the current row (View > Preview;
// shown or not, and the split, as they were left).
QWidget* MainWindow::BuildWorkArea(QWidget* parent) {
  split_ = new QSplitter(Qt::Horizontal, parent);
  split_->setObjectName("WorkArea");
  split_->addWidget(BuildGrid(split_));
  preview_ = new PreviewPane(split_);
  split_->addWidget(preview_);
  split_->setStretchFactor(0, 3);
  split_->setStretchFactor(1, 2);
  split_->setChildrenCollapsible(false);
  const QByteArray kept = QSettings().value(kSplitKey).toByteArray();
  if (kept.isEmpty())
    split_->setSizes({772, kPreviewWidth});
  else
    split_->restoreState(kept);
  const bool shown = QSettings().value(kPreviewKey, true).toBool();
  preview_->setVisible(shown);
  QMenu* view = menuBar()->insertMenu(pluginsMenu_->menuAction(), new QMenu("&View", this))->menu();
  view->setObjectName("View1");
  previewAction_ = MakeAction(this, "ViewPreview", "&Preview");
  previewAction_->setCheckable(true);
  previewAction_->setChecked(shown);
  view->addAction(previewAction_);
  connect(previewAction_, &QAction::toggled, this, [this](bool on) {
    preview_->setVisible(on);
    QSettings().setValue(kPreviewKey, on);
    if (on)
      PreviewCurrent();
    else
      preview_->Clear();
  });
  connect(split_, &QSplitter::splitterMoved, this, [this] { QSettings().setValue(kSplitKey, split_->saveState()); });
  previewTimer_ = new QTimer(this);
  previewTimer_->setSingleShot(true);
  previewTimer_->setInterval(40);
  connect(previewTimer_, &QTimer::timeout, this, &MainWindow::PreviewCurrent);
  connect(model_, &QAbstractItemModel::modelReset, preview_, &PreviewPane::Clear);  // another listing
  connect(grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
    if (preview_->isVisibleTo(this)) previewTimer_->start();
  });
  return split_;
}

void MainWindow::PreviewCurrent() {
  previewTimer_->stop();
  if (!preview_->isVisibleTo(this) || vars_.current_archive_path.empty()) return preview_->Clear();
  const QModelIndex at = grid_->currentIndex();
  const std::optional<EntryRow> row = at.isValid() ? model_->Row(at.row()) : std::nullopt;
  // An added or replaced entry shows what Save would write: the file staged for it, named.
  if (const h4r::EntrySource* staged = row && !row->extra ? staged_.FileOf(row->object_name) : nullptr) {
    const std::string file = staged->file;
    const bool added = staged_.Of(row->object_name) == Change::kAdded;
    return preview_->ShowFile(file, *row,
                              FromGame(row->object_name) + (added ? ": added from " : ": replaced by ") +
                                  FromPath(file) + " (not saved yet)");
  }
  preview_->ShowEntry(vars_.current_archive_path, row, &vars_.current_archive_identity);
}

// The entry grid.
QWidget* MainWindow::BuildGrid(QWidget* parent) {
  model_ = new EntryModel(this);
  // Selected rows can be dragged out to a file manager: they are extracted for it.
  class EntryGrid final : public QTableView {
   public:
    EntryGrid(QWidget* parent, MainWindow* window) : QTableView(parent), window_(window) {}

   protected:
    void startDrag(Qt::DropActions) override {
      QMimeData* files = window_->DragOutSelected();
      if (!files) return;
      auto* drag = new QDrag(this);
      drag->setMimeData(files);
      drag->exec(Qt::CopyAction);
    }

   private:
    MainWindow* window_;
  };
  grid_ = new EntryGrid(parent, this);
  grid_->setDragEnabled(true);
  grid_->setDragDropMode(QAbstractItemView::DragOnly);
  grid_->setObjectName("AGrid");
  grid_->setModel(model_);
  grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->setWordWrap(false);
  grid_->verticalHeader()->hide();
  grid_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  grid_->verticalHeader()->setDefaultSectionSize(18);
  grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  grid_->horizontalHeader()->setHighlightSections(false);
  grid_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  grid_->horizontalHeader()->setSortIndicatorShown(false);
  const int widths[kEntryColumns] = {70, 100, 110, 70, 210, 178};
  for (int c = 0; c < kEntryColumns; ++c) grid_->setColumnWidth(c, widths[c]);
  columns_ = new ColumnFitter(grid_, 0, "explorer");
  grid_->setContextMenuPolicy(Qt::CustomContextMenu);
  grid_->setStyleSheet("QTableView { gridline-color: silver; }");
  // The grid's hint is kept but not shown: its hints are off.
  grid_->setWhatsThis(QString::fromUtf8("Двойной клик распакует ресурс\nА клик на заголовке отсортирует"));
  grid_->viewport()->installEventFilter(this);
  grid_->installEventFilter(this);  // Enter extracts the current row
  grid_->horizontalHeader()->viewport()->installEventFilter(this);
  return grid_;
}

// The bottom panel: game version, packed entries, progress.
QWidget* MainWindow::BuildStatusPanel(QWidget* parent) {
  auto* panel1 = new QFrame(parent);
  panel1->setObjectName("Panel1");
  panel1->setFixedHeight(22);
  panel1->setFrameShape(QFrame::StyledPanel);
  const QString version_hint = QString::fromUtf8("Версия игры");
  const QString count_hint = QString::fromUtf8("Кол-во запакованных файлов");
  QLabel* label3 = MakeLabel(panel1, "Label3", "Game version:", 4, 4);
  label3->setToolTip(version_hint);
  // Each value starts at its place, or just after its caption where the font is wider.
  gameVersion_ = MakeLabel(panel1, "Label4", "", std::max(76, label3->geometry().right() + 4), 4, 61);
  gameVersion_->setToolTip(version_hint);
  auto* bevel = new QFrame(panel1);
  bevel->setObjectName("Bevel1");
  bevel->setFrameShape(QFrame::VLine);
  bevel->setFrameShadow(QFrame::Sunken);
  bevel->setGeometry(142, 0, 2, 21);
  QLabel* label1 = MakeLabel(panel1, "Label1", "Packed entries:", 152, 4);
  label1->setToolTip(count_hint);
  entryCount_ = MakeLabel(panel1, "Label2", "", std::max(232, label1->geometry().right() + 4), 4, 180);
  entryCount_->setToolTip(count_hint);
  // Where the progress bar goes, between runs: what the last single extraction did.
  note_ = MakeLabel(panel1, "StatusNote", "", 420, 4, 346);
  note_->setTextFormat(Qt::PlainText);
  progress_ = new QProgressBar(panel1);
  progress_->setObjectName("PrBar");
  progress_->installEventFilter(this);  // a run's bar takes the note's place
  progress_->setGeometry(420, 4, 278, 13);
  progress_->setTextVisible(false);
  progress_->hide();
  // Beside the bar while a long run goes on: stops it cleanly.
  cancelRun_ = new QPushButton("Cancel", panel1);
  cancelRun_->setObjectName("CancelRun");
  cancelRun_->setGeometry(702, 1, 64, 19);
  cancelRun_->setToolTip("Stop here: the files already done stay, nothing half-written is left");
  cancelRun_->hide();
  return panel1;
}

MainWindow::~MainWindow() {
  // Plug-in windows still open go before their libraries do.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->property("vantrelPluginWindow").toBool()) delete w;
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  plugin_windows_.clear();
}

void MainWindow::AddPluginItems(const PluginScan& scan) {
  for (const PluginItem& item : scan.items) {
    auto* a = new QAction(FromGame(item.caption), pluginsMenu_);
    a->setData(FromPath(item.path));  // the item's link to its file
    // What it opens from the grid (Open in...), as GetOpens said.
    QStringList opens;
    for (const std::string& o : item.opens) opens << QString::fromStdString(o);
    a->setProperty("vantrelOpens", opens);
    a->setProperty("vantrelOpenSection", QString::fromStdString(item.open_section));
    a->setStatusTip(FromPath(item.path));
    connect(a, &QAction::triggered, this, [this, a] { MenuClick(a); });
    // Each new item goes to the top: the menu lists the reverse of the scan order.
    const auto actions = pluginsMenu_->actions();
    pluginsMenu_->insertAction(actions.isEmpty() ? nullptr : actions.first(), a);
  }
}

bool MainWindow::ListArchive(const std::string& filter) {
  entryCount_->setText("");
  BarProgress progress(progress_, this);
  IndexReport report;
  try {
    EntryList rows;
    report = ReadArchiveIndex(vars_.current_archive_path, filter, rows, progress);
    if (report.opened) model_->SetListing(std::move(rows));
  } catch (const std::bad_alloc&) {
    progress_->hide();
    model_->ClearTexts();
    vars_.current_archive_identity = {};
    dialogs_.ShowError(this, "Out of memory while listing " + FromPath(vars_.current_archive_path) +
                                 ": the archive has more entries than this computer can show.");
    return false;
  }
  if (!report.opened) {
    dialogs_.ShowError(this, FromPath(report.First(Grade::kFatal)));
    return false;
  }
  vars_.current_archive_identity = report.identity;
  ShowCount();
  columns_->Fit();
  if (!report.Ok()) {
    // The rows read are listed; the damage is shown as an error, each fault
    // read as the text it is (paths, or names in the game's code page).
    std::vector<std::string> faults;
    for (const std::string& f : report.Texts()) faults.push_back(FromMessage(f).toStdString());
    dialogs_.ShowError(this, QString::fromStdString(FirstAndMore(faults, kFaultsShown, report.not_kept())).trimmed());
  }
  return true;
}

void MainWindow::OpenArchive(const QString& path) {
  if (!SettleChanges()) return;
  staged_.Clear();
  StopWatching();
  // Another archive starts unsearched: the search of the last one would
  // hide most of its rows ("0 of 100000").
  searchBox_->clear();
  model_->ClearTexts();
  kindFilter_->setCurrentIndex(0);  // no FilterBoxChange: only the user's choice runs it
  vars_.current_archive_path = ToPathText(path);
  NoteWritable();
  const bool listed = ListArchive("");
  UpdateChangeActions();
  if (!listed) return;  // the caption stays as it was
  UpdateTitle();
  AddRecent(path);
}

void MainWindow::OpenDataClick() {
  FileDialogSpec spec;
  spec.title = "Select Heroes IV data file";
  spec.filter = "Heroes IV data files|*.h4r|All files|*.*";
  spec.filter_index = 1;
  // The folder of the last archive chosen here, else the game's data folder.
  spec.initial_dir = ui::LastFolder(kOpenDialog, FromPath(vars_.game_data_folder));
  const auto choice = dialogs_.OpenFile(this, spec);
  if (!choice) return;
  ui::KeepFolder(kOpenDialog, choice);
  OpenArchive(choice->file());
}

void MainWindow::RereadClick() {
  if (vars_.current_archive_path.empty()) return;
  model_->ClearTexts();
  NoteWritable();
  if (ListArchive(KindFilterType())) ShowAddedRows();
  UpdateChangeActions();
}

void MainWindow::FilterBoxChange(int index) {
  if (vars_.current_archive_path.empty()) {
    kindFilter_->setCurrentIndex(0);
    return;
  }
  model_->ClearTexts();
  const int i = index < 0 || index >= kKindFilterItems ? 0 : index;
  if (ListArchive(std::string(kKindFilter[size_t(i)].object_type))) ShowAddedRows();
}

void MainWindow::EnableExtraction(QAction* current, QAction* all) {
  // Available when the first listed row has an unpacked size (column 2 of row 1).
  const bool on = model_->ShownCount() > 0;
  current->setEnabled(on);
  all->setEnabled(on);
  const bool selected = on && grid_->selectionModel()->hasSelection();
  extractSelectedAction_->setEnabled(selected);
  popupExtractSelected_->setEnabled(selected);
  verifyAction_->setEnabled(!vars_.current_archive_path.empty());
}

void MainWindow::Edit1Click() { EnableExtraction(extractCurrentAction_, extractAllAction_); }

void MainWindow::ShowCount() {
  const QString total = QString::number(model_->Rows().size());
  entryCount_->setText(model_->Searching() ? QString::number(model_->ShownCount()) + " of " + total : total);
}

void MainWindow::SearchChange(const QString& text) {
  model_->SetSearch(ToGame(text));
  ShowCount();
}

std::vector<EntryRow> MainWindow::SelectedRows() const {
  QModelIndexList picked = grid_->selectionModel()->selectedRows();
  std::sort(picked.begin(), picked.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
  std::vector<EntryRow> rows;
  for (const QModelIndex& i : picked)
    if (const auto r = model_->Row(i.row())) rows.push_back(*r);
  return rows;
}

void MainWindow::ExtractRows(const std::vector<EntryRow>* rows) {
  const std::optional<KeptOutputs> kept = KeepEdited(rows, vars_.workspace + "extracted/");
  if (!kept) return;
  BarProgress progress(progress_, this, cancelRun_);
  try {
    const ExtractReport report = rows ? ExtractAll(vars_.current_archive_path, vars_.workspace, *rows, progress,
                                                   &vars_.current_archive_identity, 0, std::nullopt, &*kept)
                                      : ExtractAll(vars_.current_archive_path, vars_.workspace, model_->Rows(),
                                                   progress, &vars_.current_archive_identity, 0, &*kept);
    progress_->hide();
    ShowExtraction(report, vars_.workspace + "extracted");
    if (rows)
      WatchExtracted(*rows, vars_.workspace, &*kept);
    else if (model_->Rows().size() <= 4096)
      WatchExtracted(model_->Rows().ToVector(), vars_.workspace, &*kept);
    else
      WatchExtracted({}, vars_.workspace, &*kept);  // too many to watch; the files watched are the archive's again
  } catch (const std::bad_alloc&) {
    progress_->hide();
    dialogs_.ShowError(this, "Out of memory while extracting from " + FromPath(vars_.current_archive_path) +
                                 "; the files extracted before are complete.");
  }
  progress_->hide();
}

void MainWindow::ShowExtraction(const ExtractReport& report, const std::string& folder) {
  const bool done = report.attempted == 0 || report.failed.size() < size_t(report.attempted);
  std::string summary = ExtractAllMessage(report);
  if (!report.Fatal())  // how many, and where (a cancelled run says it in its own words)
    summary += "\nExtracted " + ui::CountOf(report.attempted - int64_t(report.failed.size()), "entry", "entries") +
               " to " + folder + "." + KeptText(report);
  ui::ShowResult(dialogs_, this, report, done, summary);
}

std::vector<EntryRow> MainWindow::ShownRows() const {
  std::vector<EntryRow> shown;
  for (size_t i = 0; i < model_->ShownCount(); ++i) shown.push_back(*model_->Row(int(i)));
  return shown;
}

QMimeData* MainWindow::DragOutSelected() {
  std::vector<EntryRow> rows = SelectedRows();
  std::erase_if(rows, [](const EntryRow& r) { return !r.Extractable(); });
  if (rows.empty()) return nullptr;
  drag_folder_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/vantrel-drag-XXXXXX");
  if (!drag_folder_->isValid() || !QDir(drag_folder_->path()).mkdir("extracted")) {
    dialogs_.ShowError(this, "Cannot create a folder for the dragged files in " + QDir::tempPath() + ": " +
                                 drag_folder_->errorString());
    return nullptr;
  }
  const std::string folder = ToPathText(drag_folder_->path()) + "/";
  const CodePage page = WorkspaceCodePage(vars_.workspace);
  BarProgress progress(progress_, this, cancelRun_);
  ExtractReport report;
  try {
    report = ExtractAll(vars_.current_archive_path, folder, rows, progress, &vars_.current_archive_identity, 0, page);
  } catch (const std::bad_alloc&) {
    report.Stop("Out of memory while extracting from " + vars_.current_archive_path);
  }
  progress_->hide();
  // The files made, by the names Extract selected gives them.
  QList<QUrl> urls;
  for (const EntryRow& r : rows) {
    const QString file = FromPath(folder + ExtractedFileOf(r, page));
    if (QFileInfo(file).isFile() && !urls.contains(QUrl::fromLocalFile(file))) urls << QUrl::fromLocalFile(file);
  }
  if (urls.isEmpty() || report.Fatal()) {
    ui::ShowResult(dialogs_, this, report, false, ExtractAllMessage(report));
    return nullptr;
  }
  auto* mime = new QMimeData;
  mime->setUrls(urls);
  return mime;
}

void MainWindow::MainExtrSelClick() {
  const std::vector<EntryRow> rows = SelectedRows();
  if (rows.empty()) return;
  if (!dialogs_.Confirm(this, "Extract " + QString::number(rows.size()) + " selected files ?")) return;
  ExtractRows(&rows);
}

void MainWindow::MainVerifyClick() {
  if (vars_.current_archive_path.empty()) return;
  BarProgress progress(progress_, this, cancelRun_);
  try {
    const VerifyReport report = VerifyArchive(vars_.current_archive_path, progress);
    progress_->hide();
    std::vector<std::string> lines;
    for (const BadEntry& b : report.bad) lines.push_back(b.object_name + ": " + b.reason);
    ui::ShowResult(dialogs_, this, report, !report.Fatal(),
                   VerifySummary(vars_.current_archive_path, report) + FirstAndMore(lines, kFailuresShown));
  } catch (const std::bad_alloc&) {
    progress_->hide();
    dialogs_.ShowError(this, "Out of memory while verifying " + FromPath(vars_.current_archive_path));
  }
}

void MainWindow::AGridMouseDown(Qt::MouseButton button, int row, int col) {
  EnableExtraction(popupExtractCurrent_, popupExtractAll_);
  if (button != Qt::RightButton) return;
  // The row under the pointer becomes current before the pop-up opens. On a
  // selected row the selection stays (Extract selected takes every row of
  // it); on another row that row alone is selected, as a left click would.
  if (row >= 1) {
    QItemSelectionModel* selection = grid_->selectionModel();
    const auto how = selection->isRowSelected(row - 1, {})
                         ? QItemSelectionModel::NoUpdate
                         : QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
    selection->setCurrentIndex(model_->index(row - 1, std::max(col, 0)), how);
  }
  AGridClickCell(row, col);
}

void MainWindow::AGridClickCell(int row, int col) {
  if (row == 0) {
    // A header click: this column becomes the sort column and the direction
    // flips, whatever column was clicked before.
    sort_column_ = col;
    sort_descending_ = !sort_descending_;
    grid_->horizontalHeader()->setSortIndicatorShown(true);
    grid_->horizontalHeader()->setSortIndicator(col, sort_descending_ ? Qt::DescendingOrder : Qt::AscendingOrder);
    // The current row and its selection follow their entry through the sort.
    model_->Sort(sort_column_, sort_descending_);
    return;
  }
  if (const auto r = model_->Row(row - 1)) vars_.current = *r;
}

void MainWindow::OpenInPlugin(int data_row) {
  const std::optional<EntryRow> row = model_->Row(data_row);
  if (!row || !row->Extractable()) return;
  const h4r::Content content = h4r::KindOf(row->object_type).content;
  if (content != h4r::Content::kTable && content != h4r::Content::kCreatureFrames &&
      content != h4r::Content::kLayerFrames)
    return;
  // The plug-in that says it opens this content (GetOpens); the first in the menu.
  const std::string_view word = h4r::ContentName(content);
  QAction* plugin = nullptr;
  for (QAction* a : pluginsMenu_->actions())
    if (!plugin &&
        a->property("vantrelOpens").toStringList().contains(QString::fromUtf8(word.data(), qsizetype(word.size()))))
      plugin = a;
  if (!plugin) {
    dialogs_.ShowError(this,
                       QString("No plug-in in the Plugins menu opens ") +
                           (content == h4r::Content::kTable ? "tables." : "creature animations or layered bitmaps."));
    return;
  }
  const std::string file = vars_.workspace + ExtractedFileOf(*row, WorkspaceCodePage(vars_.workspace));
  KeptOutputs kept{file};  // not extracted again (No): the file stays as the watch knew it
  if (!QFileInfo::exists(FromPath(file)) ||
      dialogs_.Confirm(this, "Extract file  " + FromGame(row->object_name) + "  ?")) {
    const std::vector<EntryRow> entry{*row};
    const std::optional<KeptOutputs> edited = KeepEdited(&entry, vars_.workspace + "extracted/");
    if (!edited) return;  // called off: the plug-in is not started either
    kept = *edited;
    const ExtractReport report =
        ExtractRow(vars_.current_archive_path, vars_.workspace, *row, &vars_.current_archive_identity, &kept);
    if (report.kept.empty() && !report.Ok())
      return dialogs_.ShowError(this, FromMessage(report.messages().front().text));
  }
  WatchExtracted({*row}, vars_.workspace, &kept);
  ui::AskPluginToOpen(vars_.workspace, plugin->property("vantrelOpenSection").toString().toUtf8().constData(),
                      FromPath(file));
  MenuClick(plugin);
}

void MainWindow::AGridDblClickCell(int row, int) {
  if (row >= 1 && (QApplication::keyboardModifiers() & Qt::ControlModifier)) return OpenInPlugin(row - 1);
  if (row >= 1) ExtractAtRow(row - 1);
}

void MainWindow::MainExtrCurClick() {
  ExtractAtRow(grid_->currentIndex().isValid() ? grid_->currentIndex().row() : -1);
}

void MainWindow::ExtractAtRow(int data_row) {
  const std::optional<EntryRow> row = model_->Row(data_row);
  if (!row || !row->Extractable()) return;  // header, empty or extra-object row
  if (!dialogs_.Confirm(this, "Extract file  " + FromGame(row->object_name) + "  ?")) return;
  const std::vector<EntryRow> entry{*row};
  const std::optional<KeptOutputs> kept = KeepEdited(&entry, vars_.workspace + "extracted/");
  if (!kept) return;
  try {
    // One row: nothing done is an error, whatever the grade.
    const ExtractReport report =
        ExtractRow(vars_.current_archive_path, vars_.workspace, entry[0], &vars_.current_archive_identity, &*kept);
    const QString file = FromPath(vars_.workspace + ExtractedFileOf(entry[0], WorkspaceCodePage(vars_.workspace)));
    if (!report.kept.empty())
      ShowNote("Kept your changed " + QDir::toNativeSeparators(file));
    else if (!report.Ok())
      dialogs_.ShowError(this, FromMessage(report.messages().front().text));
    else
      ShowNote("Extracted to " + QDir::toNativeSeparators(file));
    WatchExtracted(entry, vars_.workspace, &*kept);
  } catch (const std::bad_alloc&) {
    dialogs_.ShowError(this, "Out of memory while extracting from " + FromPath(vars_.current_archive_path));
  }
}

void MainWindow::ShowNote(const QString& text) {
  note_->setToolTip(text);
  note_->setText(note_->fontMetrics().elidedText(text, Qt::ElideMiddle, note_->width()));
  note_->show();
}

void MainWindow::MainExtrAllClick() {
  // While searching, "all" is every row the search shows.
  const bool searching = model_->Searching();
  const std::vector<EntryRow> shown = searching ? ShownRows() : std::vector<EntryRow>{};
  int64_t count = 0;
  if (searching)
    count = std::count_if(shown.begin(), shown.end(), [](const EntryRow& r) { return r.Extractable(); });
  else
    for (size_t i = 0; i < model_->Rows().size(); ++i) count += model_->Rows().Extractable(i) ? 1 : 0;
  if (!dialogs_.Confirm(this, "Extract all files ?\n\n" + QString::fromStdString(CountOf(count, "entry", "entries")) +
                                  " into " + QDir::toNativeSeparators(FromPath(vars_.workspace + "extracted")) + "."))
    return;
  ExtractRows(searching ? &shown : nullptr);
}

void MainWindow::ExtractTo(bool selected) {
  if (vars_.current_archive_path.empty()) return;
  const std::vector<EntryRow> rows = selected ? SelectedRows() : ShownRows();
  if (rows.empty()) return;
  // The folder chosen the last time for this archive.
  const QString archive = QFileInfo(FromPath(vars_.current_archive_path)).absoluteFilePath();
  const QString key =
      "explorer/extractTo/" + QCryptographicHash::hash(archive.toUtf8(), QCryptographicHash::Sha1).toHex();
  const QString kept = QSettings().value(key).toString();
  const auto folder =
      dialogs_.ChooseFolder(this, "Extract to", QFileInfo(kept).isDir() ? kept : QFileInfo(archive).absolutePath());
  if (!folder) return;
  QSettings().setValue(key, *folder);
  const std::string root = ToPathText(*folder) + "/";
  const std::optional<KeptOutputs> keep = KeepEdited(&rows, root);
  if (!keep) return;
  BarProgress progress(progress_, this, cancelRun_);
  try {
    const ExtractReport report = ExtractAllInto(vars_.current_archive_path, root, WorkspaceCodePage(vars_.workspace),
                                                rows, progress, &vars_.current_archive_identity, 0, &*keep);
    progress_->hide();
    ShowExtraction(report, root);
    WatchExtracted(rows, root, &*keep);
  } catch (const std::bad_alloc&) {
    progress_->hide();
    dialogs_.ShowError(this, "Out of memory while extracting from " + FromPath(vars_.current_archive_path));
  }
}

void MainWindow::ExportChangesClick() {
  if (vars_.current_archive_path.empty()) return;
  if (Unsaved()) return ExportStaged();  // against the archive open: the changes waiting
  FileDialogSpec original;
  original.title = "Original archive (the one the changes are made against)";
  original.filter = "Heroes IV data files|*.h4r|All files|*.*";
  original.initial_dir = ui::LastFolder("explorer/original", FromPath(vars_.game_data_folder));
  const auto from = dialogs_.OpenFile(this, original);
  if (!from) return;
  ui::KeepFolder("explorer/original", from);
  const std::optional<std::string> to = ChooseModFile();
  if (!to) return;
  const std::string original_path = ToPathText(from->file()), mod_path = *to;
  const DiffReport diff = DiffArchives(original_path, vars_.current_archive_path);
  if (diff.Fatal()) return ui::ShowResult(dialogs_, this, diff, false, diff.First(Grade::kFatal));
  const auto changed =
      std::count_if(diff.changes.begin(), diff.changes.end(), [](const EntryChange& c) { return c.kind != 'D'; });
  if (changed == 0)
    return dialogs_.Message(this, QApplication::applicationName(),
                            "No entry is added or changed against " + FromPath(original_path) + "; nothing exported.");
  const ExportReport exported = ExportChanges(vars_.current_archive_path, diff, mod_path);
  std::string summary = exported.Fatal()
                            ? exported.First(Grade::kFatal)
                            : ui::CountOf(exported.exported, "entry", "entries") + " added or changed against " +
                                  original_path + " exported to " + mod_path + ".";
  if (!exported.damaged.empty()) {
    summary += "\n" + ui::CountOf(int64_t(exported.damaged.size()), "of them is", "of them are") + " damaged, as in " +
               vars_.current_archive_path + ":";
    for (const BadEntry& bad : exported.damaged) summary += "\n" + bad.object_name + ": " + bad.reason;
  }
  ui::ShowResult(dialogs_, this, exported, !exported.Fatal(), summary);
}

void MainWindow::About1Click() {
  AboutBox about(this);
  about.exec();
}

void MainWindow::MenuClick(QAction* item) {
  const std::string file = ToPathText(item->data().toString());
  // Beside this window when the plug-in can (Replace entry and Save stay at
  // hand while it is open); else modally, as every plug-in can.
  auto slot = std::make_unique<PluginWindowSlot>(PluginWindowSlot{this, next_plugin_window_});
  PluginWindow window = OpenPluginWindow(vars_.workspace, file, &MainWindow::PluginWindowClosed, slot.get());
  if (window.opened) {
    plugin_windows_[next_plugin_window_++] = {std::move(window.library), std::move(slot)};
    return;
  }
  if (window.supported || window.Fatal()) {
    if (window.Fatal()) ui::ShowResult(dialogs_, this, window, false, window.First(Grade::kFatal));
    return;  // the plug-in said why its window did not open
  }
  const Result run = RunPlugin(vars_.workspace, file, [] {
    // Nothing of the plug-in may outlive its library.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  });
  if (!run.Succeeded()) ui::ShowResult(dialogs_, this, run, false, run.First(Grade::kFatal));
}

void MainWindow::PluginWindowClosed(void* slot) {
  // Called from the plug-in's code: its library is let go later, from the event loop.
  const auto* s = static_cast<PluginWindowSlot*>(slot);
  QMetaObject::invokeMethod(
      s->host,
      [host = s->host, id = s->id] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // nothing of it may outlive its library
        host->plugin_windows_.erase(id);
      },
      Qt::QueuedConnection);
}

bool MainWindow::ClosePluginWindows() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->property("vantrelPluginWindow").toBool() && w->isVisible() && !w->close()) return false;
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return true;
}

namespace {
// The first local .h4r file among dropped URLs, or "".
QString DroppedArchive(const QMimeData* data) {
  if (!data->hasUrls()) return {};
  for (const QUrl& url : data->urls())
    if (url.isLocalFile() && url.toLocalFile().endsWith(".h4r", Qt::CaseInsensitive)) return url.toLocalFile();
  return {};
}

// Local files dropped that are not an archive: added to the open one.
QStringList DroppedFiles(const QMimeData* data) {
  QStringList files;
  if (data->hasUrls())
    for (const QUrl& url : data->urls())
      if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isFile()) files << url.toLocalFile();
  return files;
}
}  // namespace

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  const bool can_add = !vars_.current_archive_path.empty() && read_only_.isEmpty();
  if (!DroppedArchive(event->mimeData()).isEmpty() || (can_add && !DroppedFiles(event->mimeData()).isEmpty()))
    event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
  const QString archive = DroppedArchive(event->mimeData());
  if (archive.isEmpty()) {
    const QStringList files = DroppedFiles(event->mimeData());
    if (files.isEmpty() || vars_.current_archive_path.empty() || !read_only_.isEmpty()) return;
    event->acceptProposedAction();
    AddFiles(files);
    return;
  }
  event->acceptProposedAction();
  OpenArchive(archive);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == progress_ && event->type() == QEvent::Show) note_->hide();
  if (watched == grid_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && grid_->currentIndex().isValid()) {
      const QModelIndex i = grid_->currentIndex();
      AGridDblClickCell(i.row() + 1, i.column());
      return true;
    }
  }
  if (event->type() == QEvent::MouseButtonPress) {
    auto* me = static_cast<QMouseEvent*>(event);
    const QPoint p = me->position().toPoint();
    if (watched == grid_->viewport()) {
      const QModelIndex i = grid_->indexAt(p);
      AGridMouseDown(me->button(), i.isValid() ? i.row() + 1 : -1, i.column());
      if (me->button() == Qt::LeftButton && i.isValid()) AGridClickCell(i.row() + 1, i.column());
    } else if (watched == grid_->horizontalHeader()->viewport() && me->button() == Qt::RightButton) {
      // A right click on a header cell sorts like a left click, then the pop-up opens.
      EnableExtraction(popupExtractCurrent_, popupExtractAll_);
      const int col = grid_->horizontalHeader()->logicalIndexAt(p);
      if (col >= 0) AGridClickCell(0, col);
      rowMenu_->popup(grid_->horizontalHeader()->viewport()->mapToGlobal(p));
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

AboutBox::AboutBox(QWidget* parent) : QDialog(parent) {
  setObjectName("AboutForm");
  setWindowTitle("About");
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
  setFixedSize(252, 132);
  auto* title = new QLabel("Vantrel", this);
  title->setObjectName("Label1");
  QFont f("MS Sans Serif");
  f.setPixelSize(13);
  f.setBold(true);
  title->setFont(f);
  title->adjustSize();
  title->move((252 - title->width()) / 2, 24);
  auto* version = new QLabel("Version " VANTREL_VERSION " beta", this);
  version->setObjectName("Label2");
  version->adjustSize();
  version->move((252 - version->width()) / 2, 48);
  auto* licence = new QLabel("Free software: GPL-3.0-or-later", this);
  licence->setObjectName("LicenseLabel");
  licence->setToolTip("GNU General Public License, version 3 or any later version");
  licence->adjustSize();
  licence->move((252 - licence->width()) / 2, 68);
  auto* ok = new QPushButton("Ok", this);
  ok->setObjectName("Button1");
  ok->setGeometry(88, 92, 75, 25);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::reject);  // the cancel button: Esc closes too
}

}  // namespace vantrel::ui
