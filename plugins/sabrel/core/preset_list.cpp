// SPDX-License-Identifier: GPL-3.0-or-later
// The preset list file (".set") that saves and restores the packer's entry list.
#include "preset_list.h"

#include <cstdio>

#include "h4r/format.h"
#include "platform/files.h"
#include "text.h"

namespace vantrel::sabrel {

const std::string& PresetGrid::Cell(int row, int col) const {
  static const std::string empty;
  auto it = cells.find({row, col});
  return it == cells.end() ? empty : it->second;
}

PresetGrid PresetFromRows(const std::vector<PackRow>& rows, const std::vector<int>& widths) {
  PresetGrid g;
  g.cols = kPackColumns;
  g.rows = int(rows.size()) + 1 < 2 ? 2 : int(rows.size()) + 1;
  g.widths =
      widths.size() == kPackColumns ? widths : std::vector<int>(kPackColumnWidths, kPackColumnWidths + kPackColumns);
  for (int c = 0; c < kPackColumns; ++c) g.cells[{0, c}] = kPackColumnTitles[c];
  for (size_t r = 0; r < rows.size(); ++r) {
    const std::string* cells[kPackColumns] = {&rows[r].object_type, &rows[r].object_name, &rows[r].size,
                                              &rows[r].source_folder};
    for (int c = 0; c < kPackColumns; ++c)
      if (!cells[c]->empty()) g.cells[{int(r) + 1, c}] = *cells[c];
  }
  return g;
}

std::vector<PackRow> RowsFromPreset(const PresetGrid& g) {
  std::vector<PackRow> rows;
  for (int r = 1; r < g.rows; ++r)
    rows.push_back(
        {g.Cell(r, kPackObjectType), g.Cell(r, kPackObjectName), g.Cell(r, kPackSize), g.Cell(r, kPackFolder)});
  // An empty list is one placeholder row: no entries.
  if (rows.size() == 1 && rows[0].Empty()) rows.clear();
  return rows;
}

std::vector<PackRow> EntriesOfPreset(const PresetGrid& g) {
  std::vector<PackRow> rows = RowsFromPreset(g);
  if (NothingToPack(rows)) rows.clear();
  return rows;
}

namespace {
// Whether a cell reads back as written. Line breaks are stored as 0x09 (CR)
// and 0x08 (LF), and the reader turns them back only in a cell holding 0x08:
// a CR without an LF, or a tab or 0x08 of the text's own beside a line break,
// would come back changed.
bool ListCanHold(const std::string& text) {
  const bool breaks = text.find_first_of("\r\n") != std::string::npos;
  if (text.find('\x08') != std::string::npos) return false;
  if (!breaks) return true;
  return text.find('\n') != std::string::npos && text.find('\t') == std::string::npos;
}

// A cell's text for a message: control characters as \t, \r, \n or \xNN.
std::string Shown(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (c == '\t')
      out += "\\t";
    else if (c == '\r')
      out += "\\r";
    else if (c == '\n')
      out += "\\n";
    else if (c < 0x20) {
      static const char hex[] = "0123456789ABCDEF";
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += char(c);
    }
  }
  return out;
}
}  // namespace

Result WritePresetList(const std::string& path, const PresetGrid& g) {
  Result result;
  for (const auto& [rc, text] : g.cells) {
    if (rc.first >= g.rows || rc.second >= g.cols || ListCanHold(text)) continue;
    result.Stop("Cannot Create " + path + ": row " + std::to_string(rc.first + 1) + " holds \"" + Shown(text) +
                    "\", which a preset list cannot store (a CR without an LF, or a tab or 0x08 in a text with "
                    "line breaks)",
                path);
    return result;
  }
  std::string out = std::to_string(g.cols) + "," + std::to_string(g.rows) + "\r\n";
  for (int c = 0; c < g.cols; ++c)
    out += "cw " + std::to_string(c) + "," + std::to_string(c < int(g.widths.size()) ? g.widths[c] : 64) + "\r\n";
  for (const auto& [rc, text] : g.cells) {  // ordered by row, then column
    if (text.empty() || rc.first >= g.rows || rc.second >= g.cols) continue;
    std::string t = text;
    // Line breaks inside a cell would end the record: CR is stored as 0x09, LF as 0x08.
    if (t.find_first_of("\r\n") != std::string::npos)
      for (char& ch : t) ch = ch == '\r' ? '\x09' : ch == '\n' ? '\x08' : ch;
    out += std::to_string(rc.second) + "," + std::to_string(rc.first) + "," + t + "\r\n";
  }
  // Written beside the target and renamed into place: never a cut list under its name.
  Why why;
  if (!SaveWholeFile(path, out, "preset", &why))
    result.Stop(why.fault, SaveFailure("Cannot Create " + path, why), path);
  return result;
}

