// SPDX-License-Identifier: GPL-3.0-or-later
// The pages of the explorer's preview pane, one per way of showing an entry:
// frames (a creature's or a layered bitmap's, animated), a table's cells, a
// sound to play, any other entry's first bytes as hex and text. The pane
// keeps them in one list and shows an entry on the first page that takes it;
// a new way of showing is one more page in that list.
#pragma once

#include <QAbstractTableModel>
#include <QWidget>
#include <functional>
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
class QTableView;

namespace vantrel::ui {

class FramePlayer;

// What a page may do to the pane around it.
struct PageHost {
  std::function<void(const QString&)> say;   // the line above the page
  std::function<void(const QString&)> fail;  // the entry cannot be shown: why, and no page
  std::function<uint64_t()> showing;         // counts the entries the pane was told to show
  std::function<void(QWidget*)> turn_to;     // shows another page in the pane
};

class PreviewPage : public QWidget {
  Q_OBJECT
 public:
  PreviewPage(QWidget* parent, const char* name, const PageHost& host) : QWidget(parent), name_(name), host_(host) {}
  const char* Name() const { return name_; }  // "frames", "table", "sound", "bytes"
  // Whether it shows an entry of this kind, read so.
  virtual bool Takes(PreviewKind kind, const EntryBytes& read) const = 0;
  // Shows it (the line above the page said); false when there is nothing to show on the page.
  virtual bool Show(EntryBytes read, const EntryRow& row) = 0;
  virtual void Clear() = 0;  // another entry, or none

 protected:
  const char* name_;
  PageHost host_;
};

class FramesPage final : public PreviewPage {
  Q_OBJECT
 public:
  FramesPage(QWidget* parent, const PageHost& host);
  bool Takes(PreviewKind kind, const EntryBytes&) const override { return kind == PreviewKind::kFrames; }
  bool Show(EntryBytes read, const EntryRow& row) override;
  void Clear() override;
  const std::vector<image::Frame>& Frames() const { return frames_; }
  int Current() const { return current_; }

 private:
  void ShowFrame(int index);
  QLabel* picture_;
  QLabel* frameSize_;  // the frame shown: its name and size
  QSlider* slider_;
  QCheckBox *transparent_, *antialias_, *animate_;
  FramePlayer* player_;
  std::vector<image::Frame> frames_;
  int current_ = 0;
};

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

class TablePage final : public PreviewPage {
  Q_OBJECT
 public:
  // A table larger than this shows its first kFirstRows rows at once, the
  // rest as soon as the window has painted them.
  static constexpr size_t kLargeTable = 1u << 20;
  static constexpr int32_t kFirstRows = 1000;

  TablePage(QWidget* parent, const PageHost& host);
  bool Takes(PreviewKind kind, const EntryBytes&) const override { return kind == PreviewKind::kTable; }
  bool Show(EntryBytes read, const EntryRow& row) override;
  void Clear() override;
  const TablePreviewModel* Model() const { return model_; }

 private:
  QTableView* view_;
  TablePreviewModel* model_;
};

class SoundPage final : public PreviewPage {
  Q_OBJECT
 public:
  SoundPage(QWidget* parent, const PageHost& host);
  // A sound too long to hold whole goes to the bytes page.
  bool Takes(PreviewKind kind, const EntryBytes& read) const override {
    return kind == PreviewKind::kSound && !read.cut;
  }
  bool Show(EntryBytes read, const EntryRow& row) override;
  void Clear() override;
  qint64 Duration() const { return duration_; }
  bool CanPlay() const;

 private:
  void MakePlayer();
  QPushButton* play_;
  QSlider* position_;
  QLabel* time_;
  QLabel* note_;
  QMediaPlayer* player_ = nullptr;  // made with the first sound
  QAudioOutput* audio_ = nullptr;   // none without an audio device
  QBuffer* buffer_ = nullptr;
  QByteArray* bytes_ = nullptr;
  qint64 duration_ = -1;
};

// The game's strings as text, through the code page; its bytes (hex) a click away.
class BytesPage;
class TextPage final : public PreviewPage {
  Q_OBJECT
 public:
  // `bytes`: the page that shows the entry's bytes when asked for.
  TextPage(QWidget* parent, const PageHost& host, BytesPage* bytes);
  bool Takes(PreviewKind kind, const EntryBytes&) const override { return kind == PreviewKind::kText; }
  bool Show(EntryBytes read, const EntryRow& row) override;
  void Clear() override;

 private:
  QPlainTextEdit* text_;
  BytesPage* bytesPage_;
  EntryBytes read_;
  EntryRow row_;
};

class BytesPage final : public PreviewPage {
  Q_OBJECT
 public:
  BytesPage(QWidget* parent, const PageHost& host);
  bool Takes(PreviewKind, const EntryBytes&) const override { return true; }  // any entry
  bool Show(EntryBytes read, const EntryRow& row) override;
  void Clear() override;
  QString Text() const;
  size_t PerLine() const { return per_line_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Lay();  // bytes_, as many a line as the page's width holds
  QPlainTextEdit* hex_;
  std::string bytes_;
  size_t per_line_ = 0;
};

}  // namespace vantrel::ui
