// SPDX-License-Identifier: GPL-3.0-or-later
// CSV back into a table: into a grid, or straight into a table file's bytes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "gametext.h"
#include "table/table_file.h"

namespace vantrel::table {

// Reads CSV in the layout ExportCsv writes (RFC 4180; column 0 of each line is
// the row's field count, cells right of the count are ignored) into a fresh
// grid, as a spreadsheet may have saved it again: quoted cells (the count
// too) with doubled quotes, separators, CR LF or LF inside; lines ended by
// CR LF, LF or CR; a byte-order mark; the separator the first line puts after
// its count (',', ';' or a tab); trailing empty lines. Fatal, naming the line
// (`name` and "line N") and quoting the cell in the page, when a count is not
// a number, is larger than the cells the line has, or a text is longer than
// 65535 bytes, a quoted cell is never closed, or the file holds no row at all
// (empty, or empty lines only); the grid is then left empty. With `page` (the
// window always has one): a byte-order mark says UTF-8 or UTF-16, text that is
// valid UTF-8 is UTF-8, and both are turned into the page, fatal (naming the
// line and the character) where a character has no place in it; other text
// is taken as bytes already in the page (a spreadsheet's "CSV" in the
// system's ANSI page, or this program's own bytes). Without `page` cells are
// taken as the bytes they are (the game's code page, as ExportCsv writes
// them), and UTF-16 text is refused.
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

}  // namespace vantrel::table
