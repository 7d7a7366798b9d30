// SPDX-License-Identifier: GPL-3.0-or-later
// The game's table files: loading into a grid, saving back byte for byte,
// and the grid's HTML and CSV exports.
#include "table/table_file.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>

#include "binio.h"
#include "platform/files.h"
#include "text.h"

namespace vantrel::table {

namespace fs = std::filesystem;

const std::string& TableGrid::Cell(int row, int col) const {
  static const std::string empty;
  if (row < 0 || row >= RowCount() || col < 0) return empty;
  const auto& r = rows[size_t(row)];
  return size_t(col) < r.size() ? r[size_t(col)] : empty;
}

void TableGrid::SetCell(int row, int col, std::string text) {
  if (row < 0 || col < 0) return;
  if (row >= RowCount()) rows.resize(size_t(row) + 1);
  auto& r = rows[size_t(row)];
  if (size_t(col) >= r.size()) {
    if (text.empty()) return;
    r.resize(size_t(col) + 1);
  }
  r[size_t(col)] = std::move(text);
  if (col + 1 > cols) cols = col + 1;
}

void TableGrid::Clear() {
  cols = 2;
  rows.assign(1, {});
}

LoadResult LoadTable(const std::string& path, TableGrid& grid) {
  LoadResult r;
  grid.Clear();
  std::string note;
  uint64_t size = 0;
  FilePtr f(OpenInputFile(path, note, &size));
  if (!f) {
    r.Stop(CannotOpen(path, note), path);
    return r;
  }
  // Tables are small; a file far beyond any table is refused before it is read.
  constexpr uint64_t kMaxTable = 64ull << 20;
  if (size > kMaxTable) {
    r.Stop(path + ": not a table file (" + std::to_string(size) + " bytes is far larger than any table)", path);
    return r;
  }
  std::string bytes(size_t(size), '\0');
  if (std::fread(bytes.data(), 1, bytes.size(), f.get()) != bytes.size()) {
    r.Stop("Cannot read file " + path, path);
    return r;
  }
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t n = bytes.size();
  size_t pos = 0;
  auto fail = [&](const std::string& what) {
    grid.Clear();
    r.Stop(path + ": not a table file, or a damaged one: " + what, path);
    return r;
  };
  if (n < 4) return fail("the file is too short to hold the row count");
  const int32_t rows = int32_t(GetLE32(p));
  pos = 4;
  // Every row needs at least its 2-byte field count.
  if (rows > 0 && uint64_t(rows) * 2 > n - pos)
    return fail("it announces " + std::to_string(rows) + " rows but holds only " + std::to_string(n) + " bytes");
  std::vector<std::vector<std::string>> out;
  int cols = 2;
  for (int32_t row = 0; row < rows; ++row) {
    if (n - pos < 2) return fail("row " + std::to_string(row + 1) + ": the file ends before its field count");
    const uint16_t fields = GetLE16(p + pos);
    pos += 2;
    if (size_t(fields) * 2 > n - pos)
      return fail("row " + std::to_string(row + 1) + " announces " + std::to_string(fields) +
                  " fields but the file ends before them");
    std::vector<std::string> cells;
    cells.reserve(size_t(fields) + 1);
    cells.push_back(std::to_string(fields));
    for (uint16_t j = 0; j < fields; ++j) {
      if (n - pos < 2)
        return fail("row " + std::to_string(row + 1) + ", field " + std::to_string(j + 1) + ": cut short");
      const uint16_t len = GetLE16(p + pos);
      pos += 2;
      if (len > n - pos)
        return fail("row " + std::to_string(row + 1) + ", field " + std::to_string(j + 1) + " announces " +
                    std::to_string(len) + " bytes but the file ends before them");
      cells.emplace_back(bytes.data() + pos, len);
      pos += len;
    }
    if (fields + 1 > cols) cols = fields + 1;
    out.push_back(std::move(cells));
  }
  if (out.empty()) out.emplace_back();
  grid.rows = std::move(out);
  grid.cols = cols;
  r.row_count = rows;
  return r;
}

Result EncodeTable(const TableGrid& grid, std::string& out) {
  Result result;
  out.clear();
  AppendLE32(out, uint32_t(grid.RowCount()));
  for (int r = 0; r < grid.RowCount(); ++r) {
    std::string count = grid.Cell(r, 0);
    // Blanks around the number are tolerated; anything else is not a count.
    while (!count.empty() && count.front() == ' ') count.erase(0, 1);
    while (!count.empty() && count.back() == ' ') count.pop_back();
    const auto n = ParseI32(count);
    if (!n) {
      result.Stop(NotAValidInteger(grid.Cell(r, 0)) + " (row " + std::to_string(r + 1) + ")", {},
                  "row " + std::to_string(r + 1));
      return result;
    }
    const uint16_t fields = uint16_t(uint32_t(*n) & 0xFFFF);  // the low 16 bits, as the format stores it
    AppendLE16(out, fields);
    for (int j = 1; j <= fields; ++j) {
      const std::string& text = grid.Cell(r, j);
      if (text.size() > 0xFFFF) {
        result.Stop("Row " + std::to_string(r + 1) + ", column " + std::to_string(j) + ": the text is " +
                        std::to_string(text.size()) + " bytes long; a table text holds at most 65535",
                    {}, "row " + std::to_string(r + 1));
        return result;
      }
      AppendLE16(out, uint16_t(text.size()));
      out += text;
    }
  }
  return result;
}

Result SaveTable(const std::string& path, const TableGrid& grid) {
  std::string bytes;
  Result result = EncodeTable(grid, bytes);
  std::string why;
  if (result.Succeeded() && !SaveWholeFile(path, bytes, "table", &why))
    result.Stop(SaveFailure(CannotCreate(path), why), path);
  return result;
}

namespace {
std::string HtmlText(const std::string& text) {
  if (text.empty()) return "<br>";
  std::string out;
  for (char c : text) {
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      case '\r': out += "<br>"; break;
      default: out += c;
    }
  }
  return out;
}
}  // namespace

