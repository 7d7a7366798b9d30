// SPDX-License-Identifier: GPL-3.0-or-later
// Reading an archive's header and index from an open file, record by record.
#include "h4r/index.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "binio.h"
#include "gzip/stream.h"
#include "text.h"

namespace vantrel::h4r {

std::string_view ObjectNameOf(std::string_view stored_name) {
  if (stored_name.size() < size_t(kSuffixLength)) return {};
  return stored_name.substr(0, stored_name.size() - kSuffixLength);
}

std::string_view ObjectTypeOf(std::string_view object_name) {
  if (!object_name.empty() && object_name.front() == '.') return {};
  return object_name.substr(0, object_name.find('.'));
}

namespace {

// Reads an archive's index through one large buffer: records are small and
// many, so each field must not cost a call into the C library.
class IndexReader {
 public:
  explicit IndexReader(std::FILE* f) : f_(f), buf_(new unsigned char[kSize]) {}

  bool Seek(uint64_t offset) {
    pos_ = len_ = crc_pos_ = 0;
    crc_ = 0;
    file_pos_ = offset;
    return fseeko(f_, off_t(offset), SEEK_SET) == 0;
  }

  // Pointer to the next n contiguous bytes (n <= kSize), or nullptr at the end of the file.
  const unsigned char* Take(size_t n) {
    if (len_ - pos_ < n) {
      FoldCrc();
      std::memmove(buf_.get(), buf_.get() + pos_, len_ - pos_);
      len_ -= pos_;
      pos_ = crc_pos_ = 0;
      while (len_ < n) {
        // Someone else may have read elsewhere in the file since the last refill.
        if (fseeko(f_, off_t(file_pos_), SEEK_SET) != 0) return nullptr;
        const size_t got = std::fread(buf_.get() + len_, 1, kSize - len_, f_);
        if (got == 0) return nullptr;
        len_ += got;
        file_pos_ += got;
      }
    }
    const unsigned char* p = buf_.get() + pos_;
    pos_ += n;
    return p;
  }

  bool U32(uint32_t& v) {
    const unsigned char* p = Take(4);
    if (p) v = GetLE32(p);
    return p != nullptr;
  }

  // The file offset of the next byte Take hands out.
  uint64_t Position() const { return file_pos_ - (len_ - pos_); }

  // The CRC-32 of the bytes Take has handed out since the last Seek.
  uint32_t Crc() {
    FoldCrc();
    return uint32_t(crc_);
  }

 private:
  void FoldCrc() {
    crc_ = GzCrc32(uint32_t(crc_), buf_.get() + crc_pos_, size_t(pos_ - crc_pos_));
    crc_pos_ = pos_;
  }

