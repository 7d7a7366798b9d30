// SPDX-License-Identifier: GPL-3.0-or-later
// Writing an archive's header and index.
#include "h4r/writer.h"

#include "binio.h"
#include "h4r/format.h"

namespace vantrel::h4r {

namespace {
constexpr size_t kBlock = size_t(1) << 20;
}

IndexWriter::IndexWriter(std::FILE* out, uint32_t records) : out_(out), block_(EncodeHeader(kHeaderSize)) {
  AppendLE32(block_, records);
}

void IndexWriter::Add(const Record& r) {
  EncodeRecord(r, block_);
  if (block_.size() >= kBlock) Flush();
}

void IndexWriter::Flush() {
  ok_ = ok_ && std::fwrite(block_.data(), 1, block_.size(), out_) == block_.size();
  block_.clear();
}

bool IndexWriter::Finish() {
  Flush();
  return ok_;
}

}  // namespace vantrel::h4r