std::string ExportHtml(const TableGrid& grid, const ExportOptions& o) {
  std::string out = "<table border=\"1\" cellspacing=\"0\" cellpadding=\"0\" width=\"100%\">\r\n";
  const std::string fixed = " bgcolor=\"#" + o.fixed_color + "\"";
  for (int r = 0; r < grid.RowCount(); ++r) {
    const bool header = r == 0 && o.fixed_first_row;
    out += "<tr>\r\n";
    for (int c = 0; c < grid.cols; ++c) {
      const bool is_fixed = c == 0 || header;
      out += "<td";
      if (is_fixed) out += fixed;
      out += ">";
      const std::string body = HtmlText(grid.Cell(r, c));
      out += header ? "<b>" + body + "</b>" : body;
      out += "</td>\r\n";
    }
    out += "</tr>\r\n";
  }
  out += "</table>\r\n";
  return out;
}

std::string ExportCsv(const TableGrid& grid) {
  std::string out;
  for (int r = 0; r < grid.RowCount(); ++r) {
    for (int c = 0; c < grid.cols; ++c) {
      if (c) out += ',';
      const std::string& text = grid.Cell(r, c);
      if (text.empty()) {
        out += "\"\"";
      } else if (text.find_first_of(",\"\r\n") != std::string::npos) {
        out += '"';
        for (char ch : text) {
          if (ch == '"') out += '"';
          out += ch;
        }
        out += '"';
      } else {
        out += text;
      }
    }
    out += "\r\n";
  }
  return out;
}

