// SPDX-License-Identifier: GPL-3.0-or-later
// The image viewer window: browse, click a Creature or Layer file, step or
// animate its frames over a parchment background, drag the picture, save BMPs.
#include "viewer_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QVBoxLayout>
#include <climits>
#include <cmath>

#include "codepage.h"
#include "folderlists.h"
#include "frame_image.h"
#include "image/reskin.h"
#include "image/writers.h"
#include "platform/files.h"
#include "progress.h"
#include "texts.h"
#include "widgets.h"

namespace vantrel::pellum {

using namespace image;  // the decoders and the writers

using ui::FromGame;
using ui::FromMessage;
using ui::FromPath;
using ui::MakeButton;
using ui::MakeCheck;
using ui::MakeLabel;
using ui::ToPathText;

// ---- background and picture ------------------------------------------------

namespace {
// A light parchment texture drawn by code: a warm base with soft blotches and fine grain.
QImage ParchmentTile() {
  QImage tile(200, 200, QImage::Format_RGB32);
  // A constant seed, so the texture is the same at every start.
  uint32_t seed = 12345;
  auto noise = [&seed] {
    // A linear congruential step; unsigned arithmetic wraps at 32 bits by definition, and the
    // sequence relies on it.
    seed = seed * 1664525u + 1013904223u;
    // Takes the top byte, 0 to 255, and shifts it to -128 to 127.
    return int((seed >> 24) & 0xFF) - 128;
  };
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 200; ++x) {
      // Periodic blotches (the tile repeats without seams), then grain.
      const double a = 2 * M_PI * x / 200.0, b = 2 * M_PI * y / 200.0;
      // The factors of a and b are whole numbers, so each wave completes full periods over 200
      // pixels and the tile's edges meet. A fraction here would show seams. The sum stays within
      // -9 to 9.
      const double blot = 5 * std::sin(a * 2 + std::cos(b * 3)) + 4 * std::cos(b * 2 + std::sin(a * 3));
      // Integer division leaves a grain of -5 to 5.
      const int grain = noise() / 24;
      // With these bases the red channel runs from 240 - 9 - 5 = 226 to 240 + 9 + 5 = 254, so the
      // limits matter only if a base or an amplitude is raised.
      auto clamp = [](int v) { return std::max(0, std::min(255, v)); };
      tile.setPixel(
          x, y,
          qRgb(clamp(240 + int(blot) + grain), clamp(228 + int(blot) + grain), clamp(196 + int(blot * 1.3) + grain)));
    }
  }
  return tile;
}
}  // namespace

// The tile is computed once here; painting only repeats it.
TiledContainer::TiledContainer(QWidget* parent) : QWidget(parent), tile_(ParchmentTile()) { setObjectName("DIBCont"); }

void TiledContainer::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawTiledPixmap(rect(), QPixmap::fromImage(tile_));
  p.setPen(palette().color(QPalette::Mid));
  // A one-pixel outline is drawn one pixel beyond the rectangle's width and height, so the right
  // and bottom edges are pulled in to stay visible.
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}

FrameImage::FrameImage(QWidget* parent) : QWidget(parent) {
  setObjectName("DIBImg");
  setCursor(Qt::SizeAllCursor);
  setGeometry(4, 4, 185, 185);
}

// Replaces the picture and takes on the frame's size but not a new position, so a picture the user
// has dragged stays put while frames change. A null frame clears it.
void FrameImage::Show(const Frame* f, bool masked, bool transparent) {
  if (!f) {
    // paintEvent draws nothing for a null image.
    image_ = QImage();
    update();
    return;
  }
  const QImage img = ui::FrameToImage(*f, masked, transparent);
  image_ = img;
  resize(f->width, f->height);
  update();
}

void FrameImage::paintEvent(QPaintEvent*) {
  if (image_.isNull()) return;
  QPainter p(this);
  p.drawImage(0, 0, image_);
}

void FrameImage::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  dragging_ = true;
  // The distance from the widget's corner to the pointer, held through the drag. Pressed at (500,
  // 300) with the picture at (4, 4), it is (496, 296); moving the pointer to (510, 305) puts the
  // picture at (14, 9). Screen coordinates are needed because the widget itself moves under the
  // pointer.
  grab_ = e->globalPosition().toPoint() - pos();
}

void FrameImage::mouseMoveEvent(QMouseEvent* e) {
  if (dragging_) move(e->globalPosition().toPoint() - grab_);  // nothing holds it inside the container
}

void FrameImage::mouseReleaseEvent(QMouseEvent* e) {
  // Releasing another button does not end the drag.
  if (e->button() == Qt::LeftButton) dragging_ = false;
}

// ---- window ----------------------------------------------------------------

namespace {
// Progress of a decode: the Frames value as soon as N is known, the bar per frame.
class DecodeProgress final : public ProgressSink {
 public:
  DecodeProgress(QLabel* frames, QProgressBar* bar) : frames_(frames), bar_(bar) {}
  void Start(int64_t n) override {
    frames_->setText(QString::number(n));
    // The range is 0 to n and Step adds one, so n steps fill the bar.
    bar_->setRange(0, int(n));
    bar_->setValue(0);
    bar_->show();
  }
  void Step() override { bar_->setValue(bar_->value() + 1); }
  void Finish() override { bar_->hide(); }

