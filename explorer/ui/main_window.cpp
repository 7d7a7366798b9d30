// SPDX-License-Identifier: GPL-3.0-or-later
// The explorer's main window: its panels, opening and listing archives, the
// search and the kind filter, the grid's clicks, plug-ins and drops.
#include "main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "about_box.h"
#include "codepage.h"
#include "dialogs.h"
#include "entry_model.h"
#include "entry_view.h"
#include "explorer/core/extract.h"
#include "explorer/core/listing.h"
#include "explorer/core/preview.h"
#include "explorer/core/workspace.h"
#include "explorer_actions.h"
#include "extracted_watch.h"
#include "language.h"
#include "platform/library.h"
#include "preview_pane.h"
#include "status_panel.h"
#include "text.h"
#include "texts.h"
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

  model_ = new EntryModel(this);
  actions_ = std::make_unique<ExplorerActions>(this);
  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(BuildFilterPanel(central));
  watch_ = new ExtractedWatch(central, vars_, [this] { return changes_->ReadOnly().isEmpty(); });
  layout->addWidget(watch_);
  layout->addWidget(BuildWorkArea(central), 1);
  status_ = new StatusPanel(central, dialogs_);
  layout->addWidget(status_);
  setCentralWidget(central);
  changes_ = new ChangeController(vars_, dialogs_, this, model_, status_, *this);
  WireActions();
  UpdateActions();
  // The classic size at first; the window may grow (the grid takes the
  // space), and comes back at the size and place it was closed with.
  central->setMinimumSize(772, 506);
  setMinimumSize(772, 506 + menuBar()->sizeHint().height());
  // The grid at its classic width, the preview pane (when shown) beside it.
  resize(minimumSize() + QSize(preview_->isVisibleTo(this) ? kPreviewWidth : 0, 0));
  const QByteArray geometry = QSettings().value(kGeometryKey).toByteArray();

  // FormCreate: the workspace, then the plug-ins.
  SetUpWorkspace(vars_, current_dir, registry);
  setWindowTitle(FromGame(vars_.window_title));
  status_->SetGameVersion(vars_.game_version == "Unknown" ? ExplorerText::tr("Unknown") : FromGame(vars_.game_version));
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

