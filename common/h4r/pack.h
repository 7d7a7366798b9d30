// SPDX-License-Identifier: GPL-3.0-or-later
// Packing files into a new ".h4r" archive (header, index, then the payloads
// back to back in index order): what pack, the mod packer and the explorer's
// export of staged files write.
#pragma once

#include <string>
#include <vector>

#include "gametext.h"
#include "gzip/stream.h"
#include "h4r/entry_packer.h"
#include "h4r/record.h"
#include "platform/sinks.h"
#include "result.h"

namespace vantrel::h4r {

struct PackFailure {
  int row = 0;  // 1-based place of the entry in the list given
  std::string object_name;
  std::string reason;
};

// How a packing run went. Warning: entries packed with a note (their size
// changed). Failed: entries left out, each named ("row N (name): reason");
// when every one failed nothing is written. Fatal: the run stopped and wrote
// nothing (the output cannot be created, a full disk, past 4 GiB).
struct PackResult : Result {
  bool written = false;             // the archive exists under output_path
  std::string output_path;          // the chosen name with ".h4r" as its extension
  int rows = 0;                     // entries in the list
  int packed = 0;                   // entries in the archive
  std::vector<PackFailure> failed;  // entries left out
  // An entry left out: kept in `failed`, and its message "row N (name):
  // reason" about the entry, in `source` (its file).
  void AddFailure(PackFailure failure, const std::string& source);
};

// What a run may write beyond the entries, and how.
struct PackOptions {
  // Extra-object records (no payload), put after the entries' records.
  std::vector<Record> extra_objects;
  // Threads compressing payloads at once: 0 one per core, 1 all on the
  // caller's thread. The archive's bytes and the report are the same for any.
  int jobs = 0;
  // The object names' code page: each name, as it is on disk, is written in
  // it (an entry whose name it cannot hold fails).
  CodePage page = CodePage::Windows1252;
  // How the gzipped kinds are deflated (zlib level 6 by default: the bytes
  // of the game's own tools).
  Compression compression = {};
};

// "row N (object name): reason".
std::string PackFailureLine(const PackFailure& failure);

// One packing run over every entry. Failing entries are left out and
// reported; the archive's count, index and payloads always agree. The archive
// is built beside its final name (through a symbolic link, beside the file it
// names) and renamed into place at the end; an archive there is locked against
// a concurrent update until then; source files are only read. Progress: one
// step per entry.
PackResult PackArchive(const std::vector<EntrySource>& entries, const std::string& chosen_output,
                       ProgressSink& progress, const PackOptions& options = {});

// "All files sucesfully packed." or what was left out and why.
std::string PackMessage(const PackResult& result);

}  // namespace vantrel::h4r