 private:
  // Both widgets belong to the window; this object is a local of OpenFile and only borrows them
  // for one decode.
  QLabel* frames_;
  QProgressBar* bar_;
};
}  // namespace

ViewerWindow::ViewerWindow(const std::string& workspace, QWidget* parent)
    : QDialog(parent), dialogs_(ui::DialogsOr(qt_dialogs_)) {
  vars_.workspace = workspace;
  setObjectName("ImgForm");
  setWindowTitle(ui::ViewerText::tr("ImgForm"));
  setWindowFlags(Qt::Dialog | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
  setFont(ui::ClassicFont());
  resize(760, 570);

  // Made in this order, the controls keep their tab order.
  QWidget* folders = BuildFolderPanel();
  QWidget* controls = BuildControlPanel();
  QWidget* picture = BuildPictureArea();
  auto* left = new QVBoxLayout;
  left->setSpacing(0);
  left->addWidget(controls);
  left->addWidget(picture, 1);
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  outer->addLayout(left, 1);
  outer->addWidget(folders);
  // Connects widgets from all three builders, so it must come after them.
  Wire();
  if (QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
  ui::KeepGeometry(this, "viewer");  // where it was last, once it has been shown
}

// The right column: drives, folders, files.
QWidget* ViewerWindow::BuildFolderPanel() {
  auto* panel3 = new QWidget(this);
  panel3->setObjectName("Panel3");
  panel3->setFixedWidth(240);
  auto* right = new QVBoxLayout(panel3);
  right->setContentsMargins(4, 6, 4, 4);
  auto* drive = new QComboBox(panel3);
  drive->setObjectName("DriveBox");
  auto* dirs = new QListWidget(panel3);
  dirs->setObjectName("DirBox");
  dirs->setFixedHeight(201);
  fileList_ = new QListWidget(panel3);
  fileList_->setObjectName("FileBox");
  right->addWidget(drive);
  right->addWidget(dirs);
  right->addWidget(fileList_, 1);
  folders_ = new ui::FolderLists(drive, dirs, fileList_, this);

  return panel3;
}

// The top panel: values, navigation, drawing options, animation, saving.
QWidget* ViewerWindow::BuildControlPanel() {
  auto* panel1 = new QWidget(this);
  panel1->setObjectName("Panel1");
  panel1->setFixedHeight(73);
  // Each value starts at its place, or just after the wider of its column's
  // captions where the language's words are longer.
  const auto after = [](int x, std::initializer_list<QLabel*> captions) {
    // right() is the last pixel inside the caption. A caption at 4 that is 60 wide ends at 63, so
    // a value meant for 56 moves to 67.
    for (QLabel* c : captions) x = std::max(x, c->geometry().right() + 4);
    return x;
  };
  QLabel* type_caption = MakeLabel(panel1, "Label1", ui::ViewerText::tr("File type"), 4, 4);
  QLabel* frames_caption = MakeLabel(panel1, "Label7", ui::ViewerText::tr("Frames"), 4, 20);
  const int values = after(56, {type_caption, frames_caption});
  // The width shrinks by what the start moved, so the right edge stays at 156: from 67 the label
  // is 89 wide instead of 100.
  fileType_ = MakeLabel(panel1, "Label2", "", values, 4, 100 - (values - 56));
  frameCount_ = MakeLabel(panel1, "Label8", "", values, 20, 100 - (values - 56));
  QLabel* width_caption = MakeLabel(panel1, "Label12", ui::ViewerText::tr("Width"), 168, 4);
  QLabel* height_caption = MakeLabel(panel1, "Label14", ui::ViewerText::tr("Height"), 168, 20);
  QLabel* frame_caption = MakeLabel(panel1, "Label9", ui::ViewerText::tr("Frame:"), 168, 52);
  const int sizes = after(210, {width_caption, height_caption});
  // The same rule, with the right edge held at 287, short of the check boxes at 292.
  frameWidth_ = MakeLabel(panel1, "Label13", "", sizes, 4, 77 - (sizes - 210));
  frameHeight_ = MakeLabel(panel1, "Label15", "", sizes, 20, 77 - (sizes - 210));
  const int name_at = after(210, {frame_caption});
  frameName_ = MakeLabel(panel1, "Label3", "", name_at, 52, 135 - (name_at - 210));
  firstButton_ = MakeButton(panel1, "FirstBtn", "<<", 4, 48, 37);
  prevButton_ = MakeButton(panel1, "PrevBtn", "<-", 44, 48, 37);
  nextButton_ = MakeButton(panel1, "NextBtn", "->", 84, 48, 37);
  lastButton_ = MakeButton(panel1, "LastBtn", ">>", 124, 48, 37);
  // No file is open yet; UpdateNavButtons enables them once there are frames to step through.
  for (QPushButton* b : {firstButton_, prevButton_, nextButton_, lastButton_}) b->setEnabled(false);
  transparentBox_ = MakeCheck(panel1, "TransBox", ui::ViewerText::tr("Transparent"), 292, 4, 90);
  transparentBox_->setChecked(true);
  maskBox_ = MakeCheck(panel1, "AntiBox", ui::ViewerText::tr("Antialiasing"), 292, 20, 90);
  maskBox_->setChecked(true);
  shadowBox_ = MakeCheck(panel1, "ShadBox", ui::ViewerText::tr("Shadow"), 292, 36, 80);
  shadowBox_->setEnabled(false);
  animateBox_ = MakeCheck(panel1, "AnimBox", ui::ViewerText::tr("Animated"), 384, 4, 80);
  animateBox_->setEnabled(false);
  speedBox_ = new QSpinBox(panel1);
  speedBox_->setObjectName("AnimSpeed");
  speedBox_->setGeometry(384, 20, 44, 22);
  speedBox_->setRange(INT_MIN, INT_MAX);  // no limits
  speedBox_->setSingleStep(5);
  speedBox_->setValue(100);
  saveBmpButton_ = MakeButton(panel1, "SaveBtn", ui::ViewerText::tr("Save as bmp"), 428, 48, 77);
  savePngButton_ = MakeButton(panel1, "SavePngBtn", ui::ViewerText::tr("Save as png"), 348, 48, 77);
  saveGifButton_ = MakeButton(panel1, "SaveGifBtn", ui::ViewerText::tr("Save as gif"), 430, 20, 75, 22);
  panel1->setMinimumWidth(ui::FitTexts(panel1));  // longer captions in another language
  return panel1;
}

// The picture area and the status strip with the progress bar.
QWidget* ViewerWindow::BuildPictureArea() {
  auto* panel4 = new QWidget(this);
  panel4->setObjectName("Panel4");
  auto* area = new QVBoxLayout(panel4);
  area->setContentsMargins(1, 1, 1, 0);
  area->setSpacing(0);
  picture_ = new TiledContainer(panel4);
  // A child of the container but in no layout, so it can be dragged freely and is clipped at the
  // container's edge.
  frameImage_ = new FrameImage(picture_);
  progressPanel_ = new QWidget(panel4);
  progressPanel_->setObjectName("Panel7");
  progressPanel_->setFixedHeight(22);
  progress_ = new QProgressBar(progressPanel_);
  progress_->setObjectName("PB");
  // The width is a starting value; resizeEvent fits the bar to its panel.
  progress_->setGeometry(4, 4, 501, 13);
  progress_->setTextVisible(false);
  progress_->hide();
  area->addWidget(picture_, 1);
  area->addWidget(progressPanel_);
  return panel4;
}

void ViewerWindow::Wire() {
  // The picture's pop-up menu: the frame shown, saved as PNG or copied.
  auto* menu = new QMenu(this);
  menu->setObjectName("FrameMenu");
  QAction* save_png = ui::MakeAction(this, "SaveFramePng", ui::ViewerText::tr("Save frame as png..."));
  QAction* copy = ui::MakeAction(this, "CopyFrame", ui::ViewerText::tr("Copy frame"));
  menu->addAction(save_png);
  menu->addAction(copy);
  connect(save_png, &QAction::triggered, this, &ViewerWindow::SaveFramePng);
  connect(copy, &QAction::triggered, this, &ViewerWindow::CopyFrame);
  menu->addSeparator();
  QAction* import = ui::MakeAction(this, "ImportFrames", ui::ViewerText::tr("Import frames..."));
  QAction* save_reskinned = ui::MakeAction(this, "SaveReskinned", ui::ViewerText::tr("Save re-skinned file..."));
  menu->addAction(import);
  menu->addAction(save_reskinned);
  connect(import, &QAction::triggered, this, &ViewerWindow::ImportFramesClick);
  connect(save_reskinned, &QAction::triggered, this, &ViewerWindow::SaveReskinnedClick);
  // The state is worked out as the menu opens, since the open file and its frames change between
  // one opening and the next.
  connect(menu, &QMenu::aboutToShow, this, [this, import, save_reskinned] {
    const ImageKind kind = ImageKindOf(vars_.file_path);
    import->setEnabled(!frames_.empty() && (kind == ImageKind::Creature || kind == ImageKind::Layer));
    save_reskinned->setEnabled(Reskinned());
  });
  // Both widgets need the menu, as the picture may cover only part of the container. The point
  // arrives in the coordinates of the widget clicked, hence the mapping through w.
  for (QWidget* w : {static_cast<QWidget*>(picture_), static_cast<QWidget*>(frameImage_)}) {
    w->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(w, &QWidget::customContextMenuRequested, this,
            [menu, w](const QPoint& p) { menu->popup(w->mapToGlobal(p)); });
  }
  // Matches the 100 set in speedBox_, whose change came before its signal was connected and so
  // never reached the player.
  player_.SetDelay(100);
  connect(&player_, &ui::FramePlayer::Tick, this, &ViewerWindow::DIBTimerTimer);
  connect(fileList_, &QListWidget::currentRowChanged, this, [this](int row) {
    // Row -1 means the list has no current row, for example when it is emptied.
    if (row >= 0) FileBoxClick();
  });
  // A click on the file already selected opens it again (it may have been
  // extracted anew); a click that selects another file opened it above.
  fileList_->viewport()->installEventFilter(this);
  connect(fileList_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    // With row 2 current, a click on row 2 finds 2 recorded and opens the file here. A click on
    // row 5 also finds 2 recorded, but currentRowChanged has already opened row 5, so it is not
    // opened twice.
    if (fileList_->row(item) == row_before_press_) FileBoxClick();
  });
  connect(firstButton_, &QPushButton::clicked, this, &ViewerWindow::FirstBtnClick);
  connect(prevButton_, &QPushButton::clicked, this, &ViewerWindow::PrevBtnClick);
  connect(nextButton_, &QPushButton::clicked, this, &ViewerWindow::NextBtnClick);
  connect(lastButton_, &QPushButton::clicked, this, &ViewerWindow::LastBtnClick);
  // The check boxes use clicked, which setChecked does not emit. Code that changes a box must
  // therefore call the handler itself, as UpdateAnimBox and OpenFile do.
  connect(transparentBox_, &QCheckBox::clicked, this, &ViewerWindow::TransBoxClick);
  connect(maskBox_, &QCheckBox::clicked, this, &ViewerWindow::AntiBoxClick);
  connect(animateBox_, &QCheckBox::clicked, this, &ViewerWindow::AnimBoxClick);
  connect(speedBox_, &QSpinBox::valueChanged, this, &ViewerWindow::AnimSpeedChange);
  connect(saveBmpButton_, &QPushButton::clicked, this, &ViewerWindow::SaveBtnClick);
  connect(savePngButton_, &QPushButton::clicked, this, &ViewerWindow::SavePngBtnClick);
  connect(saveGifButton_, &QPushButton::clicked, this, &ViewerWindow::SaveGifBtnClick);
}

void ViewerWindow::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // Show events can come again; only the first one sets the folder and takes the open request, so
  // the user's place is kept later.
  if (!shown_once_) {
    shown_once_ = true;
    FormShow();
  }
}

