// SPDX-License-Identifier: GPL-3.0-or-later
// The explorer's preview pane.
#include "preview_pane.h"

#include <QBuffer>
#include <QCheckBox>
#include <QDir>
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
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "codepage.h"
#include "frame_image.h"
#include "platform/sinks.h"

#ifdef VANTREL_WITH_AUDIO
#include <QAudioDevice>
#include <QAudioOutput>
#include <QMediaDevices>
#include <QMediaPlayer>
#endif

namespace vantrel::ui {

QVariant TablePreviewModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole)) return {};
  return FromGame(grid_.Cell(index.row(), index.column()));
}

void TablePreviewModel::Reset(table::TableGrid grid) {
  beginResetModel();
  grid_ = std::move(grid);
  endResetModel();
}

PreviewPane::PreviewPane(QWidget* parent) : QWidget(parent) {
  setObjectName("PreviewPane");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  summary_ = new QLabel(this);
  summary_->setObjectName("PreviewSummary");
  summary_->setWordWrap(true);
  summary_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  pages_ = new QStackedWidget(this);
  layout->addWidget(summary_);
  layout->addWidget(pages_, 1);

  // Frames: the picture, a slider over the frames, the viewer's check boxes.
  framesPage_ = new QWidget(pages_);
  auto* frames = new QVBoxLayout(framesPage_);
  frames->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(framesPage_);
  picture_ = new QLabel(scroll);
  picture_->setObjectName("PreviewPicture");
  picture_->setAlignment(Qt::AlignCenter);
  scroll->setWidget(picture_);
  scroll->setWidgetResizable(true);
  frameSlider_ = new QSlider(Qt::Horizontal, framesPage_);
  frameSlider_->setObjectName("PreviewFrame");
  auto* boxes = new QHBoxLayout;
  transparent_ = new QCheckBox("Transparent", framesPage_);
  transparent_->setObjectName("PreviewTransparent");
  transparent_->setChecked(true);
  antialias_ = new QCheckBox("Antialiasing", framesPage_);
  antialias_->setObjectName("PreviewAntialias");
  animate_ = new QCheckBox("Animated", framesPage_);
  animate_->setObjectName("PreviewAnimated");
  animate_->setChecked(true);
  for (QCheckBox* b : {animate_, transparent_, antialias_}) boxes->addWidget(b);
  boxes->addStretch(1);
  frames->addWidget(scroll, 1);
  frames->addWidget(frameSlider_);
  frames->addLayout(boxes);
  timer_ = new QTimer(this);
  timer_->setInterval(kFrameDelayMs);
  connect(timer_, &QTimer::timeout, this, [this] {
    if (!frames_.empty()) ShowFrame((current_ + 1) % int(frames_.size()));
  });
  connect(frameSlider_, &QSlider::valueChanged, this, [this](int v) {
    if (v != current_) ShowFrame(v);
  });
  for (QCheckBox* b : {transparent_, antialias_})
    connect(b, &QCheckBox::toggled, this, [this] { ShowFrame(current_); });
  connect(animate_, &QCheckBox::toggled, this, [this](bool on) {
    if (on && frames_.size() > 1)
      timer_->start();
    else
      timer_->stop();
  });

  // A table, read only.
  table_ = new QTableView(pages_);
  table_->setObjectName("PreviewTable");
  tableModel_ = new TablePreviewModel(table_);
  table_->setModel(tableModel_);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->verticalHeader()->setDefaultSectionSize(18);

  // Anything else: the first bytes.
  hex_ = new QPlainTextEdit(pages_);
  hex_->setObjectName("PreviewHex");
  hex_->setReadOnly(true);
  hex_->setLineWrapMode(QPlainTextEdit::NoWrap);
  hex_->setFont(QFont("monospace"));
  hex_->viewport()->installEventFilter(this);  // laid out again for the pane's width
  emptyPage_ = new QWidget(pages_);
  soundPage_ = BuildSoundPage();
  // Before any row is shown: what the pane is for.
  startPage_ = new QLabel("Select an entry to preview it", pages_);
  startPage_->setObjectName("PreviewStart");
  startPage_->setAlignment(Qt::AlignCenter);
  startPage_->setEnabled(false);  // the palette's quiet text colour, light or dark
  for (QWidget* page : {emptyPage_, framesPage_, static_cast<QWidget*>(table_), static_cast<QWidget*>(hex_), soundPage_,
                        static_cast<QWidget*>(startPage_)})
    pages_->addWidget(page);
  Clear();
}

