// SPDX-License-Identifier: GPL-3.0-or-later
// The explorer's preview pane: the current row's entry, read from the archive
// (no file written): a creature's or a layered bitmap's frames, animated; a
// table's cells; any other entry's first bytes as hex and text; an extra
// object's name and link; or why the entry cannot be read.
#pragma once

#include <QAbstractTableModel>
#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include "explorer/core/preview.h"
#include "image/decode.h"
#include "table/table_file.h"

class QBuffer;
class QCheckBox;
class QMediaPlayer;
class QAudioOutput;
class QPushButton;
class QLabel;
class QPlainTextEdit;
class QSlider;
class QStackedWidget;
class QTableView;
class QTimer;

namespace vantrel::ui {

// A table's cells, read only, through the code page chosen for tables.
class TablePreviewModel final : public QAbstractTableModel {
 public:
  using QAbstractTableModel::QAbstractTableModel;
  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : grid_.RowCount(); }
  int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : grid_.cols; }
  QVariant data(const QModelIndex& index, int role) const override;
  void Reset(table::TableGrid grid);

 private:
  table::TableGrid grid_;
};

class PreviewPane final : public QWidget {
  Q_OBJECT
 public:
  explicit PreviewPane(QWidget* parent = nullptr);

  // Shows entry `row` of the archive listed as `listed` (none: an empty pane).
  // Table texts are shown in the code page `page`.
  void ShowEntry(const std::string& archive, const std::optional<EntryRow>& row, const FileIdentity* listed);
  void Clear();  // back to "Select an entry to preview it"
  // Only a line of text.
  void ShowNote(const QString& text);
  // What Save would write for entry `row`: the file staged for it, shown as
  // that kind, under `note` ("added from ... (not saved yet)").
  void ShowFile(const std::string& file, const EntryRow& row, const QString& note);

  // What the pane shows, for tests.
  QString Summary() const;  // the line above the page
  QString Page() const;     // "frames", "table", "sound", "bytes", "start" (nothing shown yet) or "none"
  const std::vector<image::Frame>& Frames() const { return frames_; }
  int CurrentFrame() const { return current_; }  // 0-based
  const TablePreviewModel* Table() const { return tableModel_; }
  QString HexText() const;
  size_t HexPerLine() const { return hexPerLine_; }  // bytes a line of the hex page
  // The sound shown: its length as the decoder found it (-1 until known or
  // without a player); whether it can be played here.
  qint64 SoundDuration() const { return duration_; }
  bool CanPlay() const;

  // Entries larger than this are previewed from their first bytes only.
  static constexpr uint64_t kMaxEntryBytes = 64ull << 20;
  static constexpr int kFrameDelayMs = 100;  // the image viewer's default speed
  // A table larger than this shows its first kFirstRows rows at once, the
  // rest as soon as the window has painted them.
  static constexpr size_t kLargeTable = 1u << 20;
  static constexpr int32_t kFirstRows = 1000;

 private:
  void ShowRead(EntryBytes read, const EntryRow& row);  // the bytes read, as the row's kind
  void ShowFrame(int index);
  void ShowFrames(const std::string& bytes, image::ImageKind kind, const EntryRow& row);
  void ShowTable(std::string bytes, const EntryRow& row);
  void ShowBytes(const EntryBytes& read, const EntryRow& row);
  void ShowHex();  // hexBytes_, as many a line as the pane's width holds
  bool eventFilter(QObject* watched, QEvent* event) override;
  void ShowSound(std::string bytes, const EntryRow& row);
  QWidget* BuildSoundPage();
  void StopSound();
  void Fail(const QString& why);

  QLabel* summary_;
  QStackedWidget* pages_;
  QWidget* framesPage_;
  QLabel* picture_;
  QSlider* frameSlider_;
  QCheckBox* transparent_;
  QCheckBox* antialias_;
  QCheckBox* animate_;
  QTimer* timer_;
  QTableView* table_;
  TablePreviewModel* tableModel_;
  QPlainTextEdit* hex_;
  QWidget* emptyPage_;
  QLabel* startPage_;
  std::string hexBytes_;  // the bytes the hex page shows
  size_t hexPerLine_ = 0;
  QWidget* soundPage_;
  QPushButton* play_;
  QSlider* position_;
  QLabel* soundTime_;
  QLabel* soundNote_;
  QMediaPlayer* player_ = nullptr;  // made with the first sound
  QAudioOutput* audio_ = nullptr;   // none without an audio device
  QBuffer* soundBuffer_ = nullptr;
  QByteArray* soundBytes_ = nullptr;
  qint64 duration_ = -1;
  std::vector<image::Frame> frames_;
  int current_ = 0;
  uint64_t shown_ = 0;  // counts what the pane was told to show: a deferred step for an older entry stops
};

}  // namespace vantrel::ui