namespace {

// One CSV record: its cells and the line it starts on.
struct CsvRecord {
  std::vector<std::string> cells;
  size_t extra = 0;  // cells right of the count, not kept
  size_t line = 0;
};

// The count a line's first cell gives, or nothing (with `why`) when it is not
// a number of fields.
std::optional<int32_t> FieldCount(const std::string& cell, const std::string& name, size_t line, std::string& why) {
  std::string count = cell;
  while (!count.empty() && count.front() == ' ') count.erase(0, 1);
  while (!count.empty() && count.back() == ' ') count.pop_back();
  const auto n = ParseI32(count);
  if (!n || *n < 0 || *n > 0xFFFF || count.find_first_not_of("0123456789") != std::string::npos) {
    why = name + ": line " + std::to_string(line) + ": the count '" + cell + "' is not a number of fields (0 to 65535)";
    return std::nullopt;
  }
  return n;
}

// Splits CSV into records with `sep` between cells and hands each to `take`
// as it is read (false from `take` stops, its reason in `why`); empty lines at
// the end are not records. False with `why` when a quoted cell is not closed
// or a line's first cell is not a count. Cells right of a line's count are
// counted (`extra`) but not kept, so memory follows the table, not the CSV's
// separators.
bool SplitCsv(std::string_view in, char sep, const std::string& name, std::string& why,
              const std::function<bool(CsvRecord&)>& take) {
  size_t i = 0, line = 1;
  size_t empty_lines = 0, first_empty = 0;  // empty lines not yet known to be inside the CSV
  while (i < in.size()) {
    CsvRecord rec;
    rec.line = line;
    std::string cell;
    size_t keep = SIZE_MAX;  // cells kept: the count and its fields
    for (;;) {
      if (i < in.size() && in[i] == '"') {
        // A quoted cell: up to the closing quote; "" is one quote.
        const size_t opened_on = line;
        ++i;
        for (;;) {
          if (i >= in.size()) {
            why = "line " + std::to_string(opened_on) + ": a quoted cell is not closed";
            return false;
          }
          if (in[i] == '"') {
            if (i + 1 < in.size() && in[i + 1] == '"') {
              cell += '"';
              i += 2;
              continue;
            }
            ++i;
            break;
          }
          if (in[i] == '\n' || (in[i] == '\r' && (i + 1 >= in.size() || in[i + 1] != '\n'))) ++line;
          cell += in[i++];
        }
      }
      // Unquoted text (or what follows a closing quote) up to the separator or line end.
      while (i < in.size() && in[i] != sep && in[i] != '\n' && in[i] != '\r') cell += in[i++];
      if (rec.cells.empty() && i < in.size() && in[i] == sep) {
        // The count is known before the rest of the line is read.
        const auto n = FieldCount(cell, name, rec.line, why);
        if (!n) return false;
        keep = size_t(*n) + 1;
      }
      if (rec.cells.size() < keep)
        rec.cells.push_back(std::move(cell));
      else
        ++rec.extra;
      cell.clear();
      if (i < in.size() && in[i] == sep) {
        ++i;
        continue;
      }
      // The end of the line: CR LF, LF or CR, or the end of the input.
      if (i < in.size() && in[i] == '\r') ++i;
      if (i < in.size() && in[i] == '\n') ++i;
      ++line;
      break;
    }
    if (rec.cells.size() == 1 && rec.cells[0].empty() && rec.extra == 0) {
      if (empty_lines++ == 0) first_empty = rec.line;
      continue;
    }
    // Empty lines followed by a record are rows of their own.
    for (; empty_lines > 0; --empty_lines) {
      CsvRecord empty;
      empty.cells.assign(1, std::string());
      empty.line = first_empty++;
      if (!take(empty)) return false;
    }
    if (!take(rec)) return false;
  }
  return true;
}

// The line (from 1) that byte `at` stands on; CR LF, LF and CR each end one.
size_t LineOf(std::string_view in, size_t at) {
  size_t line = 1;
  for (size_t i = 0; i < at && i < in.size(); ++i) {
    if (in[i] == '\n' || (in[i] == '\r' && (i + 1 >= in.size() || in[i + 1] != '\n'))) ++line;
  }
  return line;
}

// Whether `sep` stands between cells somewhere outside quotes, and on every line.
void CountSeparators(std::string_view in, bool& any_comma, bool& semicolon_on_every_line) {
  any_comma = false;
  semicolon_on_every_line = true;
  bool quoted = false, semicolon = false, content = false;
  for (size_t i = 0; i <= in.size(); ++i) {
    const char c = i < in.size() ? in[i] : '\n';
    if (quoted) {
      if (c == '"') quoted = false;  // "" reopens at once
      continue;
    }
    if (c == '"') {
      quoted = true;
      content = true;
    } else if (c == ',') {
      any_comma = true;
    } else if (c == ';') {
      semicolon = true;
    } else if (c == '\n' || c == '\r') {
      if (content && !semicolon) semicolon_on_every_line = false;
      semicolon = content = false;
    } else {
      content = true;
    }
  }
}

}  // namespace

std::string ExportCsvUtf8(const TableGrid& grid, CodePage page) {
  return "\xEF\xBB\xBF" + GameToUtf8(ExportCsv(grid), page);  // the layout's own bytes are ASCII
}

