// SPDX-License-Identifier: GPL-3.0-or-later
// The pages of the explorer's preview pane.
#include "preview_pages.h"

#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLibraryInfo>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "codepage.h"
#include "frame_image.h"
#include "frame_player.h"
#include "platform/sinks.h"
#include "texts.h"

#ifdef VANTREL_WITH_AUDIO
#include <QAudioDevice>
#include <QAudioOutput>
#include <QMediaDevices>
#include <QMediaPlayer>
#endif

namespace vantrel::ui {

namespace {
constexpr int kFrameDelayMs = 100;  // the image viewer's default speed

// Passing the page to the layout's constructor installs it as that page's layout, so each page
// calls this once. The margins go to zero so that the content reaches the page's edges.
QVBoxLayout* Column(QWidget* page) {
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  return column;
}
}  // namespace

// ---- frames: the picture, a slider over the frames, the viewer's check boxes

FramesPage::FramesPage(QWidget* parent, const PageHost& host) : PreviewPage(parent, "frames", host) {
  auto* frames = Column(this);
  auto* scroll = new QScrollArea(this);
  picture_ = new QLabel(scroll);
  picture_->setObjectName("PreviewPicture");
  picture_->setAlignment(Qt::AlignCenter);
  scroll->setWidget(picture_);
  scroll->setWidgetResizable(true);
  slider_ = new QSlider(Qt::Horizontal, this);
  slider_->setObjectName("PreviewFrame");
  auto* boxes = new QHBoxLayout;
  transparent_ = new QCheckBox(ExplorerText::tr("Transparent"), this);
  transparent_->setObjectName("PreviewTransparent");
  transparent_->setChecked(true);
  antialias_ = new QCheckBox(ExplorerText::tr("Antialiasing"), this);
  antialias_->setObjectName("PreviewAntialias");
  animate_ = new QCheckBox(ExplorerText::tr("Animated"), this);
  animate_->setObjectName("PreviewAnimated");
  // The boxes get their first state before the signals are connected below, so nothing is drawn
  // yet.
  animate_->setChecked(true);
  for (QCheckBox* b : {animate_, transparent_, antialias_}) boxes->addWidget(b);
  boxes->addStretch(1);
  // The frame shown and its size, as the image viewer gives them.
  frameSize_ = new QLabel(this);
  frameSize_->setObjectName("PreviewFrameSize");
  boxes->addWidget(frameSize_);
  frames->addWidget(scroll, 1);
  frames->addWidget(slider_);
  frames->addLayout(boxes);
  player_ = new FramePlayer(this);
  player_->SetDelay(kFrameDelayMs);
  // Each tick shows the next frame and wraps at the end: with 3 frames, frame 2 is followed by (2
  // + 1) % 3 = 0. The empty test also keeps the remainder from dividing by zero.
  connect(player_, &FramePlayer::Tick, this, [this] {
    if (!frames_.empty()) ShowFrame((current_ + 1) % int(frames_.size()));
  });
  // ShowFrame moves the slider itself, having set current_ first. The comparison therefore drops
  // that echo, and only a move from elsewhere draws a frame.
  connect(slider_, &QSlider::valueChanged, this, [this](int v) {
    if (v != current_) ShowFrame(v);
  });
  for (QCheckBox* b : {transparent_, antialias_})
    connect(b, &QCheckBox::toggled, this, [this] { ShowFrame(current_); });
  connect(animate_, &QCheckBox::toggled, player_, &FramePlayer::SetPlaying);
  // The box was checked before it was connected, so the player is told its state by hand this
  // once.
  player_->SetPlaying(animate_->isChecked());
}

// Decoding can fail and still yield frames: those are shown with the reason on a second line. Only
// an entry without a single frame is refused, and the line above the page has been said by then.
bool FramesPage::Show(EntryBytes read, const EntryRow& row) {
  image::DecoderState state;
  NullProgress quiet;
  const image::ImageKind kind = row.object_type == "layers" ? image::ImageKind::Layer : image::ImageKind::Creature;
  image::DecodeResult decoded = image::DecodeFrames(read.bytes, kind, state, quiet);
  frames_ = std::move(decoded.frames);
  // Sizes are each frame's own, as the image viewer gives them: the frame
  // shown says its size beside the boxes.
  QString text = (frames_.size() == 1 ? ExplorerText::tr("%1: %n frame", nullptr, 1)
                                      : ExplorerText::tr("%1: %n frames", nullptr, int(frames_.size())))
                     .arg(FromGame(row.object_name));
  if (!decoded.Succeeded()) text += "\n" + FromMessage(decoded.Reason());
  host_.say(text);
  if (frames_.empty()) return false;
  // The range comes first, so that ShowFrame can place the slider. Clear leaves the slider where
  // it was: if it stood at 7 and the new entry has 3 frames, the range pulls it to 2 and frame 2
  // is drawn for a moment, then ShowFrame(0) goes back to the start.
  slider_->setRange(0, int(frames_.size()) - 1);
  ShowFrame(0);
  player_->SetCount(int(frames_.size()));
  return true;
}

// The player's count goes to zero along with the frames. The slider and the boxes stay usable on
// the empty page, because ShowFrame ignores an index outside frames_.
void FramesPage::Clear() {
  player_->SetCount(0);
  frames_.clear();
  current_ = 0;
  picture_->clear();
  frameSize_->clear();
}

// The one way a frame gets on screen, for Show, the player, the slider and the boxes alike.
// current_ must be set before the slider moves, or the slider's signal would come back in here.
void FramesPage::ShowFrame(int index) {
  if (index < 0 || index >= int(frames_.size())) return;
  current_ = index;
  slider_->setValue(index);
  const image::Frame& f = frames_[size_t(index)];
  frameSize_->setText(ExplorerText::tr("%1: %2 x %3").arg(FromGame(f.name)).arg(f.width).arg(f.height));
  // The picture is made anew from the decoded frame each time, so a box takes effect at once
  // without decoding the entry again.
  picture_->setPixmap(QPixmap::fromImage(FrameToImage(f, antialias_->isChecked(), transparent_->isChecked())));
}

// ---- a table, read only

QVariant TablePreviewModel::data(const QModelIndex& index, int role) const {
  // The tooltip repeats the cell's text, for columns too narrow to show it. Any other role gets an
  // empty value, which leaves the look to the view.
  if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole)) return {};
  return FromGame(grid_.Cell(index.row(), index.column()));
}

