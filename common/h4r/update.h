// SPDX-License-Identifier: GPL-3.0-or-later
// Patching an archive in place: entries replaced, added and removed while
// every other member is copied as it is (no recompression). What update and
// the explorer's Save write.
#pragma once

#include <string>
#include <vector>

#include "gametext.h"
#include "gzip/stream.h"
#include "h4r/entry_packer.h"
#include "platform/files.h"
#include "platform/sinks.h"
#include "result.h"

namespace vantrel::h4r {

// How an update went. Failed: a file could not be packed (its old row, if
// any, stays as it was) or a name to remove names no entry; the rest was
// applied. Fatal: nothing was changed (the archive cannot be opened, is
// damaged or read-only, the disk is full, it would pass 4 GiB).
struct UpdateResult : Result {
  bool written = false;
  int replaced = 0;  // rows given a new member
  int added = 0;     // rows appended
  int removed = 0;   // rows dropped
};

// Where an update writes, what it must find, how it packs.
struct UpdateOptions {
  // When given: the archive must still be the one listed (else nothing is changed).
  const FileIdentity* listed = nullptr;
  // When given: the new archive is written here and the archive read stays as
  // it is ("Save as"); a file already there is replaced.
  std::string save_as = {};
  // How the files are deflated (the members kept are copied as they are).
  Compression compression = {};
};

// Each of `files` becomes an entry as `pack` makes it: every data row with
// its object type and object name is replaced in its place; when there is
// none, the entry is added after the last data row. Every row whose object
// name is in `remove` is dropped (data rows and extra objects). Payloads are
// laid out in index order behind the index; the new archive is written
// beside the old one and renamed over it (its permissions kept).
// Names on disk and in `remove` are text, written in (compared in) the object
// names' code page `page`; a file whose name it cannot hold fails its row.
UpdateResult UpdateArchive(const std::string& path, const std::vector<EntrySource>& files,
                           const std::vector<std::string>& remove, ProgressSink& progress,
                           CodePage page = CodePage::Windows1252, const UpdateOptions& options = {});

// "<path> updated: N replaced, N added, N removed." then the failures, or the fatal message.
std::string UpdateSummary(const std::string& path, const UpdateResult& result);

}  // namespace vantrel::h4r
