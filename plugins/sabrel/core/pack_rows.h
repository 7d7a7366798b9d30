// SPDX-License-Identifier: GPL-3.0-or-later
// The mod packer's entry rows: made from files, the names they give.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "result.h"

namespace vantrel::sabrel {

// One row of the entry list: four cells.
struct PackRow {
  std::string object_type;
  std::string object_name;
  std::string size;           // decimal text: the file's size when it was added
  std::string source_folder;  // ends with a separator
  // When set, the file packed for this row, under any name (the explorer's
  // Replace entry); otherwise the folder, the object name and its kind's extension.
  std::string source_file = {};
  // When set, the developer path recorded for the entry (in the game's bytes)
  // in place of the source folder: the explorer keeps an entry's own path, and
  // writes no folder of the user's machine.
  std::optional<std::string> developer_path = {};

  bool operator==(const PackRow&) const = default;
  bool Empty() const { return object_type.empty() && object_name.empty() && size.empty() && source_folder.empty(); }
};

// The entry list's columns, in order.
enum PackColumn : int { kPackObjectType, kPackObjectName, kPackSize, kPackFolder, kPackColumns };
inline constexpr const char* kPackColumnTitles[kPackColumns] = {"Object type", "Object name", "Size", "Path"};
inline constexpr int kPackColumnWidths[kPackColumns] = {60, 220, 65, 220};

// The row for `file_name` in `folder` (folder text ending with a separator):
// type = text before the first dot, name = h4r::EntryNameFromFile, size measured now.
// A file that can't be measured gets an empty size cell, and `result` (when
// given) is fatal "Cannot open file <path>".
PackRow MakeRowFromFile(const std::string& folder, const std::string& file_name, Result* result = nullptr);

// Nothing to pack: no rows, or row 1 has no object type.
bool NothingToPack(const std::vector<PackRow>& rows);

}  // namespace vantrel::sabrel