Result LoadPresetList(const std::string& path, PresetGrid& grid) {
  Result result;
  std::string note;
  uint64_t size = 0;
  FilePtr f(OpenInputFile(path, note, &size));
  if (!f) {
    result.Stop(CannotOpen(path, note), path);
    return result;
  }
  // A list names files, a few hundred bytes a row; one far beyond any list is
  // refused before it is read.
  constexpr uint64_t kMaxPresetList = 64ull << 20;
  if (size > kMaxPresetList) {
    result.Stop(path + ": not a preset list (" + std::to_string(size) + " bytes is far larger than any preset list)",
                path);
    return result;
  }
  // Reads one line (without its CR LF); false at the end of the file.
  std::string line;
  auto next_line = [&]() {
    line.clear();
    int c;
    bool any = false;
    while ((c = std::fgetc(f.get())) != EOF) {
      any = true;
      if (c == '\n') break;
      line += char(c);
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return any;
  };
  const std::string corrupt = "File contains no data or corrupt file " + path;
  if (!next_line()) {
    result.Stop(corrupt, path);
    return result;
  }
  // "<columns>,<rows>", both within their bounds.
  const size_t comma = line.find(',');
  const int32_t cols = comma == std::string::npos ? 0 : ParseI32(line.substr(0, comma)).value_or(0);
  const int32_t rows = comma == std::string::npos ? 0 : ParseI32(line.substr(comma + 1)).value_or(0);
  if (cols <= 0 || rows <= 0 || cols > kMaxPresetColumns || rows > kMaxPresetRows) {
    result.Stop(corrupt, path);
    return result;
  }
  PresetGrid g;
  g.cols = cols;
  g.rows = rows < 2 ? 2 : rows;  // the title row and at least one entry row
  g.widths.assign(size_t(g.cols), 64);
  for (int c = 0; c < g.cols && c < kPackColumns; ++c) g.widths[size_t(c)] = kPackColumnWidths[c];
  while (next_line()) {
    if (line.rfind("cw", 0) == 0) {
      // "cw <column>,<width>": the column number starts at the fourth character.
      const size_t sep = line.find(',');
      if (sep == std::string::npos || line.size() < 3) continue;
      const auto col = ParseI32(line.substr(3, sep - 3));
      const auto width = ParseI32(line.substr(sep + 1));
      if (col && width && *col >= 0 && *col < g.cols && *width >= 0) g.widths[size_t(*col)] = *width;
      continue;
    }
    const size_t c1 = line.find(',');
    const size_t c2 = c1 == std::string::npos ? std::string::npos : line.find(',', c1 + 1);
    if (c2 == std::string::npos) continue;
    const auto col = ParseI32(line.substr(0, c1));
    const auto row = ParseI32(line.substr(c1 + 1, c2 - c1 - 1));
    if (!col || !row || *col < 0 || *row < 0 || *col >= g.cols || *row >= g.rows) continue;
    std::string text = line.substr(c2 + 1);
    if (text.find('\x08') != std::string::npos)
      for (char& ch : text) ch = ch == '\x09' ? '\r' : ch == '\x08' ? '\n' : ch;
    if (text.empty())
      g.cells.erase({*row, *col});
    else
      g.cells[{*row, *col}] = std::move(text);
  }
  grid = std::move(g);
  return result;
}

}  // namespace vantrel::sabrel