// The grid changes between the two reset calls because the row and column counts are read straight
// from it; the view then drops its old indexes and asks again.
void TablePreviewModel::Reset(table::TableGrid grid) {
  beginResetModel();
  grid_ = std::move(grid);
  endResetModel();
}

TablePage::TablePage(QWidget* parent, const PageHost& host) : PreviewPage(parent, "table", host) {
  view_ = new QTableView(this);
  view_->setObjectName("PreviewTable");
  model_ = new TablePreviewModel(view_);
  view_->setModel(model_);
  view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view_->verticalHeader()->setDefaultSectionSize(18);
  Column(this)->addWidget(view_);
}

// Decodes into a local grid, so a failed load never touches the model. A table over 1 MiB
// (1,048,576 bytes) is decoded twice: its first rows now, then the whole from the event loop.
bool TablePage::Show(EntryBytes read, const EntryRow& row) {
  std::string bytes = std::move(read.bytes);
  const bool large = bytes.size() > kLargeTable;
  table::TableGrid grid;
  const table::LoadResult loaded = table::DecodeTable(bytes, row.object_name, grid, large ? kFirstRows : -1);
  if (!loaded.Succeeded()) {
    host_.fail(FromMessage(loaded.First(Grade::kFatal)));
    return false;
  }
  const QString name = FromGame(row.object_name);
  host_.say(ExplorerText::tr("%1: %n rows", nullptr, int(loaded.row_count)).arg(name));
  model_->Reset(std::move(grid));
  // row_count is the table's full count even when the rows were limited. A 2 MiB table of 800 wide
  // rows is already complete here; one of 50,000 rows has 1,000 in the model and goes on.
  if (!large || loaded.row_count <= kFirstRows) return true;
  // The rest once these rows are on screen, unless another entry came first.
  host_.say(ExplorerText::tr("%1: the first %2 of %3 rows (reading the rest)")
                .arg(name)
                .arg(kFirstRows)
                .arg(loaded.row_count));
  // A zero timer runs once control is back in the event loop, and not at all if the page is
  // destroyed first. The bytes move into the closure, since the entry is decoded from them again.
  // showing() is read now, to be compared later.
  QTimer::singleShot(0, this,
                     [this, bytes = std::move(bytes), name, showing = host_.showing(), label = row.object_name] {
                       // If the count has moved on, say from 7 to 8, the page may belong to
                       // another entry, so neither the model nor the line above is touched.
                       if (showing != host_.showing()) return;
                       table::TableGrid whole;
                       const table::LoadResult all = table::DecodeTable(bytes, label, whole);
                       if (!all.Succeeded()) return host_.fail(FromMessage(all.First(Grade::kFatal)));
                       model_->Reset(std::move(whole));
                       host_.say(ExplorerText::tr("%1: %n rows", nullptr, int(all.row_count)).arg(name));
                     });
  return true;
}