void ViewerWindow::resizeEvent(QResizeEvent* e) {
  QDialog::resizeEvent(e);
  // Leaves 4 pixels on each side: a panel 520 wide gives a bar of 512. The lower limit keeps a
  // very narrow panel from giving a negative width.
  progress_->setFixedWidth(std::max(0, progressPanel_->width() - 8));  // FormResize
}

bool ViewerWindow::eventFilter(QObject* watched, QEvent* event) {
  // The filter sees the press before the list does, so this is still the row that was current
  // before the click.
  if (watched == fileList_->viewport() && event->type() == QEvent::MouseButtonPress)
    row_before_press_ = fileList_->currentRow();
  return QDialog::eventFilter(watched, event);
}

void ViewerWindow::keyPressEvent(QKeyEvent* e) {
  // No cancel button: Esc closes nothing.
  if (e->key() == Qt::Key_Escape) {
    // Accepting the key and returning keeps it from QDialog, which would reject the dialog on Esc.
    e->accept();
    return;
  }
  QDialog::keyPressEvent(e);
}

void ViewerWindow::FormShow() {
  SetFolder(FromPath(vars_.workspace));
  // Open in Image converter: the explorer named a file; the browser goes to its folder.
  const QString asked = ui::TakeOpenRequest(vars_.workspace, "ImageConverter");
  if (asked.isEmpty()) return;
  // absolutePath() ends without a slash, and FileBoxClick joins the folder and the file name
  // directly.
  SetFolder(QFileInfo(asked).absolutePath() + "/");
  OpenFile(asked);
}

