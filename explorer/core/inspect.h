// SPDX-License-Identifier: GPL-3.0-or-later
// Whole-archive checks that write nothing: verifying that an archive holds
// together, comparing two archives entry by entry, and finding entries by name.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "platform/sinks.h"
#include "result.h"
#include "session.h"

namespace vantrel {

// Whether an object name matches a search: the pattern anywhere in the name,
// without regard to ASCII case; '*' stands for any run of characters, '?' for
// any one. An empty pattern matches every name.
bool NameMatches(std::string_view pattern, std::string_view name);

// The name a search looks at in a listed row's object name: an extra
// object's own name, without the link the listing adds after it.
std::string_view SearchedName(std::string_view object_name, bool extra);

// The content checks verify makes of one data entry (a gzip member where its
// kind is gzipped, its sizes, its kind's header), reading it whole; "" when
// it holds, else the reason. Each unpacked block goes to `sink` when given;
// once the sink returns false a stored payload (no checksum to reach) is read
// no further. The record must lie inside the archive.
namespace h4r {
struct Record;
}
using ContentSink = std::function<bool(const unsigned char* bytes, size_t n)>;
std::string CheckEntryContent(std::FILE* archive, const h4r::Record& r, const ContentSink& sink = {});

// The same search made once and tried on many names.
class NamePattern {
 public:
  explicit NamePattern(std::string_view pattern);
  bool Matches(std::string_view name) const;

 private:
  std::string whole_;  // the pattern with '*' on both sides
};

struct BadEntry {
  std::string object_type, object_name, reason;
};

// How a verification went. Fatal: the archive cannot be opened, or its header
// or index is damaged. Failed: entries are bad, each in `bad` (index order,
// one per entry, its first fault) and as a message "<name>: <reason>".
struct VerifyReport : Result {
  uint64_t checked = 0;  // records looked at
  // Every bad entry (messages keep the first 100; this keeps them all).
  std::vector<BadEntry> bad;
  // A bad entry: kept in `bad`, and its message "<name>: <reason>" about the entry in `archive`.
  void AddBad(BadEntry entry, const std::string& archive);
};

// Checks, reading only: the index reads to its end and ends before the first
// payload; every payload lies inside the file and overlaps no other; every
// gzip member inflates with the right CRC-32 and length and unpacks to the
// row's unpacked size; stored kinds keep their unpacked size; sound and map
// headers are the ones the writer makes for their sizes. `jobs` threads
// unpack at once (0: one per core); the report is the same for any number.
// Progress: one step per record. `contents_of`, when given, names the
// entries (object names in the game's bytes) whose contents are unpacked;
// the others have their places checked only.
VerifyReport VerifyArchive(const std::string& path, ProgressSink& progress, int jobs = 0,
                           const std::function<bool(std::string_view object_name)>& contents_of = {});

// "<archive>: all N entries hold together." or how many are bad.
std::string VerifySummary(const std::string& path, const VerifyReport& report);

struct EntryChange {
  char kind = 'M';  // 'A' only in the new archive, 'D' only in the old, 'M' changed
  std::string object_type, object_name;
  uint32_t new_row = 0;  // A and M: the row in the new archive's index
};

// How a comparison went. Fatal: an archive cannot be opened, its index is
// damaged, or an entry's data cannot be read (named). `changes`: A and M in
// the new archive's index order, then D in the old one's.
struct DiffReport : Result {
  std::vector<EntryChange> changes;
  FileIdentity new_identity;  // the new archive as it was read (its rows are what new_row counts)
  std::string old_path;       // the old archive, as given (the export refuses to write over it)
};

// Compares two archives by entry (object type and object name; the k-th row
// of a name with the k-th row of that name) and by unpacked content, never by
// stored bytes. Extra objects compare by their fields. Memory does not grow
// with an entry's size: unpacked data is compared as it streams.
DiffReport DiffArchives(const std::string& old_path, const std::string& new_path);

// The changes as a mod: an archive at `out_path` holding only the rows of
// NEW that `diff` found added or changed (A and M), in NEW's order, their
// payloads copied as stored. Written beside `out_path` (through a symbolic
// link, beside the file it names) and renamed into place; fatal (nothing
// written) when `out_path` is one of the archives compared, NEW cannot be
// read or the file not written.
// Failed (the mod is written) when entries copied into it are damaged, as
// they are in NEW: each in `damaged` and as a message naming it and its fault.
struct ExportReport : Result {
  uint32_t exported = 0;
  std::vector<BadEntry> damaged;
};
ExportReport ExportChanges(const std::string& new_path, const DiffReport& diff, const std::string& out_path);

}  // namespace vantrel

namespace vantrel {

// What the explorer's Properties shows of one data entry: its row, the gzip
// member's header and trailer fields where its kind is gzipped, and what
// verify says of its content ("" when it holds). Fatal when the archive
// cannot be opened or is no longer the one listed.
struct GzipMemberFacts {
  uint8_t method = 0, flags = 0, extra_flags = 0, os = 0;
  uint32_t mtime = 0;
  std::string file_name;  // FNAME, when the member carries one
  uint32_t crc32 = 0;     // the trailer's CRC-32 of the unpacked data
  uint32_t length = 0;    // the trailer's length (mod 2^32)
};
struct EntryFacts : Result {
  bool gzipped = false;
  std::optional<GzipMemberFacts> member;  // gzipped, and its header read
  std::string verdict;                    // verify's reason, or "" when the entry holds
};
EntryFacts InspectEntry(const std::string& archive_path, const EntryRow& row, const FileIdentity* listed);

}  // namespace vantrel
