// SPDX-License-Identifier: GPL-3.0-or-later
// The archive writer: turns entry rows into a new ".h4r" archive (header,
// index, then the payloads back to back in index order).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "gametext.h"
#include "gzip/stream.h"
#include "h4r/record.h"
#include "pack_rows.h"
#include "platform/sinks.h"
#include "result.h"

namespace vantrel::sabrel {

// The payload headers live with the archive layout.
using h4r::MapHeader;
using h4r::SoundHeader;

// The source file of a row: folder + name + ".mp3" / ".bik" / ".h4c" / "".
std::string SourceFileOf(const PackRow& row);

struct PackFailure {
  int row = 0;  // 1-based row of the entry list
  std::string object_name;
  std::string reason;
};

// How a packing run went. Warning: rows packed with a note (size cell out of
// date). Failed: rows left out, each named ("row N (name): reason"); when
// every row failed nothing is written. Fatal: the run stopped and wrote
// nothing (the output cannot be created, a full disk, past 4 GiB).
struct PackResult : Result {
  bool written = false;             // the archive exists under output_path
  std::string output_path;          // the chosen name with ".h4r" as its extension
  int rows = 0;                     // rows in the list
  int packed = 0;                   // entries in the archive
  std::vector<PackFailure> failed;  // rows left out
  // A row left out: kept in `failed`, and its message "row N (name): reason"
  // about the row, in `source` (the row's file).
  void AddFailure(PackFailure failure, const std::string& source);
};

// What a run may write beyond the rows: the developer path each entry records
// (by default the row's source folder), and extra-object records (no payload)
// put after the entries' records.
struct PackOptions {
  std::function<std::string(const PackRow&)> developer_path;
  std::vector<h4r::Record> extra_objects;
  // Threads compressing payloads at once: 0 one per core, 1 all on the
  // caller's thread. The archive's bytes and the report are the same for any.
  int jobs = 0;
  // The object names' code page: each name, as it is on disk, is written in
  // it (a row whose name it cannot hold fails).
  CodePage page = CodePage::Windows1252;
  // How the gzipped kinds are deflated (zlib level 6 by default: the bytes
  // of the game's own tools).
  Compression compression = {};
};

// One entry made as MakeArchive makes it, appended to `out` at its position
// (cut back again on failure). The record's offset is left 0.
struct PackedEntry {
  bool ok = false;
  bool write_failed = false;  // `out` could not be written (a full disk)
  h4r::Record record;
  std::string why, warning;
};
PackedEntry PackEntry(const PackRow& row, const std::string& developer_path, std::FILE* out,
                      CodePage page = CodePage::Windows1252, const Compression& compression = {});

// "row N (object name): reason".
std::string PackFailureLine(const PackFailure& failure);

// One packing run over every row (empty ones included). Failing rows are left
// out and reported; the archive's count, index and payloads always agree. The
// archive is built beside its final name and renamed into place at the end;
// source files are only read. Progress: one step per row.
PackResult MakeArchive(const std::vector<PackRow>& rows, const std::string& chosen_output, ProgressSink& progress,
                       const PackOptions& options = {});

// "All files sucesfully packed." or what was left out and why.
std::string PackMessage(const PackResult& result);

}  // namespace vantrel::sabrel
