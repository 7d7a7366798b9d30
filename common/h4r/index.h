// SPDX-License-Identifier: GPL-3.0-or-later
// Reading an archive's header and index from an open file, record by record,
// with the index's extent: the listing, verification, comparison and the
// in-place update all read it here.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "h4r/record.h"
#include "platform/files.h"
#include "platform/sinks.h"
#include "result.h"

namespace vantrel::h4r {

// Object name and object type of a stored name (name without its 4-character
// suffix; the text before the object name's first dot).
std::string_view ObjectNameOf(std::string_view stored_name);
std::string_view ObjectTypeOf(std::string_view object_name);

// Receives the records in index order, numbered from 1.
class RecordSink {
 public:
  virtual ~RecordSink() = default;
  virtual void AddRecord(const Record& record, uint64_t number) = 0;
};

// How an index read went. Fatal: the header or the index is cut (the records
// before the fault were handed over). Failed: a record's payload lies beyond
// the end of the file (the record is still handed over).
struct IndexRead : Result {
  uint32_t records = 0;    // records read
  FileIdentity identity;   // the file that was read
  uint32_t index_at = 0;   // where the index starts (its count)
  uint64_t index_end = 0;  // the byte after the last record read
};

// Reads the index of the archive open as `file` (`path` names it in messages).
// The progress sink steps once per record. Nothing is allocated by a count
// taken from the file. The file may be read elsewhere meanwhile (the reader
// seeks back to its own place before each read).
IndexRead ReadIndex(std::FILE* file, const std::string& path, RecordSink& sink, ProgressSink& progress);

// Whether the index of the archive open as `file` still holds the bytes it
// held when `listed` was read (its CRC-32 over the same place); true when
// `listed` names no index.
bool IndexAsListed(std::FILE* file, const FileIdentity& listed);

// The stricter reading of the tools that check or rewrite a whole archive
// (verify, diff, update): an index that starts inside the header is damage,
// not an empty archive. The message, or "" when the index's place holds.
std::string IndexPlaceFault(const IndexRead& index, const std::string& path);

// Every record of an index kept compactly, for the tools that need them all
// (diff, update): each record's numbers in one small entry, its texts back to
// back. Both live in fixed blocks, so growing never copies what is there:
// memory stays within about twice the index's own bytes.
class RecordTable {
 public:
  void Add(const Record& r);
  size_t size() const { return count_; }
  Record At(size_t i) const;  // the whole record, texts copied
  uint32_t Offset(size_t i) const { return Row(i).offset; }
  uint32_t Stored(size_t i) const { return Row(i).stored; }
  bool IsExtra(size_t i) const { return Row(i).offset == 0 && Row(i).stored == 0; }
  std::string_view Name(size_t i) const;  // the stored name
  uint64_t Size(size_t i) const;          // the record's bytes in an index

 private:
  struct Packed {
    uint32_t offset, stored, unpacked, reserved, storage;
    uint32_t block, at;  // where the texts start
    uint16_t name_len, dev_len, link_len;
  };
  static constexpr int kRowShift = 15;                   // rows a block
  static constexpr size_t kTextBlock = size_t(1) << 20;  // text bytes a block (a record's texts take under 192 KiB)
  const Packed& Row(size_t i) const { return rows_[i >> kRowShift][i & ((size_t(1) << kRowShift) - 1)]; }
  std::vector<std::vector<Packed>> rows_;
  std::vector<std::string> texts_;
  size_t count_ = 0;
};

// Every record of an archive, for the whole-archive tools.
struct Index : IndexRead {
  RecordTable all;
};
Index ReadWholeIndex(std::FILE* file, const std::string& path);

}  // namespace vantrel::h4r
