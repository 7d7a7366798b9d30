// SPDX-License-Identifier: GPL-3.0-or-later
// The game's table files: loading into a grid, saving back byte for byte,
// and the grid's HTML and CSV exports.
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

// Writes the grid as a table file: every row, columns 1..N where N is the
// number in column 0. Refused before anything is written (the file stays as it
// was) when a count cell holds no number or a text is longer than 65535 bytes.
// Written beside the target and renamed into place.
// Fatal with the reason (the row and column, or why the file can't be written).
Result SaveTable(const std::string& path, const TableGrid& grid);

// The table file's bytes for a grid (the same rules as SaveTable).
Result EncodeTable(const TableGrid& grid, std::string& out);

struct ExportOptions {
  bool fixed_first_row = false;
  std::string fixed_color = "C0C0C0";  // six hex digits, red first
};

// An HTML fragment holding one table. Texts are escaped (&lt; &gt; &amp;), so
// no table text can add markup to the page; a carriage return or an empty cell
// becomes <br>.
std::string ExportHtml(const TableGrid& grid, const ExportOptions& options);

// RFC 4180 CSV: one line per row ended by CR LF, commas between cells, "" for
// an empty cell; a cell with a comma, a double quote, CR or LF is quoted and
// its double quotes doubled.
std::string ExportCsv(const TableGrid& grid);

// Reads CSV in the layout ExportCsv writes (RFC 4180; column 0 of each line is
// the row's field count, cells right of the count are ignored) into a fresh
// grid, as a spreadsheet may have saved it again: quoted cells with doubled
// quotes, commas, CR LF or LF inside; lines ended by CR LF, LF or CR; a
// byte-order mark; ';' as the separator when no line uses ',' and every line
// uses ';'; trailing empty lines. Fatal, naming the line (`name` and "line N"), when a
// count is not a number, is larger than the cells the line has, or a text is
// longer than 65535 bytes, a quoted cell is never closed, or the file holds no
// row at all (empty, or empty lines only); the grid is then
// left empty. Without `page` cells are taken as the bytes they are (the game's
// code page, as ExportCsv writes them); with it the CSV is read as UTF-8 and
// turned into that page, fatal (naming the line and the character) where a
// character has no place in it or the text is not UTF-8.
LoadResult ImportCsv(std::string_view csv, const std::string& name, TableGrid& grid,
                     std::optional<CodePage> page = std::nullopt);
// The same for a CSV file; fatal "Cannot open file <path>" (with the reason)
// when it cannot be read.
LoadResult ImportCsvFile(const std::string& path, TableGrid& grid, std::optional<CodePage> page = std::nullopt);
// The same, straight into a table file's bytes (what SaveTable would write for
// the grid ImportCsv makes), row by row: memory follows the table, not a grid.
LoadResult ImportCsvTable(std::string_view csv, const std::string& name, std::string& table,
                          std::optional<CodePage> page = std::nullopt);
LoadResult ImportCsvFileToTable(const std::string& path, std::string& table,
                                std::optional<CodePage> page = std::nullopt);

// ExportCsv's text in UTF-8 with a byte-order mark (so spreadsheets read it as
// UTF-8), the game texts read in `page`.
std::string ExportCsvUtf8(const TableGrid& grid, CodePage page);

// Writes `bytes` to `path` through a scratch file renamed into place;
// fatal "Cannot Create file <path>" on failure.
Result WriteExport(const std::string& path, const std::string& bytes);

}  // namespace vantrel::table
