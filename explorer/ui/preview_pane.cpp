// SPDX-License-Identifier: GPL-3.0-or-later
// The explorer's preview pane.
#include "preview_pane.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSlider>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "codepage.h"
#include "frame_image.h"
#include "platform/sinks.h"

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
  emptyPage_ = new QWidget(pages_);
  for (QWidget* page : {emptyPage_, framesPage_, static_cast<QWidget*>(table_), static_cast<QWidget*>(hex_)})
    pages_->addWidget(page);
  Clear();
}

void PreviewPane::Clear() {
  ++shown_;
  timer_->stop();
  frames_.clear();
  current_ = 0;
  picture_->clear();
  tableModel_->Reset({});
  hex_->clear();
  summary_->setText("");
  pages_->setCurrentWidget(emptyPage_);
}

QString PreviewPane::Summary() const { return summary_->text(); }

QString PreviewPane::Page() const {
  QWidget* w = pages_->currentWidget();
  return w == framesPage_ ? "frames" : w == table_ ? "table" : w == hex_ ? "bytes" : "none";
}

QString PreviewPane::HexText() const { return hex_->toPlainText(); }

void PreviewPane::Fail(const QString& why) {
  pages_->setCurrentWidget(emptyPage_);
  summary_->setText(why);
}

void PreviewPane::ShowEntry(const std::string& archive, const std::optional<EntryRow>& row,
                            const FileIdentity* listed) {
  Clear();
  if (!row) return;
  const PreviewKind kind = PreviewKindOf(*row);
  const QString sizes = QString("%1 bytes packed, %2 unpacked").arg(row->stored_size).arg(row->unpacked_size);
  if (kind == PreviewKind::kExtra) {
    summary_->setText("Extra object " + FromGame(row->object_name) + " (no data)");
    return;
  }
  // Frames and tables are read whole (up to the limit); other kinds (sounds too) only as far as shown.
  const uint64_t limit = kind == PreviewKind::kFrames || kind == PreviewKind::kTable ? kMaxEntryBytes : 4096;
  EntryBytes read = ReadEntryBytes(archive, *row, limit, listed);
  if (read.Fatal()) return Fail(FromMessage(read.First(Grade::kFatal)));
  switch (kind) {
    case PreviewKind::kFrames:
      ShowFrames(read.bytes, row->object_type == "layers" ? image::ImageKind::Layer : image::ImageKind::Creature, *row);
      break;
    case PreviewKind::kTable: ShowTable(std::move(read.bytes), *row); break;
    default: ShowBytes(read, *row); break;
  }
  if (summary_->text().isEmpty()) summary_->setText(FromGame(row->object_type) + ", " + sizes);
}

void PreviewPane::ShowFrames(const std::string& bytes, image::ImageKind kind, const EntryRow& row) {
  image::DecoderState state;
  NullProgress quiet;
  image::DecodeResult decoded = image::DecodeFrames(bytes, kind, state, quiet);
  frames_ = std::move(decoded.frames);
  QString text = QString("%1: %2 frames, %3 x %4")
                     .arg(FromGame(row.object_name))
                     .arg(frames_.size())
                     .arg(state.last_width)
                     .arg(state.last_height);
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
  hex_->setPlainText(QString::fromLatin1(HexDump(read.bytes, 4096)));
  pages_->setCurrentWidget(hex_);
}

}  // namespace vantrel::ui
