// SPDX-License-Identifier: GPL-3.0-or-later
// The image viewer window: browse, click a Creature or Layer file, step or
// animate its frames over a parchment background, drag the picture, save BMPs.
#include "img.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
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
#include "progress.h"
#include "widgets.h"

namespace vantrel::pellum {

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
  uint32_t seed = 12345;
  auto noise = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return int((seed >> 24) & 0xFF) - 128;
  };
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 200; ++x) {
      // Periodic blotches (the tile repeats without seams), then grain.
      const double a = 2 * M_PI * x / 200.0, b = 2 * M_PI * y / 200.0;
      const double blot = 5 * std::sin(a * 2 + std::cos(b * 3)) + 4 * std::cos(b * 2 + std::sin(a * 3));
      const int grain = noise() / 24;
      auto clamp = [](int v) { return std::max(0, std::min(255, v)); };
      tile.setPixel(
          x, y,
          qRgb(clamp(240 + int(blot) + grain), clamp(228 + int(blot) + grain), clamp(196 + int(blot * 1.3) + grain)));
    }
  }
  return tile;
}
}  // namespace

TiledContainer::TiledContainer(QWidget* parent) : QWidget(parent), tile_(ParchmentTile()) { setObjectName("DIBCont"); }

void TiledContainer::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawTiledPixmap(rect(), QPixmap::fromImage(tile_));
  p.setPen(palette().color(QPalette::Mid));
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}

FrameImage::FrameImage(QWidget* parent) : QWidget(parent) {
  setObjectName("DIBImg");
  setCursor(Qt::SizeAllCursor);
  setGeometry(4, 4, 185, 185);
}

void FrameImage::Show(const Frame* f, bool masked, bool transparent) {
  if (!f) {
    image_ = QImage();
    update();
    return;
  }
  QImage img(f->width, f->height, QImage::Format_ARGB32);
  // The transparent colour is a Windows colour (red low); pixels are blue-green-red-alpha words.
  const uint32_t key = ((f->transparent & 0xFF) << 16) | (f->transparent & 0xFF00) | ((f->transparent >> 16) & 0xFF);
  for (int y = 0; y < f->height; ++y) {
    auto* dst = reinterpret_cast<uint32_t*>(img.scanLine(y));
    const uint32_t* src = f->Pixels() + size_t(y) * size_t(f->width);
    for (int x = 0; x < f->width; ++x) {
      const uint32_t rgb = src[x] & 0x00FFFFFF;
      if (masked)
        dst[x] = src[x];  // blended by its own alpha
      else if (transparent)
        dst[x] = rgb == key ? 0u : (rgb | 0xFF000000u);
      else
        dst[x] = rgb | 0xFF000000u;
    }
  }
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
  grab_ = e->globalPosition().toPoint() - pos();
}

void FrameImage::mouseMoveEvent(QMouseEvent* e) {
  if (dragging_) move(e->globalPosition().toPoint() - grab_);  // nothing holds it inside the container
}

void FrameImage::mouseReleaseEvent(QMouseEvent* e) {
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
    bar_->setRange(0, int(n));
    bar_->setValue(0);
    bar_->show();
  }
  void Step() override { bar_->setValue(bar_->value() + 1); }
  void Finish() override { bar_->hide(); }

 private:
  QLabel* frames_;
  QProgressBar* bar_;
};
}  // namespace