// A sound: Play/Stop, the position, the length; and a note when it cannot be played here.
QWidget* PreviewPane::BuildSoundPage() {
  auto* page = new QWidget(pages_);
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  auto* controls = new QHBoxLayout;
  play_ = new QPushButton("Play", page);
  play_->setObjectName("PreviewPlay");
  position_ = new QSlider(Qt::Horizontal, page);
  position_->setObjectName("PreviewPosition");
  soundTime_ = new QLabel(page);
  soundTime_->setObjectName("PreviewSoundTime");
  controls->addWidget(play_);
  controls->addWidget(position_, 1);
  controls->addWidget(soundTime_);
  soundNote_ = new QLabel(page);
  soundNote_->setObjectName("PreviewSoundNote");
  soundNote_->setWordWrap(true);
  column->addLayout(controls);
  column->addWidget(soundNote_);
  column->addStretch(1);
  return page;
}

namespace {
QString Clock(qint64 ms) {
  return QString("%1:%2.%3").arg(ms / 60000).arg(ms / 1000 % 60, 2, 10, QChar('0')).arg(ms % 1000 / 100);
}
}  // namespace

bool PreviewPane::CanPlay() const { return play_->isEnabled(); }

void PreviewPane::StopSound() {
#ifdef VANTREL_WITH_AUDIO
  if (player_) {
    player_->stop();
    player_->setSourceDevice(nullptr);
  }
#endif
  delete soundBuffer_;
  soundBuffer_ = nullptr;
  delete soundBytes_;
  soundBytes_ = nullptr;
  duration_ = -1;
}

void PreviewPane::ShowSound(std::string bytes, const EntryRow& row) {
  summary_->setText(QString("%1: MP3, %2 bytes").arg(FromGame(row.object_name)).arg(bytes.size()));
  pages_->setCurrentWidget(soundPage_);
  soundTime_->setText("");
  position_->setRange(0, 0);
  play_->setText("Play");
#ifdef VANTREL_WITH_AUDIO
  if (!player_) {
    // Qt's FFmpeg backend decodes from memory with or without an audio
    // device; the GStreamer one waits for a device before it reads anything.
    const QString ffmpeg = QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/multimedia";
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND") && QFileInfo::exists(ffmpeg) &&
        !QDir(ffmpeg).entryList({"*ffmpeg*"}).isEmpty())
      qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    player_ = new QMediaPlayer(this);
    if (!QMediaDevices::audioOutputs().isEmpty()) {
      audio_ = new QAudioOutput(this);
      player_->setAudioOutput(audio_);
    }
    connect(player_, &QMediaPlayer::durationChanged, this, [this](qint64 ms) {
      duration_ = ms;
      position_->setRange(0, int(ms));
      soundTime_->setText(Clock(player_->position()) + " / " + Clock(ms));
    });
    connect(player_, &QMediaPlayer::positionChanged, this, [this](qint64 ms) {
      if (!position_->isSliderDown()) position_->setValue(int(ms));
      soundTime_->setText(Clock(ms) + " / " + Clock(duration_ < 0 ? 0 : duration_));
    });
    connect(player_, &QMediaPlayer::playbackStateChanged, this, [this](QMediaPlayer::PlaybackState state) {
      play_->setText(state == QMediaPlayer::PlayingState ? "Stop" : "Play");
    });
    connect(player_, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error, const QString& why) {
      soundNote_->setText("The sound cannot be read: " + why);
    });
    connect(play_, &QPushButton::clicked, this, [this] {
      if (player_->playbackState() == QMediaPlayer::PlayingState)
        player_->stop();
      else
        player_->play();
    });
    connect(position_, &QSlider::sliderMoved, player_, [this](int ms) { player_->setPosition(ms); });
  }
  soundBytes_ = new QByteArray(bytes.data(), qsizetype(bytes.size()));
  std::string().swap(bytes);  // one copy of the entry is enough
  soundBuffer_ = new QBuffer(soundBytes_);
  soundBuffer_->open(QIODevice::ReadOnly);
  player_->setSourceDevice(soundBuffer_, QUrl("entry.mp3"));
  play_->setEnabled(audio_ != nullptr);
  soundNote_->setText(audio_ ? QString() : QString("No audio device here: the sound cannot be played."));
