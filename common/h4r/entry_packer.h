// SPDX-License-Identifier: GPL-3.0-or-later
// One file made into an archive entry: its record and its payload (a gzip
// member or the file's bytes, behind the header its kind carries).
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "gametext.h"
#include "gzip/stream.h"
#include "h4r/record.h"

namespace vantrel::h4r {

// A file to write as an entry: what every front end hands the archive writers.
struct EntrySource {
  std::string object_type;     // text, as on disk; written in the names' code page
  std::string object_name;     // text, without the ".h4d" suffix
  std::string developer_path;  // recorded as it is (the game's bytes)
  std::string file;            // the file packed
  // The file's size when the caller looked; a file that has another size now
  // is packed as it is, with a warning.
  std::optional<int64_t> expected_size = {};
  // Set when the caller's size could not be read: the entry fails with this
  // reason once its file is open.
  std::string size_fault = {};
};

// The object name of a file: without a final ".mp3", ".h4c" or ".bik" (lower
// case, compared exactly), otherwise the name unchanged.
std::string EntryNameFromFile(const std::string& file_name);

// The entry for `file_name` in `folder` (text ending with a separator): type =
// text before the first dot, name = EntryNameFromFile, the developer path by
// DeveloperPathFor (the workspace given), the size measured now (none when it
// cannot be).
EntrySource EntryFromFile(const std::string& folder, const std::string& file_name, const std::string& workspace = "");

// The developer path an entry packed from a file in `folder` records: never
// a folder of the modder's machine. A folder inside `workspace` is written
// relative to it in the game's form, its names in code page `page`
// ("extracted\\table\\"); any other folder (or the workspace itself, or
// none given) as "<object type>\\". Both folders as text, absolute or
// relative to the current folder.
std::string DeveloperPathFor(const std::string& folder, const std::string& workspace, const std::string& object_type,
                             CodePage page = CodePage::Windows1252);

// The file of an entry kept in a folder: folder + name + its kind's extension.
std::string FileOfEntry(const std::string& folder, const std::string& object_type, const std::string& object_name);

// The size of an entry's record: never less than the record written (the
// name in the game's code page takes at most a byte a character).
uint64_t RecordSizeOf(const EntrySource& e);

// One entry packed, appended to `out` at its position (cut back again on
// failure). The record's offset is left 0.
struct PackedEntry {
  bool ok = false;
  bool write_failed = false;  // `out` could not be written (a full disk)
  bool too_big = false;       // the payload would not fit in `room`
  Record record;
  std::string why, warning;
};
// The reason of an entry whose payload did not reach the work file.
std::string WorkFileNotWritten();
// `room`: the bytes the payload may take before the archive passes 4 GiB.
PackedEntry PackEntry(const EntrySource& entry, std::FILE* out, CodePage page = CodePage::Windows1252,
                      const Compression& compression = {}, uint64_t room = kMaxArchive);

}  // namespace vantrel::h4r
