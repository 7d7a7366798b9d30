// SPDX-License-Identifier: GPL-3.0-or-later
// Writing an archive: the header with the index right behind it, the count,
// then the records, in blocks (never the whole index in memory), then the
// payloads back to back in index order; each record's offset says where. Every
// writer of archives (pack, update, the explorer's Save and its export of
// changes) lays them out here, and packs files into entries through
// PackEntries.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "gametext.h"
#include "gzip/stream.h"
#include "h4r/entry_packer.h"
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

// The rows of a new archive, in index order, asked for by number (a huge
// index is never held whole): each record (its offset is set when written) and
// where its payload's stored bytes are.
struct PayloadPlace {
  std::FILE* from = nullptr;  // none: an extra object (no payload); set for every data entry, even an empty one
  uint64_t at = 0;            // in `from`
  uint32_t stored = 0;
};
struct ArchiveRows {
  size_t count = 0;
  uint64_t index_bytes = 0;  // the count and every record
  std::function<Record(size_t)> record;
  std::function<PayloadPlace(size_t)> payload;
};

enum class WriteFault { kNone, kTooBig, kWrite };
// Writes the whole archive into `out` (empty, at its start): kTooBig, before a
// byte is written, when it would pass 4 GiB; kWrite when a write or a read of
// a payload failed.
WriteFault WriteArchive(std::FILE* out, const ArchiveRows& rows);

// Files packed into one payload file, `jobs` at once (0: one per core; 1: on
// the caller's thread, straight into it), each settled in order on the
// caller's thread: settle(i, entry, at) gets entry i packed (its payload at
// `at` in the payload file) or failed, and returns false to stop the run.
// room(i): the bytes entry i's payload may take before the archive passes
// 4 GiB. A payload packed apart (into its own work file in `folder`) joins the
// payload file as it is settled. The payload file's bytes and the calls are
// those of one thread, whatever the number.
struct PackSettings {
  CodePage page = CodePage::Windows1252;
  Compression compression = {};
  int jobs = 1;
  std::string beside;  // the archive written, as a work file's failure names it
};
void PackEntries(const std::vector<EntrySource>& entries, std::FILE* payload_file, const std::filesystem::path& folder,
                 const PackSettings& settings, const std::function<uint64_t(size_t)>& room,
                 const std::function<bool(size_t, PackedEntry&, uint64_t)>& settle);

}  // namespace vantrel::h4r