TImgForm::TImgForm(const std::string& workspace, QWidget* parent)
    : QDialog(parent), dialogs_(ui::DialogsOr(qt_dialogs_)) {
  vars_.workspace = workspace;
  setObjectName("ImgForm");
  setWindowTitle("ImgForm");
  setWindowFlags(Qt::Dialog | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
  setFont(ui::ClassicFont());
  resize(760, 570);

  // Right column: drives, folders, files.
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
  FileBox = new QListWidget(panel3);
  FileBox->setObjectName("FileBox");
  right->addWidget(drive);
  right->addWidget(dirs);
  right->addWidget(FileBox, 1);
  folders_ = new ui::FolderLists(drive, dirs, FileBox, this);

  // Top panel: values, navigation, drawing options, animation, saving.
  auto* panel1 = new QWidget(this);
  panel1->setObjectName("Panel1");
  panel1->setFixedHeight(73);
  MakeLabel(panel1, "Label1", "File type", 4, 4);
  Label2 = MakeLabel(panel1, "Label2", "", 56, 4, 100);
  MakeLabel(panel1, "Label7", "Frames", 4, 20);
  Label8 = MakeLabel(panel1, "Label8", "", 56, 20, 100);
  MakeLabel(panel1, "Label12", "Width", 168, 4);
  Label13 = MakeLabel(panel1, "Label13", "", 210, 4, 77);
  MakeLabel(panel1, "Label14", "Height", 168, 20);
  Label15 = MakeLabel(panel1, "Label15", "", 210, 20, 77);
  MakeLabel(panel1, "Label9", "Frame:", 168, 52);
  Label3 = MakeLabel(panel1, "Label3", "", 210, 52, 135);
  FirstBtn = MakeButton(panel1, "FirstBtn", "<<", 4, 48, 37);
  PrevBtn = MakeButton(panel1, "PrevBtn", "<-", 44, 48, 37);
  NextBtn = MakeButton(panel1, "NextBtn", "->", 84, 48, 37);
  LastBtn = MakeButton(panel1, "LastBtn", ">>", 124, 48, 37);
  for (QPushButton* b : {FirstBtn, PrevBtn, NextBtn, LastBtn}) b->setEnabled(false);
  TransBox = MakeCheck(panel1, "TransBox", "Transparent", 292, 4, 90);
  TransBox->setChecked(true);
  AntiBox = MakeCheck(panel1, "AntiBox", "Antialiasing", 292, 20, 90);
  AntiBox->setChecked(true);
  ShadBox = MakeCheck(panel1, "ShadBox", "Shadow", 292, 36, 80);
  ShadBox->setEnabled(false);
  AnimBox = MakeCheck(panel1, "AnimBox", "Animated", 384, 4, 80);
  AnimBox->setEnabled(false);
  AnimSpeed = new QSpinBox(panel1);
  AnimSpeed->setObjectName("AnimSpeed");
  AnimSpeed->setGeometry(384, 20, 44, 22);
  AnimSpeed->setRange(INT_MIN, INT_MAX);  // no limits
  AnimSpeed->setSingleStep(5);
  AnimSpeed->setValue(100);
  SaveBtn = MakeButton(panel1, "SaveBtn", "Save as bmp", 428, 48, 77);
  SavePngBtn = MakeButton(panel1, "SavePngBtn", "Save as png", 348, 48, 77);
  SaveGifBtn = MakeButton(panel1, "SaveGifBtn", "Save as gif", 430, 20, 75, 22);

  // Picture area and status strip.
  auto* panel4 = new QWidget(this);
  panel4->setObjectName("Panel4");
  auto* area = new QVBoxLayout(panel4);
  area->setContentsMargins(1, 1, 1, 0);
  area->setSpacing(0);
  DIBCont = new TiledContainer(panel4);
  DIBImg = new FrameImage(DIBCont);
  Panel7 = new QWidget(panel4);
  Panel7->setObjectName("Panel7");
  Panel7->setFixedHeight(22);
  PB = new QProgressBar(Panel7);
  PB->setObjectName("PB");
  PB->setGeometry(4, 4, 501, 13);
  PB->setTextVisible(false);
  PB->hide();
  area->addWidget(DIBCont, 1);
  area->addWidget(Panel7);

  auto* left = new QVBoxLayout;
  left->setSpacing(0);
  left->addWidget(panel1);
  left->addWidget(panel4, 1);
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  outer->addLayout(left, 1);
  outer->addWidget(panel3);

  DIBTimer.setInterval(100);
  connect(&DIBTimer, &QTimer::timeout, this, &TImgForm::DIBTimerTimer);
  connect(FileBox, &QListWidget::currentRowChanged, this, [this](int row) {
    if (row >= 0) FileBoxClick();
  });
  // A click on the file already selected opens it again (it may have been
  // extracted anew); a click that selects another file opened it above.
  FileBox->viewport()->installEventFilter(this);
  connect(FileBox, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    if (FileBox->row(item) == row_before_press_) FileBoxClick();
  });
  connect(FirstBtn, &QPushButton::clicked, this, &TImgForm::FirstBtnClick);
  connect(PrevBtn, &QPushButton::clicked, this, &TImgForm::PrevBtnClick);
  connect(NextBtn, &QPushButton::clicked, this, &TImgForm::NextBtnClick);
  connect(LastBtn, &QPushButton::clicked, this, &TImgForm::LastBtnClick);
  connect(TransBox, &QCheckBox::clicked, this, &TImgForm::TransBoxClick);
  connect(AntiBox, &QCheckBox::clicked, this, &TImgForm::AntiBoxClick);
  connect(AnimBox, &QCheckBox::clicked, this, &TImgForm::AnimBoxClick);
  connect(AnimSpeed, &QSpinBox::valueChanged, this, &TImgForm::AnimSpeedChange);
  connect(SaveBtn, &QPushButton::clicked, this, &TImgForm::SaveBtnClick);
  connect(SavePngBtn, &QPushButton::clicked, this, &TImgForm::SavePngBtnClick);
  connect(SaveGifBtn, &QPushButton::clicked, this, &TImgForm::SaveGifBtnClick);
  if (QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
}

void TImgForm::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  if (!shown_once_) {
    shown_once_ = true;
    FormShow();
  }
}