void ViewerWindow::SetFolder(const QString& folder) { folders_->SetFolder(folder); }

// The upper limit for navigation, animation and clamping. If 10 frames were announced and 4
// decoded, it is 4.
int ViewerWindow::Count() const {
  // After a failed decode the list may hold fewer frames than N: never step past them.
  return std::min<int>(count_, int(frames_.size()));
}

void ViewerWindow::FileBoxClick() {
  QListWidgetItem* item = fileList_->currentItem();
  if (!item) return;
  OpenFile(folders_->Folder() + item->text());
}

// Decodes the file and replaces the frames on screen. A failed decode still replaces them, with
// those that could be read.
void ViewerWindow::OpenFile(const QString& path) {
  vars_.file_path = ToPathText(path);
  const ImageKind kind = ImageKindOf(vars_.file_path);
  ShowFileType(ui::ViewerText::tr(FileTypeText(kind)));
  if (kind != ImageKind::Layer && kind != ImageKind::Creature) return;  // the previous file stays on screen
  // The re-skinned bytes belong to the file before; kept, they could be saved under the new file's
  // name.
  reskinned_.clear();

  DecodeProgress progress(frameCount_, progress_);
  // state_ is a member and goes in as the previous file left it, so a decode does not start from a
  // blank state here.
  DecodeResult r = kind == ImageKind::Layer ? LoadLayerFrames(vars_.file_path, state_, progress)
                                            : LoadCreatureFrames(vars_.file_path, state_, progress);
  // Count() takes the smaller of count_ and the list's size, so both must be set before the calls
  // below that use it.
  frames_ = std::move(r.frames);
  count_ = r.count;
  if (r.Succeeded()) {
    progress.Finish();
    frameCount_->setText(QString::number(count_));
    // Frame numbers count from 1; 0 means there is no frame.
    current_ = frames_.empty() ? 0 : 1;
    // Stops a running animation before the new file's first frame is shown.
    UpdateAnimBox();
    ShowCurrentFrame();
  } else {
    dialogs_.Message(this, QApplication::applicationName(), ui::ViewerText::tr("Bad data in file"));
    // The frames before the fault stay; the frame shown must be one of them.
    current_ = frames_.empty() ? 0 : std::clamp(current_, 1, Count());
    ShowCurrentFrame();
  }
  // Each file decoded starts without the mask. setChecked emits no clicked, so the redraw is asked
  // for by hand.
  if (maskBox_->isChecked()) {
    maskBox_->setChecked(false);
    AntiBoxClick();
  }
  UpdateNavButtons();
  // A creature stays where the user dragged the last picture.
  if (kind == ImageKind::Layer) frameImage_->move(4 + 1, 4 + 1);  // back to the corner of the container
}