namespace {
// Reads CSV as a table's rows: each record checked (its count, its fields'
// lengths) and handed to `row` as the count and its fields. The separator is
// ';' when no line has a ',' and every line has a ';'.
LoadResult ReadCsvRows(std::string_view csv, const std::string& name, std::optional<CodePage> page,
                       const std::function<void(CsvRecord&)>& row) {
  LoadResult r;
  if (csv.starts_with("\xEF\xBB\xBF")) csv.remove_prefix(3);  // a byte-order mark
  std::string converted;
  if (page) {
    // The layout's own characters (digits, separators, quotes, line ends) are
    // ASCII and stay as they are, so the whole text converts at once.
    size_t bad = 0;
    char32_t c = 0;
    if (!Utf8ToGame(csv, *page, converted, bad, c)) {
      const std::string place = "line " + std::to_string(LineOf(csv, bad));
      char code[16];
      std::snprintf(code, sizeof code, "U+%04X", unsigned(c));
      r.Stop(
          name + ": " + place +
              (c == 0 ? std::string(": the text is not UTF-8")
                      : ": the character " + std::string(code) + " has no place in code page " + CodePageNumber(*page)),
          name, place);
      return r;
    }
    csv = converted;
  }
  bool any_comma = false, semicolons = false;
  CountSeparators(csv, any_comma, semicolons);
  const char sep = !any_comma && semicolons && csv.find(';') != std::string_view::npos ? ';' : ',';
  std::string why;
  int32_t rows = 0;
  const auto take = [&](CsvRecord& rec) {
    const std::string place = "line " + std::to_string(rec.line);
    const auto n = FieldCount(rec.cells[0], name, rec.line, why);
    if (!n) return false;
    if (size_t(*n) + 1 > rec.cells.size()) {
      why = name + ": " + place + ": the count says " + std::to_string(*n) + " fields, the line has " +
            std::to_string(rec.cells.size() + rec.extra - 1);
      return false;
    }
    rec.cells.resize(size_t(*n) + 1);
    rec.cells[0] = std::to_string(*n);
    for (size_t j = 1; j < rec.cells.size(); ++j) {
      if (rec.cells[j].size() > 0xFFFF) {
        why = name + ": " + place + ", field " + std::to_string(j) + ": the text is " +
              std::to_string(rec.cells[j].size()) + " bytes long; a table text holds at most 65535";
        return false;
      }
    }
    ++rows;
    row(rec);
    return true;
  };
  if (!SplitCsv(csv, sep, name, why, take)) {
    const std::string reason = why.starts_with(name + ": ") ? why.substr(name.size() + 2) : why;
    r.Stop(name + ": " + reason, name, reason.substr(0, reason.find_first_of(":,")));
    return r;
  }
  if (rows == 0) {
    // A table file needs rows: an empty CSV describes none.
    r.Stop(name + ": the file holds no rows", name, "line 1");
    return r;
  }
  r.row_count = rows;
  return r;
}

// A CSV file's bytes, or nothing with the fatal message in `r`.
std::optional<std::string> ReadCsvFile(const std::string& path, LoadResult& r) {
  std::string why;
  uint64_t size = 0;
  FilePtr f(OpenRegularFile(path, why, &size));
  std::string csv(size_t(f ? size : 0), '\0');
  if (!f || std::fread(csv.data(), 1, csv.size(), f.get()) != csv.size()) {
    r.Stop(CannotOpen(path, why.empty() ? "" : ": " + why), path);
    return std::nullopt;
  }
  return csv;
}
}  // namespace

LoadResult ImportCsv(std::string_view csv, const std::string& name, TableGrid& grid, std::optional<CodePage> page) {
  grid.Clear();
  std::vector<std::vector<std::string>> rows;
  int cols = 2;
  LoadResult r = ReadCsvRows(csv, name, page, [&](CsvRecord& rec) {
    cols = std::max(cols, int(rec.cells.size()));
    rows.push_back(std::move(rec.cells));
  });
  if (!r.Succeeded()) return r;
  grid.rows = std::move(rows);
  grid.cols = cols;
  return r;
}

LoadResult ImportCsvTable(std::string_view csv, const std::string& name, std::string& table,
                          std::optional<CodePage> page) {
  table.assign(4, '\0');  // the row count, set at the end
  LoadResult r = ReadCsvRows(csv, name, page, [&](CsvRecord& rec) {
    AppendLE16(table, uint16_t(rec.cells.size() - 1));
    for (size_t j = 1; j < rec.cells.size(); ++j) {
      AppendLE16(table, uint16_t(rec.cells[j].size()));
      table += rec.cells[j];
    }
  });
  if (!r.Succeeded()) {
    table.clear();
    return r;
  }
  std::string count;
  AppendLE32(count, uint32_t(r.row_count));
  table.replace(0, 4, count);
  return r;
}

LoadResult ImportCsvFileToTable(const std::string& path, std::string& table, std::optional<CodePage> page) {
  LoadResult r;
  const std::optional<std::string> csv = ReadCsvFile(path, r);
  return csv ? ImportCsvTable(*csv, path, table, page) : r;
}

LoadResult ImportCsvFile(const std::string& path, TableGrid& grid, std::optional<CodePage> page) {
  LoadResult r;
  const std::optional<std::string> csv = ReadCsvFile(path, r);
  if (!csv) {
    grid.Clear();
    return r;
  }
  return ImportCsv(*csv, path, grid, page);
}

Result WriteExport(const std::string& path, const std::string& bytes) {
  Result result;
  std::string why;
  if (!SaveWholeFile(path, bytes, "export", &why)) result.Stop(SaveFailure("Cannot Create file " + path, why), path);
  return result;
}

}  // namespace vantrel::table
