// SPDX-License-Identifier: GPL-3.0-or-later
// What the explorer's preview shows of one entry, read straight from the
// archive (no file is written): its unpacked bytes, or the first of them, and
// the reason when they cannot be read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/files.h"
#include "result.h"
#include "session.h"

namespace vantrel {

enum class PreviewKind {
  kFrames,  // a creature animation (actor_sequence.*) or a layered bitmap (layers.*)
  kTable,   // a text table (table.*)
  kSound,   // an MP3 (sound.*)
  kText,    // the game's strings (strings.*): text in the names' code page
  kBytes,   // anything else: its first bytes, as hex and as text
  kExtra,   // an extra-object record: no data, a name and a link
};

PreviewKind PreviewKindOf(const EntryRow& row);

// An entry's bytes as extraction would write them (the kind's header dropped).
struct EntryBytes : Result {
  std::string bytes;
  bool cut = false;   // only the first `limit` bytes were read
  uint64_t size = 0;  // ReadFileBytes: the whole file's size
};

// Reads the entry `row` of the archive: at most `limit` unpacked bytes. Fatal
// with the reason (the archive cannot be opened, changed since it was listed
// when `listed` is given, the payload lies beyond the end or is damaged).
EntryBytes ReadEntryBytes(const std::string& archive_path, const EntryRow& row, uint64_t limit,
                          const FileIdentity* listed = nullptr);

// A file's bytes (a file staged to become an entry), at most `limit` of them;
// `size` is the whole file's. Fatal with the reason when it cannot be read.
EntryBytes ReadFileBytes(const std::string& path, uint64_t limit);

// The first `max_bytes` of `bytes` as a hex dump: `per_line` a line (1 to 16), the offset, the
// bytes in hex and as text (printable ASCII, '.' for the rest).
std::string HexDump(const std::string& bytes, size_t max_bytes, size_t per_line = 16);
// Text characters a HexDump line of `per_line` bytes takes.
inline constexpr size_t HexLineLength(size_t per_line) { return 8 + 1 + 3 * per_line + 3 + per_line + 1; }

}  // namespace vantrel