void MainWindow::WireActions() {
  const ExplorerActions& a = *actions_;
  const auto on = [this](QAction* action, auto handler) { connect(action, &QAction::triggered, this, handler); };
  on(a.open, &MainWindow::OpenDataClick);
  on(a.reread, &MainWindow::RereadClick);
  on(a.save, [this] { changes_->Save(); });
  on(a.saveAs, [this] { changes_->SaveAsClick(); });
  on(a.exportChanges, &MainWindow::ExportChangesClick);
  on(a.exit, &QWidget::close);
  connect(a.recent, &QMenu::aboutToShow, this, &MainWindow::ShowRecentMenu);
  for (QAction* x : {a.extractCurrent, a.popupExtractCurrent}) on(x, &MainWindow::MainExtrCurClick);
  for (QAction* x : {a.extractSelected, a.popupExtractSelected}) on(x, &MainWindow::MainExtrSelClick);
  for (QAction* x : {a.extractAll, a.popupExtractAll}) on(x, &MainWindow::MainExtrAllClick);
  on(a.extractSelectedTo, [this] { ExtractTo(true); });
  on(a.extractAllTo, [this] { ExtractTo(false); });
  on(a.addFiles, [this] { changes_->AddFilesClick(); });
  for (QAction* x : {a.replace, a.popupReplace}) on(x, [this] { changes_->ReplaceEntryClick(CurrentRow()); });
  for (QAction* x : {a.remove, a.popupRemove}) on(x, &MainWindow::DeleteSelectedClick);
  grid_->addAction(a.remove);  // Delete, where the grid has the keyboard
  on(a.verify, &MainWindow::MainVerifyClick);
  for (QAction* x : {a.openWith, a.popupOpenWith}) on(x, &MainWindow::OpenWithClick);
  for (QAction* x : {a.properties, a.popupProperties}) on(x, &MainWindow::PropertiesClick);
  grid_->addAction(a.properties);  // Alt+Enter where the grid has the keyboard
  BuildColumnsMenu();
  on(a.about, &MainWindow::About1Click);
  WireLanguageMenu(this, dialogs_, a.languageSystem, a.languageEnglish, a.languageRussian);
  on(a.find, [this] {
    searchBox_->setFocus(Qt::ShortcutFocusReason);
    searchBox_->selectAll();
  });
  for (QAction* x : {a.openInViewer, a.openInTables})
    on(x, [this] {
      if (CurrentRow() >= 0) OpenInPlugin(CurrentRow());
    });
  connect(a.action, &QMenu::aboutToShow, this, &MainWindow::Edit1Click);
  // The pop-up offers Open in... for the entries each opens.
  connect(a.row, &QMenu::aboutToShow, this, [this] {
    const std::optional<EntryRow> row = model_->Row(CurrentRow());
    const PreviewKind kind = row && row->Extractable() ? PreviewKindOf(*row) : PreviewKind::kExtra;
    actions_->openInViewer->setVisible(kind == PreviewKind::kFrames);
    actions_->openInTables->setVisible(kind == PreviewKind::kTable);
  });

  // The panels.
  connect(searchBox_, &QLineEdit::textChanged, this, &MainWindow::SearchChange);
  connect(kindFilter_, &QComboBox::activated, this, &MainWindow::FilterBoxChange);  // the user's choices only
  connect(grid_, &QAbstractItemView::doubleClicked, this,
          [this](const QModelIndex& i) { AGridDblClickCell(i.row() + 1, i.column()); });
  connect(grid_, &EntryView::EnterPressed, this, &MainWindow::AGridDblClickCell);
  connect(grid_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int c) { AGridClickCell(0, c); });
  connect(grid_, &EntryView::Pressed, this, [this](Qt::MouseButton button, int row, int col) {
    AGridMouseDown(button, row, col);
    if (button == Qt::LeftButton && row >= 1) AGridClickCell(row, col);
  });
  connect(grid_, &EntryView::HeaderMenuRequested, this, [this](int col, const QPoint& at) {
    Edit1Click();
    if (col >= 0) AGridClickCell(0, col);
    actions_->row->popup(at);
  });
  connect(grid_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { actions_->row->popup(grid_->viewport()->mapToGlobal(p)); });
  connect(grid_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    UpdateActions();
    ShowSelection();
  });
  connect(watch_, &ExtractedWatch::TakeClicked, this, &MainWindow::TakeChangedFiles);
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
  actions_->recent->clear();
  for (const QString& path : RecentArchives()) {
    QAction* a = actions_->recent->addAction(QDir::toNativeSeparators(path));
    connect(a, &QAction::triggered, this, [this, path] { OpenArchive(path); });
  }
  if (actions_->recent->isEmpty()) actions_->recent->addAction(ExplorerText::tr("(none)"))->setEnabled(false);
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
  for (const KindFilterItem& k : kKindFilter) kindFilter_->addItem(ExplorerText::tr(std::string(k.text).c_str()));
  kindFilter_->setCurrentIndex(0);
  kindFilter_->setToolTip(ExplorerText::tr("Фильтровать по типу ресурса"));
  // The search: by object name, among the rows the kind filter listed.
  searchBox_ = new QLineEdit(panel2);
  searchBox_->setObjectName("SearchBox");
  searchBox_->setGeometry(210, 4, 240, kindFilter_->sizeHint().height());
  searchBox_->setPlaceholderText(ExplorerText::tr("Find by name (* and ? as wildcards)"));
  searchBox_->setClearButtonEnabled(true);
  searchBox_->setToolTip(
      ExplorerText::tr("Shows the entries whose object name holds this text, in any case; * stands for any run of "
                       "characters, ? for any one"));
  return panel2;
}

