// SPDX-License-Identifier: GPL-3.0-or-later
// Listing an archive: the index reader that hands its records over as entry
// rows, and the row lists that keep them for the grid.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "h4r/format.h"
#include "h4r/index.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/sinks.h"
#include "result.h"
#include "session.h"

namespace vantrel {

// Receives the listed rows, numbered from 1.
class RowSink {
 public:
  virtual ~RowSink() = default;
  virtual void AddEntryRow(const EntryRow& row, int row_number) = 0;
};

// How a listing went. Fatal: "Cannot open file <path>" (nothing listed), or
// the index cannot be read on (not an archive, an index past the end, the
// file ends inside a record: the rows before stay listed). Failed: records
// whose data lies beyond the end of the file (listed, but not extractable).
struct IndexReport : Result {
  bool opened = false;    // the file could be opened (rows may have been listed)
  uint32_t listed = 0;    // rows handed to the sink
  uint32_t records = 0;   // records read (listed or not)
  FileIdentity identity;  // the archive that was listed
};

// Lists the records of the archive at `path` whose object type equals
// `kind_filter` exactly (every record when it is empty), in index order. The
// progress sink steps once per record. On damage the rows read before the
// fault stay listed and the fault is reported; nothing is allocated by a count
// taken from the file, and memory does not grow with the number of records
// (the sink decides what it keeps).
IndexReport ReadArchiveIndex(const std::string& path, std::string_view kind_filter, RowSink& rows,
                             ProgressSink& progress);

// The same over an archive that is already open. The sink may read the file
// elsewhere (extract payloads) while the index is being read: the reader seeks
// back to its own place before each read.
IndexReport ReadArchiveIndex(std::FILE* file, const std::string& path, std::string_view kind_filter, RowSink& rows,
                             ProgressSink& progress);

// Object name and object type of a stored name (name without its 4-character
// suffix; the text before the object name's first dot).
using h4r::ObjectNameOf;
using h4r::ObjectTypeOf;

// A row sink that keeps every row, for callers that want them all.
class RowList final : public RowSink {
 public:
  void AddEntryRow(const EntryRow& row, int) override { rows.push_back(row); }
  std::vector<EntryRow> rows;
};

// The rows of a listing kept compactly, for a grid of millions of entries:
// the numbers of each row in one small record, the texts back to back (the
// object type is the start of the object name; an extra object's developer
// path is not stored). Both are kept in fixed blocks, so growing never copies
// what is already there.
class EntryList final : public RowSink {
 public:
  void AddEntryRow(const EntryRow& row, int) override;
  size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  EntryRow At(size_t i) const;
  std::vector<EntryRow> ToVector() const;
  bool Extra(size_t i) const { return Row(i).extra != 0; }
  bool Extractable(size_t i) const { return !Row(i).extra && Row(i).offset != 0; }
  // The number columns as numbers (0 for extra objects), the others as text.
  uint32_t Number(size_t i, int column) const;
  std::string_view Text(size_t i, int column) const;
  std::string Cell(size_t i, int column) const;  // as EntryRow::Cell
  // Asks the processor to fetch row i's record (its numbers and where its
  // texts are) ahead of use: sorts read rows out of order.
  void PrefetchRow(size_t i) const { __builtin_prefetch(&Row(i)); }
  // Puts the rows in the order given: row k becomes the old row order[k].
  // The rows are gathered in `scratch`, then copied back in place: no new
  // blocks (whose fresh pages would each cost a fault).
  void Reorder(const std::vector<uint32_t>& order, PageBuffer& scratch);

 private:
  struct Packed {
    uint64_t text_at;  // object name, then developer path: block << kTextShift | offset
    uint32_t offset, stored, unpacked;
    uint32_t name_len;  // extra objects: with the link
    uint32_t type_len : 31;
    uint32_t extra : 1;
    uint16_t dev_len;
  };
  static constexpr int kRowShift = 15;   // rows a block: 32768
  static constexpr int kTextShift = 20;  // text bytes a block: 1 MiB (a row's texts take at most 192 KiB)
  const Packed& Row(size_t i) const { return rows_[i >> kRowShift][i & ((size_t(1) << kRowShift) - 1)]; }
  Packed& Row(size_t i) { return rows_[i >> kRowShift][i & ((size_t(1) << kRowShift) - 1)]; }
  std::string_view Texts(const Packed& p, size_t skip, size_t length) const;
  std::vector<std::vector<Packed>> rows_;
  std::vector<std::string> text_;
  size_t count_ = 0;
};

}  // namespace vantrel