#else
  play_->setEnabled(false);
  soundNote_->setText("This build has no sound player.");
#endif
}

void PreviewPane::Clear() {
  ++shown_;
  StopSound();
  timer_->stop();
  frames_.clear();
  current_ = 0;
  picture_->clear();
  tableModel_->Reset({});
  hex_->clear();
  hexBytes_.clear();
  summary_->setText("");
  pages_->setCurrentWidget(startPage_);
}

bool PreviewPane::eventFilter(QObject* watched, QEvent* event) {
  if (watched == hex_->viewport() && event->type() == QEvent::Resize && !hexBytes_.empty()) ShowHex();
  return QWidget::eventFilter(watched, event);
}

void PreviewPane::ShowNote(const QString& text) {
  Clear();
  summary_->setText(text);
  pages_->setCurrentWidget(emptyPage_);
}

QString PreviewPane::Summary() const { return summary_->text(); }

QString PreviewPane::Page() const {
  QWidget* w = pages_->currentWidget();
  return w == framesPage_  ? "frames"
         : w == table_     ? "table"
         : w == hex_       ? "bytes"
         : w == soundPage_ ? "sound"
         : w == startPage_ ? "start"
                           : "none";
}

QString PreviewPane::HexText() const { return hex_->toPlainText(); }

void PreviewPane::Fail(const QString& why) {
  pages_->setCurrentWidget(emptyPage_);
  summary_->setText(why);
}

namespace {
// Frames, tables and sounds are read whole (up to the limit); other kinds only as far as shown.
uint64_t ReadLimit(PreviewKind kind) {
  const bool whole = kind == PreviewKind::kFrames || kind == PreviewKind::kTable || kind == PreviewKind::kSound;
  return whole ? PreviewPane::kMaxEntryBytes : 4096;
}
}  // namespace

void PreviewPane::ShowEntry(const std::string& archive, const std::optional<EntryRow>& row,
                            const FileIdentity* listed) {
  Clear();
  if (!row) return;
  const PreviewKind kind = PreviewKindOf(*row);
  if (kind == PreviewKind::kExtra) return ShowNote("Extra object " + FromGame(row->object_name) + " (no data)");
  EntryBytes read = ReadEntryBytes(archive, *row, ReadLimit(kind), listed);
  if (read.Fatal()) return Fail(FromMessage(read.First(Grade::kFatal)));
  ShowRead(std::move(read), *row);
}

void PreviewPane::ShowFile(const std::string& file, const EntryRow& row, const QString& note) {
  Clear();
  const PreviewKind kind = PreviewKindOf(row);
  EntryBytes read = ReadFileBytes(file, ReadLimit(kind));
  if (read.Fatal()) return Fail(note + "\n" + FromMessage(read.First(Grade::kFatal)));
  EntryRow shown = row;  // the sizes of what Save would write
  shown.unpacked_size = uint32_t(std::min<uint64_t>(read.size, UINT32_MAX));
  ShowRead(std::move(read), shown);
  summary_->setText(note + "\n" + summary_->text());
}

void PreviewPane::ShowRead(EntryBytes read, const EntryRow& row) {
  const PreviewKind kind = PreviewKindOf(row);
  switch (kind) {
    case PreviewKind::kFrames:
      ShowFrames(read.bytes, row.object_type == "layers" ? image::ImageKind::Layer : image::ImageKind::Creature, row);
      break;
    case PreviewKind::kTable: ShowTable(std::move(read.bytes), row); break;
    case PreviewKind::kSound:
      if (!read.cut) {
        ShowSound(std::move(read.bytes), row);
        break;
      }
      [[fallthrough]];  // too long to hold: its first bytes
    default: ShowBytes(read, row); break;
  }
  if (summary_->text().isEmpty())
    summary_->setText(FromGame(row.object_type) +
                      QString(", %1 bytes packed, %2 unpacked").arg(row.stored_size).arg(row.unpacked_size));
}