// The grid and, beside it, the preview of the current row (View > Preview;
// shown or not, and the split, as they were left).
QWidget* MainWindow::BuildWorkArea(QWidget* parent) {
  split_ = new QSplitter(Qt::Horizontal, parent);
  split_->setObjectName("WorkArea");
  grid_ = new EntryView(split_, model_, [this] { return DragOutSelected(); });
  split_->addWidget(grid_);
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
  actions_->preview->setChecked(shown);
  connect(actions_->preview, &QAction::toggled, this, [this](bool on) {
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
  if (const h4r::EntrySource* staged = row && !row->extra ? changes_->Staged().FileOf(row->object_name) : nullptr) {
    const std::string file = staged->file;
    const bool added = changes_->Staged().Of(row->object_name) == Change::kAdded;
    return preview_->ShowFile(file, *row,
                              (added ? ExplorerText::tr("%1: added from %2 (not saved yet)")
                                     : ExplorerText::tr("%1: replaced by %2 (not saved yet)"))
                                  .arg(FromGame(row->object_name), FromPath(file)));
  }
  preview_->ShowEntry(vars_.current_archive_path, row, &vars_.current_archive_identity);
}

bool MainWindow::ListArchive(const std::string& filter) {
  status_->SetCount("");
  IndexReport report;
  const bool listed = status_->Run(
      ExplorerText::tr("Out of memory while listing %1: the archive has more entries than this computer can show.")
          .arg(FromPath(vars_.current_archive_path)),
      [&](ProgressSink& progress) {
        EntryList rows;
        report = ReadArchiveIndex(vars_.current_archive_path, filter, rows, progress);
        if (report.opened) model_->SetListing(std::move(rows));
      },
      false);
  if (!listed) {
    model_->ClearTexts();
    vars_.current_archive_identity = {};
    return false;
  }
  if (!report.opened) {
    dialogs_.ShowError(this, FromPath(report.First(Grade::kFatal)));
    return false;
  }
  vars_.current_archive_identity = report.identity;
  ShowCount();
  grid_->FitColumns();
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
  changes_->Clear();
  watch_->Stop();
  // Another archive starts unsearched: the search of the last one would
  // hide most of its rows ("0 of 100000").
  searchBox_->clear();
  model_->ClearTexts();
  kindFilter_->setCurrentIndex(0);  // no FilterBoxChange: only the user's choice runs it
  vars_.current_archive_path = ToPathText(path);
  changes_->NoteWritable();
  const bool listed = ListArchive("");
  UpdateActions();
  if (!listed) return;  // the caption stays as it was
  UpdateTitle();
  AddRecent(path);
}

void MainWindow::OpenDataClick() {
  FileDialogSpec spec;
  spec.title = ExplorerText::tr("Select Heroes IV data file");
  spec.filter = ExplorerText::tr("Heroes IV data files") + "|*.h4r|" + ExplorerText::tr("All files") + "|*.*";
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
  changes_->NoteWritable();
  if (ListArchive(KindFilterType())) changes_->ShowAddedRows();
  UpdateActions();
}

void MainWindow::FilterBoxChange(int index) {
  if (vars_.current_archive_path.empty()) {
    kindFilter_->setCurrentIndex(0);
    return;
  }
  model_->ClearTexts();
  const int i = index < 0 || index >= kKindFilterItems ? 0 : index;
  if (ListArchive(std::string(kKindFilter[size_t(i)].object_type))) changes_->ShowAddedRows();
}

void MainWindow::Edit1Click() { UpdateActions(); }

void MainWindow::ShowCount() {
  const QString total = QString::number(model_->Rows().size());
  status_->SetCount(model_->Searching() ? ExplorerText::tr("%1 of %2").arg(model_->ShownCount()).arg(total) : total);
}

void MainWindow::SearchChange(const QString& text) {
  model_->SetSearch(ToGame(text));
  ShowCount();
}

void MainWindow::UpdateActions() {
  ActionState state;
  state.open = !vars_.current_archive_path.empty();
  state.has_rows = model_->ShownCount() > 0;
  state.has_selection = grid_->selectionModel()->hasSelection();
  state.read_only = changes_->ReadOnly();
  state.unsaved = changes_->Unsaved();
  actions_->Enable(state);
}

void MainWindow::UpdateTitle() {
  QString title = FromGame(vars_.window_title);
  if (!vars_.current_archive_path.empty())
    title += " - " + QFileInfo(FromPath(vars_.current_archive_path)).fileName() + (Unsaved() ? " *" : "");
  setWindowTitle(title);
}

std::string MainWindow::KindFilterType() const {
  const int i = kindFilter_->currentIndex();
  return std::string(kKindFilter[size_t(i < 0 || i >= kKindFilterItems ? 0 : i)].object_type);
}

void MainWindow::Relist() {
  model_->ClearTexts();
  ListArchive(KindFilterType());
}

void MainWindow::SavedAs(const QString& path) {
  AddRecent(path);
  watch_->Stop();  // the files extracted came from the other archive
}

void MainWindow::ChangesShown() {
  model_->StagedChanged();
  ShowCount();
  UpdateTitle();
  UpdateActions();
}

int MainWindow::CurrentRow() const { return grid_->currentIndex().isValid() ? grid_->currentIndex().row() : -1; }

void MainWindow::DeleteSelectedClick() { changes_->RemoveRows(SelectedRows()); }

void MainWindow::CheckExtracted() { watch_->Check(); }

QStringList MainWindow::ChangedFiles() const { return watch_->ChangedFiles(); }

void MainWindow::TakeChangedFiles() { changes_->TakeFiles(watch_->TakeChanged()); }

bool MainWindow::event(QEvent* event) {
  if (event->type() == QEvent::WindowActivate) watch_->CheckSoon();
  return QMainWindow::event(event);
}

void MainWindow::AGridMouseDown(Qt::MouseButton button, int row, int col) {
  UpdateActions();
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
  if (row == 0) return grid_->SortBy(col);  // a header click
  if (const auto r = model_->Row(row - 1)) vars_.current = *r;
}

void MainWindow::AGridDblClickCell(int row, int) {
  if (row >= 1 && (QApplication::keyboardModifiers() & Qt::ControlModifier)) return OpenInPlugin(row - 1);
  if (row >= 1) ExtractAtRow(row - 1);
}

void MainWindow::About1Click() {
  AboutBox about(this);
  about.exec();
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
  const bool can_add = !vars_.current_archive_path.empty() && changes_->ReadOnly().isEmpty();
  if (!DroppedArchive(event->mimeData()).isEmpty() || (can_add && !DroppedFiles(event->mimeData()).isEmpty()))
    event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
  const QString archive = DroppedArchive(event->mimeData());
  if (archive.isEmpty()) {
    const QStringList files = DroppedFiles(event->mimeData());
    if (files.isEmpty() || vars_.current_archive_path.empty() || !changes_->ReadOnly().isEmpty()) return;
    event->acceptProposedAction();
    AddFiles(files);
    return;
  }
  event->acceptProposedAction();
  OpenArchive(archive);
}

}  // namespace vantrel::ui