void TablePage::Clear() { model_->Reset({}); }

// ---- a sound: Play/Stop, the position, the length; a note when it cannot be played here

SoundPage::SoundPage(QWidget* parent, const PageHost& host) : PreviewPage(parent, "sound", host) {
  auto* column = Column(this);
  auto* controls = new QHBoxLayout;
  play_ = new QPushButton(ExplorerText::tr("Play"), this);
  play_->setObjectName("PreviewPlay");
  position_ = new QSlider(Qt::Horizontal, this);
  position_->setObjectName("PreviewPosition");
  time_ = new QLabel(this);
  time_->setObjectName("PreviewSoundTime");
  controls->addWidget(play_);
  controls->addWidget(position_, 1);
  controls->addWidget(time_);
  note_ = new QLabel(this);
  note_->setObjectName("PreviewSoundNote");
  note_->setWordWrap(true);
  column->addLayout(controls);
  column->addWidget(note_);
  column->addStretch(1);
}

namespace {
// Minutes, seconds in two digits, and tenths cut rather than rounded: 83456 ms gives 1, 83 % 60 =
// 23 and 456 / 100 = 4, so "1:23.4". There is no hour field; an hour reads "60:00.0".
QString Clock(qint64 ms) {
  return QString("%1:%2.%3").arg(ms / 60000).arg(ms / 1000 % 60, 2, 10, QChar('0')).arg(ms % 1000 / 100);
}
}  // namespace

// The button's state is the answer, and Show sets it, so ask after a sound has been shown.
bool SoundPage::CanPlay() const { return play_->isEnabled(); }

// The order matters: the player lets go of the buffer before it is deleted, and the buffer goes
// before the bytes it points into. Show allocates both anew without freeing the old ones, so this
// has to run between two sounds.
void SoundPage::Clear() {
#ifdef VANTREL_WITH_AUDIO
  if (player_) {
    player_->stop();
    player_->setSourceDevice(nullptr);
  }
#endif
  delete buffer_;
  buffer_ = nullptr;
  delete bytes_;
  bytes_ = nullptr;
  duration_ = -1;
}