  static constexpr size_t kSize = 1 << 18;  // > 2 + 65535, so any counted text fits
  std::FILE* f_;
  std::unique_ptr<unsigned char[]> buf_;
  size_t pos_ = 0, len_ = 0;
  uint64_t file_pos_ = 0;  // file offset of the byte after the buffered ones
  size_t crc_pos_ = 0;     // the first handed-out byte of the buffer not yet in crc_
  uLong crc_ = 0;
};

}  // namespace

namespace {
// The CRC-32 of bytes [at, end) of `file`, read by position; nothing when they cannot all be read.
std::optional<uint32_t> CrcOfRange(std::FILE* file, uint64_t at, uint64_t end) {
  std::vector<unsigned char> block(size_t(1) << 16);
  uLong crc = 0;
  while (at < end) {
    const size_t want = size_t(std::min<uint64_t>(block.size(), end - at));
    const int64_t got = ReadAt(file, at, block.data(), want);
    if (got <= 0) return std::nullopt;
    crc = GzCrc32(uint32_t(crc), block.data(), size_t(got));
    at += uint64_t(got);
  }
  return uint32_t(crc);
}
}  // namespace

bool IndexAsListed(std::FILE* file, const FileIdentity& listed) {
  if (listed.index_end <= listed.index_at) return true;
  const std::optional<uint32_t> now = CrcOfRange(file, listed.index_at, listed.index_end);
  return now && *now == listed.index_crc;
}

IndexRead ReadIndex(std::FILE* file, const std::string& path, RecordSink& sink, ProgressSink& progress) {
  IndexRead report;
  report.identity = IdentityOf(file).value_or(FileIdentity{});
  const uint64_t file_size = report.identity.size;
  IndexReader in(file);

  uint32_t index_pos = 0, raw_count = 0;
  if (!in.Seek(kIndexPositionAt) || !in.U32(index_pos)) {
    report.Stop(Fault::kDamaged, path + ": not an archive: the file is too short to hold a header", path, "header");
    return report;
  }
  report.index_at = index_pos;
  if (!in.Seek(index_pos) || !in.U32(raw_count)) {
    report.Stop(Fault::kDamaged,
                path + ": damaged archive: the index position " + U32ToText(index_pos) +
                    " lies beyond the end of the file (" + std::to_string(file_size) + " bytes)",
                path, "index");
    return report;
  }
  report.index_end = in.Position();
  uint32_t index_crc = in.Crc();  // of the bytes up to index_end, as they were read
  // The count is signed in the format: zero or negative means no records.
  const int32_t count = int32_t(raw_count);
  const uint64_t records = count > 0 ? uint64_t(count) : 0;
  // Progress runs to the count, but never past what the file could hold.
  const uint64_t room =
      file_size > uint64_t(index_pos) + kCountSize ? (file_size - index_pos - kCountSize) / kRecordFixedSize : 0;
  progress.Start(int64_t(std::min(records, room)));

  Record rec;  // reused: its texts keep their capacity from record to record
  for (uint64_t k = 1; k <= records; ++k) {
    if (!DecodeRecord(in, rec)) {
      report.Stop(Fault::kDamaged,
                  path + ": damaged archive: the file ends inside record " + std::to_string(k) + " of " +
                      std::to_string(records),
                  path, "record " + std::to_string(k));
      break;
    }
    report.index_end = in.Position();
    index_crc = in.Crc();
    if (!rec.IsExtra() && uint64_t(rec.offset) + rec.stored > file_size) {
      report.Add(Grade::kFailed,
                 path + ": damaged archive: record " + std::to_string(k) + " (" + std::string(ObjectNameOf(rec.name)) +
                     "): its data (offset " + U32ToText(rec.offset) + ", " + U32ToText(rec.stored) +
                     " bytes) lies beyond the end of the file (" + std::to_string(file_size) + " bytes)",
                 path, "record " + std::to_string(k), Fault::kDamaged);
    }
    sink.AddRecord(rec, k);
    ++report.records;
    progress.Step();
  }
  progress.Finish();
  // The index's bytes as read, for the readers that later trust this listing.
  report.identity.index_at = report.index_at;
  report.identity.index_end = report.index_end;
  report.identity.index_crc = index_crc;
  return report;
}

std::string IndexPlaceFault(const IndexRead& index, const std::string& path) {
  if (index.Fatal() || index.index_at >= kHeaderSize) return {};
  return path + ": damaged archive: the index starts at " + std::to_string(index.index_at) +
         ", inside the 8-byte header";
}

void RecordTable::Add(const Record& r) {
  if ((count_ & ((size_t(1) << kRowShift) - 1)) == 0) {
    rows_.emplace_back();
    rows_.back().reserve(size_t(1) << kRowShift);
  }
  const size_t texts = r.name.size() + r.developer_path.size() + r.link.size();
  if (texts_.empty() || texts_.back().size() + texts > texts_.back().capacity()) {
    texts_.emplace_back();
    texts_.back().reserve(std::max(kTextBlock, texts));
  }
  std::string& block = texts_.back();
  const Packed p{r.offset,
                 r.stored,
                 r.unpacked,
                 r.reserved,
                 r.storage,
                 uint32_t(texts_.size() - 1),
                 uint32_t(block.size()),
                 uint16_t(r.name.size()),
                 uint16_t(r.developer_path.size()),
                 uint16_t(r.link.size())};
  block += r.name;
  block += r.developer_path;
  block += r.link;
  rows_.back().push_back(p);
  ++count_;
}

std::string_view RecordTable::Name(size_t i) const {
  const Packed& p = Row(i);
  return std::string_view(texts_[p.block]).substr(p.at, p.name_len);
}

uint64_t RecordTable::Size(size_t i) const {
  const Packed& p = Row(i);
  return RecordSize(p.name_len, p.dev_len, p.link_len);
}

Record RecordTable::At(size_t i) const {
  const Packed& p = Row(i);
  const std::string_view texts = std::string_view(texts_[p.block]).substr(p.at);
  Record r;
  r.offset = p.offset;
  r.stored = p.stored;
  r.unpacked = p.unpacked;
  r.reserved = p.reserved;
  r.storage = p.storage;
  r.name = texts.substr(0, p.name_len);
  r.developer_path = texts.substr(p.name_len, p.dev_len);
  r.link = texts.substr(size_t(p.name_len) + p.dev_len, p.link_len);
  return r;
}

Index ReadWholeIndex(std::FILE* file, const std::string& path) {
  struct Keep final : RecordSink {
    RecordTable* all;
    void AddRecord(const Record& r, uint64_t) override { all->Add(r); }
  };
  Index index;
  Keep keep;
  keep.all = &index.all;
  NullProgress progress;
  static_cast<IndexRead&>(index) = ReadIndex(file, path, keep, progress);
  return index;
}

}  // namespace vantrel::h4r
