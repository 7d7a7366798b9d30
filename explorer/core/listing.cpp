// SPDX-License-Identifier: GPL-3.0-or-later
// Listing an archive: the index reader that hands its records over as entry
// rows, and the row lists that keep them for the grid.
#include "listing.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <system_error>

#include "binio.h"
#include "buildinfo.h"
#include "h4r/record.h"
#include "platform/files.h"
#include "platform/peversion.h"
#include "platform/registry.h"
#include "plugins.h"
#include "text.h"

namespace vantrel {

namespace fs = std::filesystem;

// Turns an archive's index into entry rows and packs them for random access. ReadArchiveIndex
// hands h4r::ReadIndex a local record sink that filters by type, fills one reused row and passes
// it to the caller's RowSink; EntryList is one such sink. Its AddEntryRow appends the texts to
// text_ and a fixed-size Packed record to rows_, and the getters rebuild cells from those two.
// Reorder moves Packed records only, so views returned by Text stay valid across it.
std::string EntryRow::Cell(int column) const {
  switch (column) {
    case kColOffset: return extra ? "0" : U32ToText(offset);
    case kColStoredSize: return extra ? "0" : U32ToText(stored_size);
    case kColUnpackedSize: return extra ? "0" : U32ToText(unpacked_size);
    case kColObjectType: return object_type;
    case kColObjectName: return object_name;
    case kColDeveloperPath: return developer_path;
    default: return {};
  }
}

// The object type's characters are not stored, only their count, so object_type must be the start
// of object_name. The row number is ignored: a row's index is its order of arrival.
void EntryList::AddEntryRow(const EntryRow& row, int) {
  constexpr size_t kRowsPerBlock = size_t(1) << kRowShift, kTextBlock = size_t(1) << kTextShift;
  // dev_len has 16 bits, so a longer developer path is cut to 65535 bytes.
  const size_t dev_len = row.extra ? 0 : std::min<size_t>(row.developer_path.size(), 0xFFFF);
  const size_t bytes = row.object_name.size() + dev_len;
  // A row's texts stay within one block so that a single view can cover them. With 1048000 bytes
  // used, a row of 600 would pass 1048576 and opens a new block, leaving the last 576 bytes
  // unused.
  if (text_.empty() || text_.back().size() + bytes > kTextBlock) {
    text_.emplace_back();
    text_.back().reserve(kTextBlock);
  }
  std::string& text = text_.back();
  Packed p{};
  // Block 2, offset 100 becomes 2 * 1048576 + 100 = 2097252; Texts shifts and masks it back into 2
  // and 100. It must be taken before the texts are appended.
  p.text_at = (uint64_t(text_.size() - 1) << kTextShift) | text.size();
  p.offset = row.offset;
  p.stored = row.stored_size;
  p.unpacked = row.unpacked_size;
  p.name_len = uint32_t(row.object_name.size());
  p.type_len = uint32_t(row.object_type.size()) & 0x7FFFFFFF;
  p.extra = row.extra ? 1 : 0;
  p.dev_len = uint16_t(dev_len);
  text += row.object_name;
  text.append(row.developer_path, 0, dev_len);
  // A new block starts only when the last is full, which Row depends on: row 40000 is found in
  // block 1 at slot 40000 - 32768 = 7232.
  if (rows_.empty() || rows_.back().size() == kRowsPerBlock) {
    rows_.emplace_back();
    rows_.back().reserve(kRowsPerBlock);
  }
  rows_.back().push_back(p);
  ++count_;
}

std::string_view EntryList::Texts(const Packed& p, size_t skip, size_t length) const {
  const std::string& block = text_[p.text_at >> kTextShift];
  return std::string_view(block).substr((p.text_at & ((uint64_t(1) << kTextShift) - 1)) + skip, length);
}

// Any column other than offset and stored size yields the unpacked size, so check IsNumberColumn
// first, as Cell does.
uint32_t EntryList::Number(size_t i, int column) const {
  const Packed& p = Row(i);
  if (p.extra) return 0;
  return column == kColOffset ? p.offset : column == kColStoredSize ? p.stored : p.unpacked;
}

// Type and name are views of the same bytes with different lengths: "a.b.c" has the type "a",
// length 1. A number column gives an empty view.
std::string_view EntryList::Text(size_t i, int column) const {
  const Packed& p = Row(i);
  switch (column) {
    case kColObjectType: return Texts(p, 0, p.type_len);
    case kColObjectName: return Texts(p, 0, p.name_len);
    case kColDeveloperPath: return p.extra ? std::string_view(h4r::kExtraObjectsPath) : Texts(p, p.name_len, p.dev_len);
    default: return {};
  }
}

std::string EntryList::Cell(size_t i, int column) const {
  if (IsNumberColumn(column)) return Extra(i) ? "0" : U32ToText(Number(i, column));
  return std::string(Text(i, column));
}

// The texts are copied, so the row may outlive the list.
EntryRow EntryList::At(size_t i) const {
  EntryRow r;
  r.extra = Extra(i);
  r.offset = Number(i, kColOffset);
  r.stored_size = Number(i, kColStoredSize);
  r.unpacked_size = Number(i, kColUnpackedSize);
  r.object_type = Text(i, kColObjectType);
  r.object_name = Text(i, kColObjectName);
  r.developer_path = Text(i, kColDeveloperPath);
  return r;
}

std::vector<EntryRow> EntryList::ToVector() const {
  std::vector<EntryRow> out;
  out.reserve(size());
  for (size_t i = 0; i < size(); ++i) out.push_back(At(i));
  return out;
}

// `order` must name each row exactly once, or rows are lost or doubled. Rows a, b, c with order 2,
// 0, 1 become c, a, b. All are gathered before the first is written back, since a slot may still
// be needed as a source.
void EntryList::Reorder(const std::vector<uint32_t>& order, PageBuffer& scratch) {
  Packed* sorted = static_cast<Packed*>(scratch.Get(order.size() * sizeof(Packed)));
  std::uninitialized_default_construct_n(sorted, order.size());  // plain data: nothing is written
  constexpr size_t kAhead = 16;                                  // rows are read out of order: fetch ahead
  for (size_t k = 0; k < order.size(); ++k) {
    if (k + kAhead < order.size()) PrefetchRow(order[k + kAhead]);
    sorted[k] = Row(order[k]);
  }
  for (size_t k = 0; k < order.size(); ++k) Row(k) = sorted[k];
}

IndexReport ReadArchiveIndex(const std::string& path, std::string_view kind_filter, RowSink& rows,
                             ProgressSink& progress) {
  std::string note;
  FilePtr file(OpenInputFile(path, note));
  if (!file) {
    IndexReport report;
    // `opened` stays false here, which tells this failure from damage found later in the index.
    report.Stop(CannotOpen(path, note), path);
    return report;
  }
  return ReadArchiveIndex(file.get(), path, kind_filter, rows, progress);
}

IndexReport ReadArchiveIndex(std::FILE* file, const std::string& path, std::string_view kind_filter, RowSink& rows,
                             ProgressSink& progress) {
  // Records become rows as they are read: no record is kept.
  class ToRows final : public h4r::RecordSink {
   public:
    ToRows(std::string_view filter, RowSink& rows, IndexReport& report)
        : filter_(filter), rows_(rows), report_(report) {}
    void AddRecord(const h4r::Record& rec, uint64_t) override {
      const std::string_view object_name = ObjectNameOf(rec.name);
      // The type is cut from the front of the object name, which keeps the prefix rule EntryList
      // relies on.
      const std::string_view type = ObjectTypeOf(object_name);
      // A filtered record is not counted in `listed`, though the reader still counts it in
      // `records`.
      if (!filter_.empty() && type != filter_) return;
      row_.extra = rec.IsExtra();
      row_.offset = rec.offset;
      row_.stored_size = rec.stored;
      row_.unpacked_size = rec.unpacked;
      row_.object_type.assign(type);
      row_.object_name.assign(object_name);
      // The link goes after the name, so the type is still its prefix.
      if (row_.extra) {
        row_.object_name += h4r::kLinkSeparator;
        row_.object_name += ObjectNameOf(rec.link);
        row_.developer_path = h4r::kExtraObjectsPath;
      } else {
        row_.developer_path = rec.developer_path;
      }
      // Incremented before use, so the first row handed over is number 1.
      rows_.AddEntryRow(row_, int(++report_.listed));
    }

   private:
    std::string_view filter_;
    RowSink& rows_;
    IndexReport& report_;
    EntryRow row_;  // reused: its texts keep their capacity from row to row
  };
  IndexReport report;
  report.opened = true;  // the rows read before any fault stay listed
  ToRows sink(kind_filter, rows, report);
  const h4r::IndexRead read = h4r::ReadIndex(file, path, sink, progress);
  report.Merge(read);
  report.records = read.records;
  report.identity = read.identity;
  return report;
}

}  // namespace vantrel
