// SPDX-License-Identifier: GPL-3.0-or-later
// The explorer's process-wide state and the entry row that its grid lists.
#pragma once

#include <cstdint>
#include <string>

#include "platform/files.h"

namespace vantrel {

// One index record as the grid shows it.
struct EntryRow {
  uint32_t offset = 0;
  uint32_t stored_size = 0;
  uint32_t unpacked_size = 0;
  std::string object_type;
  std::string object_name;     // extra objects: name + "  ,  " + link name
  std::string developer_path;  // extra objects: "Extra objects"
  bool extra = false;          // an extra-object record

  // A column as the grid shows it (extra objects show "0" in the number columns).
  std::string Cell(int column) const;
  // Column 0 is neither empty nor "0": a row that can be extracted.
  bool Extractable() const { return !extra && offset != 0; }
};

// The grid's columns, in order.
enum EntryColumn : int {
  kColOffset,  // numbers: column 0..2
  kColStoredSize,
  kColUnpackedSize,
  kColObjectType,  // texts: column 3..5
  kColObjectName,
  kColDeveloperPath,
  kEntryColumns
};
inline constexpr bool IsNumberColumn(int column) { return column >= kColOffset && column <= kColUnpackedSize; }

inline constexpr const char* kColumnHeaders[kEntryColumns] = {
    "Offset",      "Size after compress", "Size before compress",
    "Object type", "Object name",         "Comments  (Developers path)"};

struct Session {
  std::string game_data_folder;  // game install folder + "Data/", or the home folder
  std::string game_version;      // FileVersion of heroes4.exe, or "Unknown"
  std::string workspace;         // current directory at start-up + "/"
  std::string window_title;      // " Vantrel v1.4 "
  std::string current_archive_path;
  FileIdentity current_archive_identity;  // the archive as it was listed
  EntryRow current;                       // the entry last handled
};

}  // namespace vantrel