// Runs once, at the first sound; the player and its connections then serve every later one. The
// backend variable has to be set before the first QMediaPlayer exists, and a value already in the
// environment wins.
void SoundPage::MakePlayer() {
#ifdef VANTREL_WITH_AUDIO
  // Qt's FFmpeg backend decodes from memory with or without an audio
  // device; the GStreamer one waits for a device before it reads anything.
  const QString ffmpeg = QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/multimedia";
  if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND") && QFileInfo::exists(ffmpeg) &&
      !QDir(ffmpeg).entryList({"*ffmpeg*"}).isEmpty())
    qputenv("QT_MEDIA_BACKEND", "ffmpeg");
  player_ = new QMediaPlayer(this);
  // Devices are looked up only here. Without one audio_ stays null, which Show reads for each
  // sound to decide on the Play button and the note.
  if (!QMediaDevices::audioOutputs().isEmpty()) {
    audio_ = new QAudioOutput(this);
    player_->setAudioOutput(audio_);
  }
  // The length arrives by signal once the source has been read, so the slider gets its range here
  // and not in Show. As an int, it holds about 24 days of milliseconds.
  connect(player_, &QMediaPlayer::durationChanged, this, [this](qint64 ms) {
    duration_ = ms;
    position_->setRange(0, int(ms));
    time_->setText(Clock(player_->position()) + " / " + Clock(ms));
  });
  // While the user drags the handle, playback must not pull it away; the time goes on counting.
  connect(player_, &QMediaPlayer::positionChanged, this, [this](qint64 ms) {
    if (!position_->isSliderDown()) position_->setValue(int(ms));
    time_->setText(Clock(ms) + " / " + Clock(duration_ < 0 ? 0 : duration_));
  });
  // The caption follows the player, not the click, so it also returns to Play when the sound ends
  // by itself.
  connect(player_, &QMediaPlayer::playbackStateChanged, this, [this](QMediaPlayer::PlaybackState state) {
    play_->setText(state == QMediaPlayer::PlayingState ? ExplorerText::tr("Stop") : ExplorerText::tr("Play"));
  });
  connect(player_, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error, const QString& why) {
    note_->setText(ExplorerText::tr("The sound cannot be read: %1").arg(why));
  });
  connect(play_, &QPushButton::clicked, this, [this] {
    if (player_->playbackState() == QMediaPlayer::PlayingState)
      player_->stop();
    else
      player_->play();
  });
  // sliderMoved comes only from the user's drag, not from setValue, so the position updates above
  // do not make the player seek.
  connect(position_, &QSlider::sliderMoved, player_, [this](int ms) { player_->setPosition(ms); });
#endif
}

// Takes the entry even when it cannot be played: the button is then disabled and the note says
// why.
bool SoundPage::Show(EntryBytes read, const EntryRow& row) {
  host_.say(ExplorerText::tr("%1: MP3, %2 bytes").arg(FromGame(row.object_name)).arg(read.bytes.size()));
  time_->setText("");
  position_->setRange(0, 0);
  play_->setText(ExplorerText::tr("Play"));
#ifdef VANTREL_WITH_AUDIO
  if (!player_) MakePlayer();
  bytes_ = new QByteArray(read.bytes.data(), qsizetype(read.bytes.size()));
  std::string().swap(read.bytes);  // one copy of the entry is enough
  // QBuffer reads from bytes_ without copying, so both must live as long as the player has this
  // source.
  buffer_ = new QBuffer(bytes_);
  buffer_->open(QIODevice::ReadOnly);
  // The data comes from the buffer; the URL names no real file and only hints at the format.
  player_->setSourceDevice(buffer_, QUrl("entry.mp3"));
  play_->setEnabled(audio_ != nullptr);
  note_->setText(audio_ ? QString() : ExplorerText::tr("No audio device here: the sound cannot be played."));
#else
  play_->setEnabled(false);
  note_->setText(ExplorerText::tr("This build has no sound player."));
#endif
  return true;
}

// ---- the game's strings: text, or its bytes

