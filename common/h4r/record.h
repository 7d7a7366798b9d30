// SPDX-License-Identifier: GPL-3.0-or-later
// Index records of a ".h4r" archive: encoding, decoding over any byte source,
// and the header and index as a whole.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "binio.h"
#include "h4r/format.h"
#include "result.h"

namespace vantrel::h4r {

// One index record with every field the format has.
struct Record {
  uint32_t offset = 0;    // of the payload in the archive
  uint32_t stored = 0;    // payload bytes
  uint32_t unpacked = 0;  // bytes once extracted (header included)
  uint32_t reserved = 0;
  std::string name;            // stored name: object name + ".h4d"
  std::string developer_path;  // data entries: where the developer kept the file
  std::string link;            // extra objects: stored name of the object it stands on
  uint32_t storage = kStoredGzip;

  // An extra object: a record without a payload (offset and stored size 0).
  bool IsExtra() const { return offset == 0 && stored == 0; }
  uint64_t Size() const { return RecordSize(name.size(), developer_path.size(), link.size()); }
  // Each text fits its 16-bit count.
  bool TextsFit() const {
    return name.size() <= kMaxText && developer_path.size() <= kMaxText && link.size() <= kMaxText;
  }
};

// ---- payload headers -------------------------------------------------------

// The first bytes of the sound and map headers (the rest: sizes of the file).
inline constexpr unsigned char kSoundHeaderPrefix[10] = {0x01, 0x00, 0x00, 0x10, 0x02, 0x44, 0xAC, 0x00, 0x00, 0x00};
inline constexpr unsigned char kMapHeaderPrefix[12] = {0x01, 0, 0, 0, 0x01, 0, 0, 0, 0x10, 0x27, 0, 0};

// The 19-byte sound header for an MP3 of `mp3_size` bytes; byte 12 is the size
// in units of 780000 bytes, rounded half to even, low 8 bits.
std::string SoundHeader(uint32_t mp3_size);
// The 16-byte map header for a campaign file of `size` bytes.
std::string MapHeader(uint32_t size);
// The header a kind puts before a file of `size` bytes (kind.header_size bytes; none for most kinds).
std::string PayloadHeader(const EntryKind& kind, uint32_t size);

// ---- header and index ------------------------------------------------------

// The 8 header bytes: signature, then where the index starts.
std::string EncodeHeader(uint32_t index_at);

// Appends a record's bytes (its texts must fit, see TextsFit).
void EncodeRecord(const Record& r, std::string& out);

// Decodes the next record the way the game reads an index: a data entry's
// link is not read (its u16 length and the storage code are skipped as six
// bytes), nor an extra object's developer path (its u16 length is skipped).
// Records this writer makes have an empty text in both places.
//
// `Source` has `const unsigned char* Take(size_t n)`: the next n bytes, valid
// until the next call, or nullptr when the input ends first. False when the
// input ends inside the record; `r` is then partly filled.
template <class Source>
bool DecodeRecord(Source& in, Record& r) {
  const unsigned char* fixed = in.Take(16);  // offset, stored size, unpacked size, reserved
  if (!fixed) return false;
  r.offset = GetLE32(fixed);
  r.stored = GetLE32(fixed + 4);
  r.unpacked = GetLE32(fixed + 8);
  r.reserved = GetLE32(fixed + 12);
  auto counted = [&in](std::string& out) {
    const unsigned char* p = in.Take(2);
    if (!p) return false;
    const uint16_t n = GetLE16(p);
    const unsigned char* s = in.Take(n);
    if (!s) return false;
    out.assign(reinterpret_cast<const char*>(s), n);
    return true;
  };
  if (!counted(r.name)) return false;
  if (!r.IsExtra()) {
    r.link.clear();
    if (!counted(r.developer_path)) return false;
    const unsigned char* tail = in.Take(6);  // link length, storage code
    if (!tail) return false;
    r.storage = GetLE32(tail + 2);
  } else {
    r.developer_path.clear();
    if (!in.Take(2) || !counted(r.link)) return false;
    const unsigned char* code = in.Take(4);
    if (!code) return false;
    r.storage = GetLE32(code);
  }
  return true;
}

// A byte source over memory, for DecodeRecord.
class ByteSource {
 public:
  explicit ByteSource(std::string_view bytes) : bytes_(bytes) {}
  const unsigned char* Take(size_t n) {
    if (bytes_.size() - pos_ < n) return nullptr;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes_.data()) + pos_;
    pos_ += n;
    return p;
  }

 private:
  std::string_view bytes_;
  size_t pos_ = 0;
};

// Reads the index of a whole archive held in memory. Fatal when the header or
// the index is cut; `records` holds those read before the fault.
Result ParseIndex(std::string_view archive, std::vector<Record>& records);

}  // namespace vantrel::h4r