void PreviewPane::ShowFrames(const std::string& bytes, image::ImageKind kind, const EntryRow& row) {
  image::DecoderState state;
  NullProgress quiet;
  image::DecodeResult decoded = image::DecodeFrames(bytes, kind, state, quiet);
  frames_ = std::move(decoded.frames);
  // The size of what is shown: the largest frame (a layered bitmap's layers
  // may each be smaller than the picture).
  int width = 0, height = 0;
  bool same = true;
  for (const image::Frame& f : frames_) {
    same = same && f.width == frames_[0].width && f.height == frames_[0].height;
    width = std::max(width, f.width);
    height = std::max(height, f.height);
  }
  QString text =
      QString("%1: %2 frames, %3 x %4").arg(FromGame(row.object_name)).arg(frames_.size()).arg(width).arg(height);
  if (!same) text += " at most";
  if (!decoded.Succeeded()) text += "\n" + FromMessage(decoded.Reason());
  summary_->setText(text);
  if (frames_.empty()) return;
  frameSlider_->setRange(0, int(frames_.size()) - 1);
  pages_->setCurrentWidget(framesPage_);
  ShowFrame(0);
  if (animate_->isChecked() && frames_.size() > 1) timer_->start();
}

void PreviewPane::ShowFrame(int index) {
  if (index < 0 || index >= int(frames_.size())) return;
  current_ = index;
  frameSlider_->setValue(index);
  const image::Frame& f = frames_[size_t(index)];
  picture_->setPixmap(QPixmap::fromImage(FrameToImage(f, antialias_->isChecked(), transparent_->isChecked())));
}

void PreviewPane::ShowTable(std::string bytes, const EntryRow& row) {
  const bool large = bytes.size() > kLargeTable;
  table::TableGrid grid;
  const table::LoadResult loaded = table::DecodeTable(bytes, row.object_name, grid, large ? kFirstRows : -1);
  if (!loaded.Succeeded()) return Fail(FromMessage(loaded.First(Grade::kFatal)));
  const QString name = FromGame(row.object_name);
  summary_->setText(QString("%1: %2 rows").arg(name).arg(loaded.row_count));
  tableModel_->Reset(std::move(grid));
  pages_->setCurrentWidget(table_);
  if (!large || loaded.row_count <= kFirstRows) return;
  // The rest once these rows are on screen, unless another entry came first.
  summary_->setText(
      QString("%1: the first %2 of %3 rows (reading the rest)").arg(name).arg(kFirstRows).arg(loaded.row_count));
  QTimer::singleShot(0, this, [this, bytes = std::move(bytes), name, showing = shown_, label = row.object_name] {
    if (showing != shown_) return;
    table::TableGrid whole;
    const table::LoadResult all = table::DecodeTable(bytes, label, whole);
    if (!all.Succeeded()) return Fail(FromMessage(all.First(Grade::kFatal)));
    tableModel_->Reset(std::move(whole));
    summary_->setText(QString("%1: %2 rows").arg(name).arg(all.row_count));
  });
}

void PreviewPane::ShowBytes(const EntryBytes& read, const EntryRow& row) {
  summary_->setText(QString("%1, %2 bytes packed, %3 unpacked; the first bytes:")
                        .arg(FromGame(row.object_type))
                        .arg(row.stored_size)
                        .arg(row.unpacked_size));
  hexBytes_ = read.bytes.substr(0, 4096);
  pages_->setCurrentWidget(hex_);
  ShowHex();
}

void PreviewPane::ShowHex() {
  // 16 bytes a line where the pane is wide enough, else 8 or 4: the text column stays in view.
  const int room = hex_->viewport()->width() - 2 * int(hex_->document()->documentMargin());
  const int glyph = std::max(1, hex_->fontMetrics().horizontalAdvance('0'));
  size_t per_line = 16;
  while (per_line > 4 && int(HexLineLength(per_line)) * glyph > room) per_line /= 2;
  if (per_line == hexPerLine_ && !hex_->document()->isEmpty()) return;
  hexPerLine_ = per_line;
  hex_->setPlainText(QString::fromLatin1(HexDump(hexBytes_, 4096, per_line)));
}

}  // namespace vantrel::ui
