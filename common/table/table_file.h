// SPDX-License-Identifier: GPL-3.0-or-later
// The game's table files: loading into a grid, saving back byte for byte. The
// grid's exports are table_export.h, CSV back into a table csv_import.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "gametext.h"
#include "result.h"

namespace vantrel::table {

// The editor's grid. Column 0 of a row holds its field count N as decimal
// text, columns 1..N its fields. Rows are ragged: each keeps only the cells it
// has; a cell beyond a row's end reads as empty.
struct TableGrid {
  int cols = 2;                                       // 1 + the largest N, never below 2
  std::vector<std::vector<std::string>> rows = {{}};  // never fewer than one row

  int RowCount() const { return int(rows.size()); }
  const std::string& Cell(int row, int col) const;
  void SetCell(int row, int col, std::string text);  // grows the row as needed
  // The empty grid: 2 columns, 1 row, no texts.
  void Clear();
};

// Fatal when the table cannot be loaded (the message names the file and the
// place of the fault; the grid is left empty).
struct LoadResult : Result {
  int32_t row_count = 0;  // R as stored (the entries counter)
};

// Loads a table file into a fresh grid. Every count is checked against the
// bytes the file holds: a file announcing more is refused, nothing is
// allocated by a count taken from it.
LoadResult LoadTable(const std::string& path, TableGrid& grid);
// The same over a table's bytes held in memory (an archive's entry);
// `name` stands for the file in the messages. With `max_rows` >= 0 only the
// first `max_rows` rows are decoded (row_count still says how many there are).
LoadResult DecodeTable(const std::string& bytes, const std::string& name, TableGrid& grid, int32_t max_rows = -1);

// Writes the grid as a table file: every row, columns 1..N where N is the
// number in column 0. Refused before anything is written (the file stays as it
// was) when a count cell holds no number or a text is longer than 65535 bytes.
// Written beside the target and renamed into place.
// Fatal with the reason (the row and column, or why the file can't be written).
Result SaveTable(const std::string& path, const TableGrid& grid);

// The table file's bytes for a grid (the same rules as SaveTable).
Result EncodeTable(const TableGrid& grid, std::string& out);

}  // namespace vantrel::table
