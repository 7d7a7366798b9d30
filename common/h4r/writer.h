// SPDX-License-Identifier: GPL-3.0-or-later
// Writing an archive's header and index: the header with the index right
// behind it, the count, then the records, in blocks (never the whole index in
// memory). The payloads follow the index; each record's offset says where.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "h4r/record.h"

namespace vantrel::h4r {

class IndexWriter {
 public:
  // Writes the header and the count of `records` that will follow.
  IndexWriter(std::FILE* out, uint32_t records);
  void Add(const Record& r);
  // Writes what is still held; false when any write failed.
  bool Finish();

 private:
  void Flush();
  std::FILE* out_;
  std::string block_;
  bool ok_ = true;
};

// Where the first payload starts behind an index of `index_bytes` (the count
// and every record).
constexpr uint64_t FirstPayloadAt(uint64_t index_bytes) { return kHeaderSize + index_bytes; }

}  // namespace vantrel::h4r
