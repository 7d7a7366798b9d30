// SPDX-License-Identifier: GPL-3.0-or-later
#include "h4r/record.h"

#include <cmath>

namespace vantrel::h4r {

std::string SoundHeader(uint32_t mp3_size) {
  std::string h(reinterpret_cast<const char*>(kSoundHeaderPrefix), sizeof kSoundHeaderPrefix);
  AppendLE16(h, 0);
  // nearbyint rounds half to even in the default rounding mode.
  const double units = std::nearbyint(double(mp3_size) / 780000.0);
  // The prefix and the zero u16 fill bytes 0 to 11, so this lands at byte 12. 1,170,000 bytes give
  // 1.5 and store 2; 1,950,000 give 2.5 and also store 2.
  h.push_back(char(uint32_t(units) & 0xFF));
  AppendLE16(h, 1);
  AppendLE32(h, mp3_size);
  return h;
}

std::string MapHeader(uint32_t size) {
  std::string h(reinterpret_cast<const char*>(kMapHeaderPrefix), sizeof kMapHeaderPrefix);
  AppendLE32(h, size);
  return h;
}

std::string PayloadHeader(const EntryKind& kind, uint32_t size) {
  switch (kind.head) {
    case PayloadHead::kSound: return SoundHeader(size);
    case PayloadHead::kMap: return MapHeader(size);
    case PayloadHead::kNone: break;
  }
  return {};
}

std::string EncodeHeader(uint32_t index_at) {
  std::string out(reinterpret_cast<const char*>(kSignature), sizeof kSignature);
  AppendLE32(out, index_at);
  return out;
}

// Field order and widths must match DecodeRecord. With an empty link, its zero count and the
// storage code form the six bytes that a data entry's decoding takes as its tail.
void EncodeRecord(const Record& r, std::string& out) {
  AppendLE32(out, r.offset);
  AppendLE32(out, r.stored);
  AppendLE32(out, r.unpacked);
  AppendLE32(out, r.reserved);
  for (const std::string* text : {&r.name, &r.developer_path, &r.link}) {
    // The cast keeps only 16 bits while the whole text is appended: 65536 bytes would get a count
    // of 0, and a reader would take the text for the next fields.
    AppendLE16(out, uint16_t(text->size()));
    out += *text;
  }
  AppendLE32(out, r.storage);
}

Result ParseIndex(std::string_view archive, std::vector<Record>& records) {
  Result result;
  ByteSource in(archive);
  const unsigned char* head = in.Take(kHeaderSize);
  // A null head is tested first, so the signature comparison never reads past a short archive.
  if (!head || std::string_view(archive.data(), sizeof kSignature) !=
                   std::string_view(reinterpret_cast<const char*>(kSignature), sizeof kSignature)) {
    result.Stop("not an archive: no archive header", {}, "header");
    return result;
  }
  const uint32_t index_at = GetLE32(head + kIndexPositionAt);
  // Testing the start against the size first keeps the unsigned subtraction from wrapping.
  if (index_at > archive.size() || archive.size() - index_at < kCountSize) {
    result.Stop("the index lies beyond the end of the file", {}, "index");
    return result;
  }
  ByteSource index(archive.substr(index_at));
  // Take cannot return null here, since the check above left room for the count. A count of 0 or
  // below yields no records and still succeeds.
  const int32_t count = int32_t(GetLE32(index.Take(kCountSize)));
  for (int32_t k = 0; k < count; ++k) {
    Record r;
    if (!DecodeRecord(index, r)) {
      result.Stop("the file ends inside record " + std::to_string(k + 1) + " of " + std::to_string(count), {},
                  "record " + std::to_string(k + 1));
      return result;
    }
    // Appended only once decoded whole; records already in the caller's vector stay.
    records.push_back(std::move(r));
  }
  return result;
}

}  // namespace vantrel::h4r
