// SPDX-License-Identifier: GPL-3.0-or-later
// The mod packer's procedures: entry rows made from files, and the preset
// list file (".set") that saves and restores an entry list.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "result.h"

namespace vantrel::sabrel {

// One row of the entry list: four cells.
struct PackRow {
  std::string object_type;
  std::string object_name;
  std::string size;           // decimal text: the file's size when it was added
  std::string source_folder;  // ends with a separator

  bool operator==(const PackRow&) const = default;
  bool Empty() const { return object_type.empty() && object_name.empty() && size.empty() && source_folder.empty(); }
};

// The entry list's columns, in order.
enum PackColumn : int { kPackObjectType, kPackObjectName, kPackSize, kPackFolder, kPackColumns };
inline constexpr const char* kPackColumnTitles[kPackColumns] = {"Object type", "Object name", "Size", "Path"};
inline constexpr int kPackColumnWidths[kPackColumns] = {60, 220, 65, 220};

// The object name of a file: without a final ".mp3", ".h4c" or ".bik" (lower
// case, compared exactly), otherwise the name unchanged.
std::string EntryNameFromFile(const std::string& file_name);

// The row for `file_name` in `folder` (folder text ending with a separator):
// type = text before the first dot, name = EntryNameFromFile, size measured now.
// A file that can't be measured gets an empty size cell, and `result` (when
// given) is fatal "Cannot open file <path>".
PackRow MakeRowFromFile(const std::string& folder, const std::string& file_name, Result* result = nullptr);

// Nothing to pack: no rows, or row 1 has no object type.
bool NothingToPack(const std::vector<PackRow>& rows);

// `path` with its extension (from the last dot of the last component) replaced
// by `ext`, or `ext` appended when it has none.
std::string ChangeFileExt(const std::string& path, const std::string& ext);

// ---- preset lists --------------------------------------------------------

// A grid as the preset file holds it: column and row counts (the title row
// included), column widths, and the non-empty cells.
struct PresetGrid {
  int cols = 4;
  int rows = 2;
  std::vector<int> widths;                           // one per column
  std::map<std::pair<int, int>, std::string> cells;  // (row, column) -> text

  const std::string& Cell(int row, int col) const;
};

// Counts above these are not lists this program writes: refused as corrupt.
inline constexpr int kMaxPresetColumns = 64;
inline constexpr int kMaxPresetRows = 200000;

// The grid of an entry list: the title row, then one row per entry (an empty
// list keeps one empty placeholder row).
PresetGrid PresetFromRows(const std::vector<PackRow>& rows, const std::vector<int>& widths = {});
// The rows of a loaded grid (rows 1..rows-1, columns 0..3), as the file holds them.
std::vector<PackRow> RowsFromPreset(const PresetGrid& grid);
// The entry list a loaded grid stands for: its rows, or none when the first
// has no object type (nothing there can be packed: the empty list).
std::vector<PackRow> EntriesOfPreset(const PresetGrid& grid);

// Writes the preset file; fatal "Cannot Create <path>" when it can't be
// written (nothing is left under that name then; an existing file stays as it
// was).
Result WritePresetList(const std::string& path, const PresetGrid& grid);

// Reads a preset file; fatal "Cannot open file <path>" or "File contains no
// data or corrupt file <path>". Lines that make no sense are skipped; nothing
// is allocated by a count taken from the file.
Result LoadPresetList(const std::string& path, PresetGrid& grid);

}  // namespace vantrel::sabrel
