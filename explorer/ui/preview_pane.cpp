// SPDX-License-Identifier: GPL-3.0-or-later
// The explorer's preview pane.
#include "preview_pane.h"

#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "codepage.h"
#include "texts.h"

namespace vantrel::ui {

// Puts one archive entry or staged file on the first page that accepts it, under a summary line.
// Each request starts with Clear, which advances shown_ and resets the pages; the bytes are then
// read up to a limit set by kind, and ShowRead offers them to pages_ in order. Pages report back
// through the PageHost callbacks, which set the summary, switch the stack or fail.
PreviewPane::PreviewPane(QWidget* parent) : QWidget(parent) {
  setObjectName("PreviewPane");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  summary_ = new QLabel(this);
  summary_->setObjectName("PreviewSummary");
  summary_->setWordWrap(true);
  summary_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  stack_ = new QStackedWidget(this);
  layout->addWidget(summary_);
  layout->addWidget(stack_, 1);

  const PageHost host{[this](const QString& text) { summary_->setText(text); },
                      [this](const QString& why) { Fail(why); }, [this] { return shown_; },
                      [this](QWidget* page) { stack_->setCurrentWidget(page); }};
  frames_ = new FramesPage(stack_, host);
  table_ = new TablePage(stack_, host);
  sound_ = new SoundPage(stack_, host);
  bytes_ = new BytesPage(stack_, host);
  // Order decides who gets an entry, since ShowRead stops at the first taker: bytes_ accepts
  // anything, so it must stay last. It is still created earlier, because TextPage needs its
  // pointer.
  pages_ = {frames_, table_, sound_, new TextPage(stack_, host, bytes_), bytes_};
  emptyPage_ = new QWidget(stack_);
  // Before any row is shown: what the pane is for.
  startPage_ = new QLabel(ExplorerText::tr("Select an entry to preview it"), stack_);
  startPage_->setObjectName("PreviewStart");
  startPage_->setAlignment(Qt::AlignCenter);
  startPage_->setEnabled(false);  // the palette's quiet text colour, light or dark
  stack_->addWidget(emptyPage_);
  for (PreviewPage* page : pages_) stack_->addWidget(page);
  stack_->addWidget(startPage_);
  Clear();
}

void PreviewPane::Clear() {
  // Advanced before the pages are cleared, so a deferred step that compares its saved number with
  // the host's sees that it is outdated.
  ++shown_;
  for (PreviewPage* page : pages_) page->Clear();
  summary_->setText("");
  stack_->setCurrentWidget(startPage_);
}

void PreviewPane::ShowNote(const QString& text) {
  Clear();
  summary_->setText(text);
  stack_->setCurrentWidget(emptyPage_);
}

QString PreviewPane::Summary() const { return summary_->text(); }

QString PreviewPane::Page() const {
  QWidget* w = stack_->currentWidget();
  if (w == startPage_) return "start";
  for (const PreviewPage* page : pages_)
    if (w == page) return page->Name();
  return "none";
}

// Leaves shown_ and the pages' contents alone. A page calling this from Show must return false, or
// ShowRead brings that page back to the front.
void PreviewPane::Fail(const QString& why) {
  stack_->setCurrentWidget(emptyPage_);
  summary_->setText(why);
}

namespace {
// Frames, tables and sounds are read whole (up to the limit); other kinds only as far as shown.
uint64_t ReadLimit(PreviewKind kind) {
  const bool whole = kind == PreviewKind::kFrames || kind == PreviewKind::kTable || kind == PreviewKind::kSound ||
                     kind == PreviewKind::kText;
  return whole ? PreviewPane::kMaxEntryBytes : 4096;
}
}  // namespace

void PreviewPane::ShowEntry(const std::string& archive, const std::optional<EntryRow>& row,
                            const FileIdentity* listed) {
  Clear();
  if (!row) return;
  const PreviewKind kind = PreviewKindOf(*row);
  if (kind == PreviewKind::kExtra)
    return ShowNote(ExplorerText::tr("Extra object %1 (no data)").arg(FromGame(row->object_name)));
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
  // Clamped before narrowing: a 5 GiB file shows as 4294967295 bytes, where a bare cast would wrap
  // to 1073741824.
  shown.unpacked_size = uint32_t(std::min<uint64_t>(read.size, UINT32_MAX));
  ShowRead(std::move(read), shown);
  // The note goes in last: set earlier, it would make the summary non-empty and ShowRead would
  // skip its default size line.
  summary_->setText(note + "\n" + summary_->text());
}

void PreviewPane::ShowRead(EntryBytes read, const EntryRow& row) {
  const PreviewKind kind = PreviewKindOf(row);
  for (PreviewPage* page : pages_) {
    if (!page->Takes(kind, read)) continue;
    // The bytes are moved into this page, so no later page can be tried even when Show returns
    // false; the stack then stays as Clear or the page's own callbacks left it.
    if (page->Show(std::move(read), row)) stack_->setCurrentWidget(page);
    break;
  }
  if (summary_->text().isEmpty())
    summary_->setText(FromGame(row.object_type) +
                      ExplorerText::tr(", %1 bytes packed, %2 unpacked").arg(row.stored_size).arg(row.unpacked_size));
}

}  // namespace vantrel::ui