TextPage::TextPage(QWidget* parent, const PageHost& host, BytesPage* bytes)
    : PreviewPage(parent, "text", host), bytesPage_(bytes) {
  text_ = new QPlainTextEdit(this);
  text_->setObjectName("PreviewText");
  text_->setReadOnly(true);
  auto* asBytes = new QPushButton(ExplorerText::tr("Show &bytes"), this);
  asBytes->setObjectName("PreviewAsBytes");
  asBytes->setToolTip(ExplorerText::tr("The entry's first bytes as hex"));
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(asBytes);
  QVBoxLayout* column = Column(this);
  column->addWidget(text_, 1);
  column->addLayout(buttons);
  // The bytes page gets copies, so the button works again later. It also says its own line above
  // the page, in place of this one's.
  connect(asBytes, &QPushButton::clicked, this, [this] {
    if (bytesPage_->Show(read_, row_)) host_.turn_to(bytesPage_);
  });
}

bool TextPage::Show(EntryBytes read, const EntryRow& row) {
  host_.say(ExplorerText::tr("%1: %2 bytes of text").arg(FromGame(row.object_name)).arg(read.bytes.size()));
  // The strings end with NUL bytes where they are kept apart: one a line.
  std::string shown = read.bytes;
  // Done on a copy, because read_ must keep its NUL bytes for the hex view. "ab\0cd\0" shows as
  // two lines, ab and cd.
  std::replace(shown.begin(), shown.end(), '\0', '\n');
  text_->setPlainText(FromGame(shown));
  read_ = std::move(read);
  row_ = row;
  return true;
}

void TextPage::Clear() {
  text_->clear();
  read_ = {};
}

// ---- anything else: the first bytes

BytesPage::BytesPage(QWidget* parent, const PageHost& host) : PreviewPage(parent, "bytes", host) {
  hex_ = new QPlainTextEdit(this);
  hex_->setObjectName("PreviewHex");
  hex_->setReadOnly(true);
  hex_->setLineWrapMode(QPlainTextEdit::NoWrap);
  hex_->setFont(QFont("monospace"));
  // The filter sits on the viewport, whose width Lay measures.
  hex_->viewport()->installEventFilter(this);  // laid out again for the page's width
  Column(this)->addWidget(hex_);
}

// Keeps at most 4096 bytes, enough to lay them out again on a resize. The view should have been
// cleared of another entry first: Lay leaves existing text alone when the line width is unchanged.
bool BytesPage::Show(EntryBytes read, const EntryRow& row) {
  host_.say(ExplorerText::tr("%1, %2 bytes packed, %3 unpacked; the first bytes:")
                .arg(FromGame(row.object_type))
                .arg(row.stored_size)
                .arg(row.unpacked_size));
  bytes_ = read.bytes.substr(0, 4096);
  Lay();
  return true;
}

void BytesPage::Clear() {
  hex_->clear();
  bytes_.clear();
}

QString BytesPage::Text() const { return hex_->toPlainText(); }

// Only looks on: the event is passed along, so the viewport still handles its own resize.
bool BytesPage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == hex_->viewport() && event->type() == QEvent::Resize && !bytes_.empty()) Lay();
  return QWidget::eventFilter(watched, event);
}

void BytesPage::Lay() {
  // 16 bytes a line where the page is wide enough, else 8 or 4: the text column stays in view.
  const int room = hex_->viewport()->width() - 2 * int(hex_->document()->documentMargin());
  const int glyph = std::max(1, hex_->fontMetrics().horizontalAdvance('0'));
  // Halves from 16 to 8 to 4 until a line fits. With 400 pixels of room and glyphs 8 wide, a line
  // may have 50 characters. At 4 it stops even if that is too wide, and the view scrolls sideways.
  size_t per_line = 16;
  while (per_line > 4 && int(HexLineLength(per_line)) * glyph > room) per_line /= 2;
  // Most resizes do not change the count; leaving the text alone then keeps the scroll position
  // and selection.
  if (per_line == per_line_ && !hex_->document()->isEmpty()) return;
  per_line_ = per_line;
  hex_->setPlainText(QString::fromLatin1(HexDump(bytes_, 4096, per_line)));
}

}  // namespace vantrel::ui
