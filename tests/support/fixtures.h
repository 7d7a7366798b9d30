// SPDX-License-Identifier: GPL-3.0-or-later
// Fixtures built in code: archives in the game's layout, gzip members made by
// zlib's own gzip wrapper, and small PE files with a version resource.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vantrel::test {

// A gzip member made by zlib (window bits 31), independent of our writer.
std::string GzipBytes(const std::string& data, const std::string& stored_name = "");

class ArchiveBuilder {
 public:
  // A data entry; `stored_name` carries its 4-character suffix ("sound.x.h4d").
  ArchiveBuilder& Data(const std::string& stored_name, const std::string& payload, uint32_t unpacked,
                       const std::string& developer_path = "C:\\dev\\", uint32_t storage = 3);
  // An extra-object record (offset and stored size 0).
  ArchiveBuilder& Extra(const std::string& stored_name, const std::string& link_name, uint32_t unpacked = 0);
  // Overrides the entry count written (to fake a count beyond the records).
  ArchiveBuilder& Count(uint32_t count);
  std::string Build() const;

 private:
  struct Rec {
    std::string name, dev, payload, link;
    uint32_t unpacked, storage;
    bool extra;
  };
  std::vector<Rec> recs_;
  bool count_set_ = false;
  uint32_t count_ = 0;
};

// A game table file from rows of fields.
std::string TableFile(const std::vector<std::vector<std::string>>& rows);

// Typical payloads.
std::string SoundPayload(const std::string& mp3);     // gzip of the 19-byte header + mp3
std::string MapPayload(const std::string& campaign);  // 16-byte header + campaign

// A PE32 (or PE32+) image whose version resource lists `translations`
// (language << 16 | code page) and one string table per entry of `tables`
// (8 hex digits -> FileVersion). Without tables, no version resource at all.
struct VersionTable {
  std::string key;
  std::string file_version;
};
std::string PeImage(const std::vector<uint32_t>& translations, const std::vector<VersionTable>& tables,
                    bool pe32plus = false);

}  // namespace vantrel::test