void ViewerWindow::SaveFramePng() {
  // current_ counts from 1 and is 0 without frames, so this check must stand before the index
  // current_ - 1.
  if (current_ < 1 || current_ > int(frames_.size())) return;
  const Frame& f = frames_[size_t(current_ - 1)];
  ui::FileDialogSpec spec;
  spec.initial_dir = ui::LastFolder("viewer/save", folders_->Folder());  // else where the browser is
  spec.filter = ui::ViewerText::tr("Png files") + "|*.png";
  spec.default_ext = "png";
  spec.file_name = FromGame(f.name) + ".png";
  spec.title = ui::ViewerText::tr("Save frame as Png");
  const auto choice = dialogs_.SaveFile(this, spec);
  if (!choice) return;
  ui::KeepFolder("viewer/save", choice);
  const std::string path = ToPathText(choice->file());
  const Result written = WritePng(path, f);
  ui::ShowResult(dialogs_, this, written, written.Succeeded(),
                 written.Succeeded()
                     ? ui::ViewerText::tr("Frame %1 written to %2.").arg(current_).arg(FromMessage(path))
                     : FromMessage(written.First(Grade::kFatal)));
}

// Puts pictures from PNG files into the open file's frames, in memory only. The members are
// assigned after the last failure exit, so a false result leaves the frames shown as they were.
bool ViewerWindow::ImportFrames(const QStringList& files) {
  const ImageKind kind = ImageKindOf(vars_.file_path);
  if (files.isEmpty() || (kind != ImageKind::Creature && kind != ImageKind::Layer)) return false;
  std::string original, note;
  // Read from the disk again, not from reskinned_: a second import starts from the file itself and
  // does not build on the first.
  if (!ReadImageBytes(vars_.file_path, original, &note)) {
    dialogs_.ShowError(this, FromPath(CannotOpen(vars_.file_path, note)));
    return false;
  }
  // The file's own frames, decoded afresh (the frames shown may carry colours of the file before).
  DecoderState fresh;
  NullProgress quiet;
  // Only the frames' names are used, to recognise the files of a PNG sequence.
  const DecodeResult decoded = DecodeFrames(original, kind, fresh, quiet);
  std::unique_ptr<PictureSource> pictures;
  QString why;
  const std::string first = ToPathText(files.front());
  // completeBaseName() cuts the last suffix only, so hero.v2.png looks for hero.v2.json beside it.
  const std::string list =
      ToPathText(QFileInfo(files.front()).path() + "/" + QFileInfo(files.front()).completeBaseName() + ".json");
  // One file with such a list beside it is taken as a sprite sheet; anything else has to match the
  // names of a sequence.
  if (files.size() == 1 && QFileInfo::exists(FromPath(list))) {
    pictures = SpriteSheet(first);
  } else {
    // A PNG sequence: its base is what a chosen file's name holds before "_<frame name>.png".
    const std::vector<std::string> ends = PngNamesFor("", decoded.frames);
    std::string base;
    // The first match settles the base and later files are not compared. For "out/wolf_a1.png" and
    // the ending "_a1.png" the base is "out/wolf", and PngSequence works from that alone.
    for (const QString& file : files)
      for (const std::string& end : ends)
        if (base.empty() && ToPathText(file).ends_with(end))
          base = ToPathText(file).substr(0, ToPathText(file).size() - end.size());
    if (base.empty())
      why = ui::ViewerText::tr("the files chosen are no frames of %1 (Save as png names them <name>_<frame>.png)")
                .arg(FromMessage(vars_.file_path));
    else
      pictures = PngSequence(base);
  }
  ReskinResult r;
  // `pictures` is null when `why` is set, so the test also guards the dereference.
  if (why.isEmpty()) r = Reskin(original, kind, *pictures);
  // Soft edges where the frame has no alpha: rounded if the user says so
  // (opaque from half opacity up, else clear), as --flatten does.
  if (why.isEmpty() && r.partly_transparent &&
      dialogs_.Confirm(this,
                       FromMessage(r.First(Grade::kFatal)) + ".\n\n" +
                           ui::ViewerText::tr("Round them (opaque from half opacity up, clear below) and import?"))) {
    ReskinOptions flatten;
    flatten.flatten = true;
    // Runs the whole import again with rounding. If the user declines, r keeps the first attempt's
    // outcome and the check below deals with it.
    r = Reskin(original, kind, *pictures, flatten);
  }
  if (!why.isEmpty() || r.Fatal()) {
    dialogs_.ShowError(
        this,
        ui::ViewerText::tr("%1; nothing was changed.").arg(why.isEmpty() ? FromMessage(r.First(Grade::kFatal)) : why));
    return false;
  }
  // Shown through the decoder, as the game will read it.
  DecoderState again;
  // Decoding must come before the bytes are moved into reskinned_ below.
  frames_ = DecodeFrames(r.bytes, kind, again, quiet).frames;
  state_ = again;
  reskinned_ = std::move(r.bytes);
  // Stays on the frame that was shown, where it still exists, so the user can compare it with the
  // old picture.
  current_ = frames_.empty() ? 0 : std::clamp(current_, 1, Count());
  ShowCurrentFrame();
  UpdateNavButtons();
  ShowFileType(ui::ViewerText::tr("%1 (re-skinned)").arg(ui::ViewerText::tr(FileTypeText(kind))));
  dialogs_.Message(this, QApplication::applicationName(),
                   FromMessage(ReskinSummary(r)) + ui::ViewerText::tr("Save re-skinned file... writes it."));
  return true;
}

