// SPDX-License-Identifier: GPL-3.0-or-later
// The explorer's preview pane: the current row's entry, read from the archive
// (no file written), on the page that shows its kind (preview_pages.h); an
// extra object's name; or why the entry cannot be read.
#pragma once

#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include "explorer/core/preview.h"
#include "image/decode.h"
#include "preview_pages.h"

class QLabel;
class QStackedWidget;

namespace vantrel::ui {

class PreviewPane final : public QWidget {
  Q_OBJECT
 public:
  explicit PreviewPane(QWidget* parent = nullptr);

  // Shows entry `row` of the archive listed as `listed` (none: an empty pane).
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
  const std::vector<image::Frame>& Frames() const { return frames_->Frames(); }
  int CurrentFrame() const { return frames_->Current(); }  // 0-based
  const TablePreviewModel* Table() const { return table_->Model(); }
  QString HexText() const { return bytes_->Text(); }
  size_t HexPerLine() const { return bytes_->PerLine(); }  // bytes a line of the hex page
  // The sound shown: its length as the decoder found it (-1 until known or
  // without a player); whether it can be played here.
  qint64 SoundDuration() const { return sound_->Duration(); }
  bool CanPlay() const { return sound_->CanPlay(); }

  // Entries larger than this are previewed from their first bytes only.
  static constexpr uint64_t kMaxEntryBytes = 64ull << 20;
  static constexpr size_t kLargeTable = TablePage::kLargeTable;
  static constexpr int32_t kFirstRows = TablePage::kFirstRows;

 private:
  void ShowRead(EntryBytes read, const EntryRow& row);  // the bytes read, on the first page that takes them
  void Fail(const QString& why);

  QLabel* summary_;
  QStackedWidget* stack_;
  std::vector<PreviewPage*> pages_;  // in the order they are offered an entry; the bytes page takes any
  FramesPage* frames_;
  TablePage* table_;
  SoundPage* sound_;
  BytesPage* bytes_;
  QWidget* emptyPage_;
  QLabel* startPage_;
  uint64_t shown_ = 0;  // counts what the pane was told to show: a deferred step for an older entry stops
};

}  // namespace vantrel::ui
