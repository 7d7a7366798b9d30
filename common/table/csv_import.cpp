// SPDX-License-Identifier: GPL-3.0-or-later
// CSV back into a table: the layout the CSV export writes, as a spreadsheet
// may have saved it again.
#include "table/csv_import.h"

#include <algorithm>
#include <cstdio>
#include <functional>

#include "binio.h"
#include "platform/files.h"
#include "text.h"

namespace vantrel::table {

namespace {

// One CSV record: its cells and the line it starts on.
struct CsvRecord {
  std::vector<std::string> cells;
  size_t extra = 0;  // cells right of the count, not kept
  size_t line = 0;
};

// A cell as a message quotes it: read in the page when there is one; else
// as it is when it is UTF-8, with other bytes as \xNN.
std::string Quoted(const std::string& cell, std::optional<CodePage> page) {
  if (page) return GameToUtf8(cell, *page);
  std::string probe;
  size_t bad = 0;
  char32_t c = 0;
  if (Utf8ToGame(cell, CodePage::Windows1252, probe, bad, c) || c != 0) return cell;  // UTF-8 (in the page or not)
  std::string out;
  for (unsigned char b : cell) {
    if (b < 0x80) {
      out += char(b);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", b);
      out += hex;
    }
  }
  return out;
}

// The count a line's first cell gives, or nothing (with `why`) when it is not
// a number of fields.
std::optional<int32_t> FieldCount(const std::string& cell, const std::string& name, size_t line,
                                  std::optional<CodePage> page, std::string& why) {
  std::string count = cell;
  while (!count.empty() && count.front() == ' ') count.erase(0, 1);
  while (!count.empty() && count.back() == ' ') count.pop_back();
  const auto n = ParseI32(count);
  if (!n || *n < 0 || *n > 0xFFFF || count.find_first_not_of("0123456789") != std::string::npos) {
    why = name + ": line " + std::to_string(line) + ": the count '" + Quoted(cell, page) +
          "' is not a number of fields (0 to 65535)";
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
bool SplitCsv(std::string_view in, char sep, const std::string& name, std::optional<CodePage> page, std::string& why,
              const std::function<bool(CsvRecord&)>& take, size_t first_line = 1) {
  size_t i = 0, line = first_line;
  size_t empty_lines = 0, first_empty = 0;  // empty lines not yet known to be inside the CSV
  while (i < in.size()) {
    CsvRecord rec;
    rec.line = line;
    // A line of separators only (a spreadsheet's cleared cells, ",,,") is an
    // empty line: skipped at the end, a row of its own between rows.
    size_t only = i;
    while (only < in.size() && in[only] == sep) ++only;
    if (only > i && (only == in.size() || in[only] == '\r' || in[only] == '\n')) {
      i = only;
      if (i < in.size() && in[i] == '\r') ++i;
      if (i < in.size() && in[i] == '\n') ++i;
      ++line;
      if (empty_lines++ == 0) first_empty = rec.line;
      continue;
    }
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
        const auto n = FieldCount(cell, name, rec.line, page, why);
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

// The separator of a CSV text: the character after the first line's count
// (which may be quoted, as a spreadsheet writes its cells as text): ',' as
// the export writes, ';' as spreadsheets in locales whose decimal mark is a
// comma write, or a tab, as they save "Unicode text". A line with no cell
// after its count says nothing, the next one does; ',' when none does.
char SeparatorOf(std::string_view in) {
  size_t at = 0;
  while (at < in.size()) {
    at = in.find_first_not_of("\r\n ", at);
    if (at == std::string_view::npos) break;
    if (in[at] == '"') {
      // A quoted count: up to its closing quote ("" is one quote).
      for (++at; at < in.size(); ++at) {
        if (in[at] != '"') continue;
        if (at + 1 < in.size() && in[at + 1] == '"') {
          ++at;
          continue;
        }
        ++at;
        break;
      }
    } else {
      at = std::min(in.find_first_not_of("0123456789", at), in.size());
    }
    while (at < in.size() && in[at] == ' ') ++at;
    if (at >= in.size()) break;
    if (in[at] == ',' || in[at] == ';' || in[at] == '\t') return in[at];
    if (in[at] != '\r' && in[at] != '\n') break;  // not a count: the count's own message says so
  }
  return ',';
}

// UTF-16 text (after its byte-order mark) as UTF-8; false at the first unit
// that is no character (a lone surrogate, a last odd byte), `bad` its offset.
bool Utf16ToUtf8(std::string_view in, bool big_endian, std::string& out, size_t& bad) {
  const auto unit = [&](size_t at) {
    const auto b0 = uint8_t(in[at]), b1 = uint8_t(in[at + 1]);
    return big_endian ? uint32_t(b0 << 8 | b1) : uint32_t(b1 << 8 | b0);
  };
  out.reserve(in.size());
  for (size_t i = 0; i < in.size(); i += 2) {
    bad = i;
    if (i + 1 >= in.size()) return false;
    uint32_t c = unit(i);
    if (c >= 0xDC00 && c <= 0xDFFF) return false;
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 3 >= in.size()) return false;
      const uint32_t low = unit(i + 2);
      if (low < 0xDC00 || low > 0xDFFF) return false;
      c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
      i += 2;
    }
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | c >> 6);
      out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += char(0xE0 | c >> 12);
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xF0 | c >> 18);
      out += char(0x80 | ((c >> 12) & 0x3F));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return true;
}

// The CSV's text as the table's bytes. UTF-16 with a byte-order mark (as
// spreadsheets save "Unicode text") needs `page`: its characters are turned
// into that page. Other text loses a UTF-8 byte-order mark; with `page`, text
// that is UTF-8 is turned into the page, and text that is not is taken as
// bytes already in it (a spreadsheet's "CSV" in the system's ANSI page);
// without `page` the bytes are taken as they are. `csv` is left on the text:
// the input itself where nothing had to change (no copy of a large file), else
// `owned`. False, with the fatal message in `r`, when a character has no place
// in the page.
bool TextInPage(std::string_view& csv, std::string& owned, const std::string& name, std::optional<CodePage> page,
                LoadResult& r) {
  std::string utf8;  // UTF-16 text as UTF-8: only ever read on into `owned` below (UTF-16 needs a page)
  const bool little = csv.starts_with("\xFF\xFE"), big = csv.starts_with("\xFE\xFF");
  if (little || big) {
    size_t bad = 0;
    if (!page) {
      r.Stop(name + ": the file is UTF-16 text: say its code page (1252 or 1251) to import it", name);
      return false;
    }
    if (!Utf16ToUtf8(csv.substr(2), big, utf8, bad)) {
      r.Stop(name + ": the UTF-16 text is damaged at byte " + std::to_string(bad + 2), name);
      return false;
    }
    csv = utf8;
  } else if (csv.starts_with("\xEF\xBB\xBF")) {
    csv.remove_prefix(3);  // a byte-order mark
  }
  if (!page) return true;
  // The layout's own characters (digits, separators, quotes, line ends) are
  // ASCII and stay as they are, so the whole text converts at once.
  size_t bad = 0;
  char32_t c = 0;
  if (Utf8ToGame(csv, *page, owned, bad, c, true)) {
    csv = owned;
    return true;
  }
  if (c == 0 && !little && !big) return true;  // not UTF-8: bytes already in the page, as they are
  const std::string place = "line " + std::to_string(LineOf(csv, bad));
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", unsigned(c));
  r.Stop(name + ": " + place + ": the character " + std::string(code) + " has no place in code page " +
             CodePageNumber(*page),
         name, place);
  return false;
}

}  // namespace

namespace {
// Reads CSV as a table's rows: each record checked (its count, its fields'
// lengths) and handed to `row` as the count and its fields (see TextInPage
// and SeparatorOf for the encodings and separators taken).
LoadResult ReadCsvRows(std::string_view csv, const std::string& name, std::optional<CodePage> page,
                       const std::function<void(CsvRecord&)>& row) {
  LoadResult r;
  std::string owned;
  if (!TextInPage(csv, owned, name, page, r)) return r;
  char sep = 0;
  size_t first_line = 1;
  // A first line "sep=;" (as Excel writes and reads it) names the separator and is no row.
  if (csv.starts_with("sep=") && csv.size() > 4 && csv[4] != '\r' && csv[4] != '\n' &&
      (csv.size() == 5 || csv[5] == '\r' || csv[5] == '\n')) {
    sep = csv[4];
    csv.remove_prefix(5);
    if (csv.starts_with("\r")) csv.remove_prefix(1);
    if (csv.starts_with("\n")) csv.remove_prefix(1);
    first_line = 2;
  } else {
    sep = SeparatorOf(csv);
  }
  std::string why;
  int32_t rows = 0;
  const auto take = [&](CsvRecord& rec) {
    const std::string place = "line " + std::to_string(rec.line);
    const auto n = FieldCount(rec.cells[0], name, rec.line, page, why);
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
  if (!SplitCsv(csv, sep, name, page, why, take, first_line)) {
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
  Why why;
  uint64_t size = 0;
  FilePtr f(OpenRegularFile(path, why, &size));
  std::string csv(size_t(f ? size : 0), '\0');
  if (!f || std::fread(csv.data(), 1, csv.size(), f.get()) != csv.size()) {
    r.Stop(why.fault, CannotOpen(path, why.empty() ? "" : ": " + why.text), path);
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

}  // namespace vantrel::table