void ViewerWindow::ImportFramesClick() {
  ui::FileDialogSpec spec;
  spec.title = ui::ViewerText::tr("Import frames (a PNG sequence, or a sprite sheet)");
  spec.filter = ui::ViewerText::tr("Png files") + "|*.png";
  spec.multi_select = true;
  // The folder of the last import; failing that, the folder of the last save; failing that, the
  // browser's folder.
  spec.initial_dir = ui::LastFolder("viewer/import", ui::LastFolder("viewer/save", folders_->Folder()));
  const auto choice = dialogs_.OpenFile(this, spec);
  if (!choice) return;
  ui::KeepFolder("viewer/import", choice);
  ImportFrames(choice->files);
}

bool ViewerWindow::SaveReskinned(const QString& path) {
  // Fails without a message when nothing has been imported; SaveReskinnedClick checks this before
  // it opens a dialog.
  if (!Reskinned()) return false;
  Why why;
  const std::string target = ToPathText(path);
  // reskinned_ is kept after the write, so the same result can be saved again elsewhere.
  if (!SaveWholeFile(target, reskinned_, "reskin", &why)) {
    dialogs_.ShowError(this, FromPath(SaveFailureWithReason(CannotCreate(target), why)));
    return false;
  }
  dialogs_.Message(this, QApplication::applicationName(),
                   ui::ViewerText::tr("Re-skinned file written to %1.").arg(FromPath(target)));
  return true;
}

void ViewerWindow::SaveReskinnedClick() {
  if (!Reskinned()) return;
  ui::FileDialogSpec spec;
  spec.title = ui::ViewerText::tr("Save re-skinned file");
  spec.filter = ui::ViewerText::tr("All files") + "|*.*";
  // Proposes the open file's own name.
  spec.file_name = QFileInfo(FromPath(vars_.file_path)).fileName();
  spec.initial_dir = ui::LastFolder("viewer/reskin", folders_->Folder());
  const auto choice = dialogs_.SaveFile(this, spec);
  if (!choice) return;
  ui::KeepFolder("viewer/reskin", choice);
  SaveReskinned(choice->file());
}

void ViewerWindow::CopyFrame() {
  if (current_ < 1 || current_ > int(frames_.size())) return;
  QApplication::clipboard()->setImage(frameImage_->Shown());  // as shown: transparency and blending as ticked
}

// Draws frame current_ with the options as ticked at this moment, which is why TransBoxClick and
// AntiBoxClick need do no more than call it.
void ViewerWindow::ShowCurrentFrame() {
  if (current_ < 1 || current_ > int(frames_.size())) {
    frameImage_->Show(nullptr, false, false);
    return;
  }
  const Frame& f = frames_[size_t(current_ - 1)];
  frameImage_->Show(&f, maskBox_->isChecked(), transparentBox_->isChecked());
  frameName_->setText(FromGame(f.name));
  // The size of the frame shown (the explorer's preview gives the same).
  frameWidth_->setText(QString::number(f.width));
  frameHeight_->setText(QString::number(f.height));
}

