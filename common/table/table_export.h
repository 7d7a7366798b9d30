// SPDX-License-Identifier: GPL-3.0-or-later
// A table grid as an HTML table or as CSV (bytes as they are, or UTF-8), and
// writing an export to a file.
#pragma once

#include <string>

#include "gametext.h"
#include "result.h"
#include "table/table_file.h"

namespace vantrel::table {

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

// ExportCsv's text in UTF-8 with a byte-order mark (so spreadsheets read it as
// UTF-8), the game texts read in `page`.
std::string ExportCsvUtf8(const TableGrid& grid, CodePage page);

// Writes `bytes` to `path` through a scratch file renamed into place;
// fatal "Cannot Create file <path>" on failure.
Result WriteExport(const std::string& path, const std::string& bytes);

}  // namespace vantrel::table
