// SPDX-License-Identifier: GPL-3.0-or-later
// The preset list file (".set") that saves and restores the packer's entry
// list: a grid of column widths and cells.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "pack_rows.h"
#include "result.h"

namespace vantrel::sabrel {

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