void ViewerWindow::UpdateNavButtons() {
  // The qualifier is needed: the member function of the same name hides the free one. With 5
  // frames and the first shown, the previous button is off and the other three are on.
  const NavButtons b = pellum::UpdateNavButtons(Count(), current_);
  firstButton_->setEnabled(b.first);
  prevButton_->setEnabled(b.prev);
  nextButton_->setEnabled(b.next);
  lastButton_->setEnabled(b.last);
}

void ViewerWindow::UpdateAnimBox() {
  // Unticking by code emits no clicked, so AnimBoxClick is called to stop the player and give the
  // controls back.
  if (animateBox_->isChecked()) {
    animateBox_->setChecked(false);
    AnimBoxClick();
  }
  animateBox_->setEnabled(Count() > 1);
}

void ViewerWindow::Step(int frame) {
  if (Count() < 1) return;
  // Clamping lets the buttons pass any number: previous on frame 1 asks for 0 and stays at 1, next
  // on the last frame stays there.
  current_ = std::clamp(frame, 1, Count());
  ShowCurrentFrame();
  UpdateNavButtons();
}

void ViewerWindow::FirstBtnClick() { Step(1); }
void ViewerWindow::PrevBtnClick() { Step(current_ - 1); }
void ViewerWindow::NextBtnClick() { Step(current_ + 1); }
void ViewerWindow::LastBtnClick() { Step(Count()); }
void ViewerWindow::TransBoxClick() { ShowCurrentFrame(); }
void ViewerWindow::AntiBoxClick() { ShowCurrentFrame(); }

void ViewerWindow::RunTimer() {
  // A speed of 0 (or less) holds the frame until a positive speed is set.
  player_.SetCount(Count());
  player_.SetDelay(speedBox_->value());
  player_.SetPlaying(animating_);
}

// While the animation runs, navigation and the drawing options are locked. On stopping, they
// return according to the state at that moment and not as they were before.
void ViewerWindow::AnimBoxClick() {
  animating_ = animateBox_->isChecked();
  RunTimer();
  if (animating_) {
    for (QWidget* w : std::initializer_list<QWidget*>{firstButton_, lastButton_, prevButton_, nextButton_,
                                                      transparentBox_, maskBox_})
      w->setEnabled(false);
  } else {
    transparentBox_->setEnabled(true);
    // The mask box comes back only when the decoder's state has its alpha flag set.
    maskBox_->setEnabled(state_.alpha);
    // The frame has moved on since the start, so the buttons are worked out anew from current_.
    UpdateNavButtons();
  }
}

void ViewerWindow::DIBTimerTimer() {
  // With 4 frames the cycle runs 3, 4, 1. Without frames it gives 0, and ShowCurrentFrame clears
  // the picture. The navigation buttons are left alone, as they are disabled during play.
  current_ = NextInCycle(Count(), current_);
  ShowCurrentFrame();
}

// A new speed reaches the player even when it is stopped; animating_ then keeps it stopped.
void ViewerWindow::AnimSpeedChange(int) { RunTimer(); }

void ViewerWindow::SaveBtnClick() { SaveSequence(false); }

void ViewerWindow::SavePngBtnClick() { SaveSequence(true); }

void ViewerWindow::SaveGifBtnClick() {
  if (frames_.empty())
    return dialogs_.Message(this, QApplication::applicationName(),
                            ui::ViewerText::tr("There is no frame to save: choose a Creature or Layer file first."));
  ui::FileDialogSpec spec;
  spec.initial_dir = ui::LastFolder("viewer/save", folders_->Folder());  // else where the browser is
  spec.filter = ui::ViewerText::tr("Gif files") + "|*.gif";
  spec.default_ext = "gif";
  spec.title = ui::ViewerText::tr("Save as animated Gif");
  const auto choice = dialogs_.SaveFile(this, spec);
  if (!choice) return;
  ui::KeepFolder("viewer/save", choice);
  // The animation's speed as the viewer shows it.
  const std::string path = ToPathText(choice->file());
  // The speed box accepts zero and negative numbers, so the value is raised to at least 10: 0
  // becomes 10, 100 stays 100.
  const Result r = WriteGif(path, frames_, std::max(10, speedBox_->value()));
  ui::ShowResult(dialogs_, this, r, r.Succeeded(),
                 r.Succeeded()
                     ? (frames_.size() == 1
                            ? ui::ViewerText::tr("Animation of %n frame written to %1.", nullptr, 1)
                            : ui::ViewerText::tr("Animation of %n frames written to %1.", nullptr, int(frames_.size())))
                           .arg(FromMessage(path))
                     : FromMessage(r.First(Grade::kFatal)));
}