void TImgForm::resizeEvent(QResizeEvent* e) {
  QDialog::resizeEvent(e);
  PB->setFixedWidth(std::max(0, Panel7->width() - 8));  // FormResize
}

bool TImgForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == FileBox->viewport() && event->type() == QEvent::MouseButtonPress)
    row_before_press_ = FileBox->currentRow();
  return QDialog::eventFilter(watched, event);
}

void TImgForm::keyPressEvent(QKeyEvent* e) {
  // No cancel button: Esc closes nothing.
  if (e->key() == Qt::Key_Escape) {
    e->accept();
    return;
  }
  QDialog::keyPressEvent(e);
}

void TImgForm::FormShow() { SetFolder(FromPath(vars_.workspace)); }

void TImgForm::SetFolder(const QString& folder) { folders_->SetFolder(folder); }

int TImgForm::Count() const {
  // After a failed decode the list may hold fewer frames than N: never step past them.
  return std::min<int>(count_, int(frames_.size()));
}

void TImgForm::FileBoxClick() {
  QListWidgetItem* item = FileBox->currentItem();
  if (!item) return;
  OpenFile(folders_->Folder() + item->text());
}

void TImgForm::OpenFile(const QString& path) {
  vars_.file_path = ToPathText(path);
  const ImageKind kind = ImageKindOf(vars_.file_path);
  Label2->setText(FileTypeText(kind));
  if (kind != ImageKind::Layer && kind != ImageKind::Creature) return;  // the previous file stays on screen

  DecodeProgress progress(Label8, PB);
  DecodeResult r = kind == ImageKind::Layer ? LoadLayerFrames(vars_.file_path, state_, progress)
                                            : LoadCreatureFrames(vars_.file_path, state_, progress);
  frames_ = std::move(r.frames);
  count_ = r.count;
  if (r.Succeeded()) {
    progress.Finish();
    Label8->setText(QString::number(count_));
    Label13->setText(QString::number(state_.last_width));
    Label15->setText(QString::number(state_.last_height));
    current_ = frames_.empty() ? 0 : 1;
    UpdateAnimBox();
    ShowCurrentFrame();
  } else {
    dialogs_.Message(this, QApplication::applicationName(), "Bad data in file");
    // The frames before the fault stay; the frame shown must be one of them.
    current_ = frames_.empty() ? 0 : std::clamp(current_, 1, Count());
    ShowCurrentFrame();
  }
  if (AntiBox->isChecked()) {
    AntiBox->setChecked(false);
    AntiBoxClick();
  }
  UpdateNavButtons();
  if (kind == ImageKind::Layer) DIBImg->move(4 + 1, 4 + 1);  // back to the corner of the container
}

void TImgForm::ShowCurrentFrame() {
  if (current_ < 1 || current_ > int(frames_.size())) {
    DIBImg->Show(nullptr, false, false);
    return;
  }
  const Frame& f = frames_[size_t(current_ - 1)];
  DIBImg->Show(&f, AntiBox->isChecked(), TransBox->isChecked());
  Label3->setText(FromGame(f.name));
}