namespace {
// "3 frames written: a.png to c.png."
QString FramesWritten(int n, bool range) {
  // The singular has its own text because %n only inserts the number when no translation is
  // loaded. %1 and %2 are left for the caller to fill in.
  if (range)
    return n == 1 ? ui::ViewerText::tr("%n frame written: %1 to %2.", nullptr, 1)
                  : ui::ViewerText::tr("%n frames written: %1 to %2.", nullptr, n);
  return n == 1 ? ui::ViewerText::tr("%n frame written: %1.", nullptr, 1)
                : ui::ViewerText::tr("%n frames written: %1.", nullptr, n);
}
// The file kinds as the viewer names them (FileTypeText), for the translation tools.
[[maybe_unused]] const char* const kFileTypeTexts[] = {
    QT_TRANSLATE_NOOP("Viewer", "Layer"), QT_TRANSLATE_NOOP("Viewer", "Object"),
    QT_TRANSLATE_NOOP("Viewer", "Creature"), QT_TRANSLATE_NOOP("Viewer", "Not supported")};
}  // namespace

void ViewerWindow::ShowFileType(const QString& text) {
  fileType_->setText(text);
  // A longer text ("Creature (re-skinned)") widens the value and moves what
  // stands beside it, rather than being cut.
  QWidget* panel = fileType_->parentWidget();
  panel->setMinimumWidth(ui::FitTexts(panel));
}

// True means the save may go ahead: none of the names exists yet, or the user agreed to replace
// them. One question covers all the files.
bool ViewerWindow::MayReplaceFrames(const std::string& base, bool png) {
  QStringList there;
  for (const std::string& name : png ? PngNamesFor(base, frames_) : BmpNamesFor(base, frames_))
    if (QFileInfo::exists(FromPath(name))) there << QDir::toNativeSeparators(FromPath(name));
  if (there.isEmpty()) return true;
  // The first file is named in the question and the rest are counted: 3 existing files give one
  // name and 2 others.
  const int others = int(there.size()) - 1;
  return dialogs_.Confirm(
      this,
      others == 0 ? ui::ViewerText::tr("%1 already exists. Replace it?").arg(there[0])
                  : ui::ViewerText::tr("%1 and %n other frame files already exist. Replace them?", nullptr, others)
                        .arg(there[0]),
      ui::Enter::kNo);
}

void ViewerWindow::SaveSequence(bool png) {
  // Past this point there is at least one frame to name and write.
  if (frames_.empty()) {
    dialogs_.Message(this, QApplication::applicationName(),
                     ui::ViewerText::tr("There is no frame to save: choose a Creature or Layer file first."));
    return;
  }
  ui::FileDialogSpec spec;
  spec.initial_dir = ui::LastFolder("viewer/save", folders_->Folder());  // else where the browser is
  spec.filter = png ? ui::ViewerText::tr("Png files") + "|*.png" : ui::ViewerText::tr("Bmp files") + "|*.bmp";
  spec.title = png ? ui::ViewerText::tr("Save as Png sequence") : ui::ViewerText::tr("Save as Bmp sequence");
  spec.overwrite_prompt = false;  // the name chosen is a base: the frames' files are asked about below
  const auto choice = dialogs_.SaveFile(this, spec);
  ui::KeepFolder("viewer/save", choice);
  // Asked before the progress bar is touched, so a refusal leaves the window as it was.
  if (choice && !MayReplaceFrames(ToPathText(choice->file()), png)) return;
  if (choice) {
    // For 5 frames the range is 0 to 4, and QProgressBar ignores a value beyond its maximum. A
    // single frame gives 0 to 0, which Qt draws as a busy bar.
    progress_->setRange(0, std::max(0, int(frames_.size()) - 1));
    progress_->setValue(0);
    progress_->show();
    const std::string base = ToPathText(choice->file());
    const auto step = [this] { progress_->setValue(progress_->value() + 1); };
    const BmpSaveReport r = png ? SavePngSequence(base, frames_, step) : SaveBmpSequence(base, frames_, step);
    if (!r.Succeeded()) {
      ui::ShowResult(
          dialogs_, this, r, false,
          FromMessage(r.First(Grade::kFatal)) + "\n" +
              ui::ViewerText::tr("%1 of %n frames were written.", nullptr, int(frames_.size())).arg(r.written));
      return;  // the bar stays where the save stopped
    }
    progress_->hide();
    if (r.written > 0) {  // what the save wrote: how many, the first and the last name
      // Built from the same base and frames as the save, so the first and last names can be given
      // in the message.
      const std::vector<std::string> names = png ? PngNamesFor(base, frames_) : BmpNamesFor(base, frames_);
      dialogs_.Message(
          this, QApplication::applicationName(),
          names.size() > 1
              ? FramesWritten(int(r.written), true).arg(FromMessage(names.front()), FromMessage(names.back()))
              : FramesWritten(int(r.written), false).arg(FromMessage(names.front())));
    }
  }
  // Also reached when the file dialog was cancelled, where it hides a bar that an earlier failed
  // save left standing.
  progress_->hide();
}

}  // namespace vantrel::pellum