void TImgForm::UpdateNavButtons() {
  const NavButtons b = pellum::UpdateNavButtons(Count(), current_);
  FirstBtn->setEnabled(b.first);
  PrevBtn->setEnabled(b.prev);
  NextBtn->setEnabled(b.next);
  LastBtn->setEnabled(b.last);
}

void TImgForm::UpdateAnimBox() {
  if (AnimBox->isChecked()) {
    AnimBox->setChecked(false);
    AnimBoxClick();
  }
  AnimBox->setEnabled(Count() > 1);
}

void TImgForm::Step(int frame) {
  if (Count() < 1) return;
  current_ = std::clamp(frame, 1, Count());
  ShowCurrentFrame();
  UpdateNavButtons();
}

void TImgForm::FirstBtnClick() { Step(1); }
void TImgForm::PrevBtnClick() { Step(current_ - 1); }
void TImgForm::NextBtnClick() { Step(current_ + 1); }
void TImgForm::LastBtnClick() { Step(Count()); }
void TImgForm::TransBoxClick() { ShowCurrentFrame(); }
void TImgForm::AntiBoxClick() { ShowCurrentFrame(); }

void TImgForm::RunTimer() {
  // A speed of 0 (or less) holds the frame until a positive speed is set.
  if (animating_ && AnimSpeed->value() > 0)
    DIBTimer.start(AnimSpeed->value());
  else
    DIBTimer.stop();
}

void TImgForm::AnimBoxClick() {
  animating_ = AnimBox->isChecked();
  RunTimer();
  if (animating_) {
    for (QWidget* w : std::initializer_list<QWidget*>{FirstBtn, LastBtn, PrevBtn, NextBtn, TransBox, AntiBox})
      w->setEnabled(false);
  } else {
    TransBox->setEnabled(true);
    AntiBox->setEnabled(state_.alpha);
    UpdateNavButtons();
  }
}

void TImgForm::DIBTimerTimer() {
  current_ = NextInCycle(Count(), current_);
  ShowCurrentFrame();
}

void TImgForm::AnimSpeedChange(int) { RunTimer(); }

void TImgForm::SaveBtnClick() { SaveSequence(false); }

void TImgForm::SavePngBtnClick() { SaveSequence(true); }

void TImgForm::SaveGifBtnClick() {
  if (frames_.empty()) return;
  ui::FileDialogSpec spec;
  spec.initial_dir = folders_->Folder();
  spec.filter = "Gif files|*.gif";
  spec.default_ext = "gif";
  spec.title = "Save as animated Gif";
  const auto choice = dialogs_.SaveFile(this, spec);
  if (!choice) return;
  // The animation's speed as the viewer shows it.
  const Result r = WriteGif(ToPathText(choice->file()), frames_, std::max(10, AnimSpeed->value()));
  if (!r.Succeeded()) ui::ShowResult(dialogs_, this, r, false, r.First(Grade::kFatal));
}

void TImgForm::SaveSequence(bool png) {
  ui::FileDialogSpec spec;
  spec.initial_dir = folders_->Folder();
  spec.filter = png ? "Png files|*.png" : "Bmp files|*.bmp";
  spec.title = png ? "Save as Png sequence" : "Save as Bmp sequence";
  const auto choice = dialogs_.SaveFile(this, spec);
  if (choice) {
    PB->setRange(0, std::max(0, int(frames_.size()) - 1));
    PB->setValue(0);
    PB->show();
    const std::string base = ToPathText(choice->file());
    const auto step = [this] { PB->setValue(PB->value() + 1); };
    const BmpSaveReport r = png ? SavePngSequence(base, frames_, step) : SaveBmpSequence(base, frames_, step);
    if (!r.Succeeded()) {
      ui::ShowResult(dialogs_, this, r, false,
                     r.First(Grade::kFatal) + "\n" + std::to_string(r.written) + " of " +
                         std::to_string(frames_.size()) + " frames were written.");
      return;  // the bar stays where the save stopped
    }
  }
  PB->hide();
}

}  // namespace vantrel::pellum
