// SPDX-License-Identifier: GPL-3.0-or-later
// The game's table files: loading into a grid, saving back byte for byte.
#include "table/table_file.h"

#include <cstdio>

#include "binio.h"
#include "platform/files.h"
#include "text.h"

namespace vantrel::table {

// Rows may differ in length, so a place outside the grid or past a row's end reads as the one
// shared empty string. The reference points into the grid otherwise, and a later SetCell or Clear
// can leave it dangling.
const std::string& TableGrid::Cell(int row, int col) const {
  static const std::string empty;
  if (row < 0 || row >= RowCount() || col < 0) return empty;
  const auto& r = rows[size_t(row)];
  return size_t(col) < r.size() ? r[size_t(col)] : empty;
}

// Column 0, the row's field count, is not adjusted here: a text set right of that count stays in
// the grid, but EncodeTable does not write it.
void TableGrid::SetCell(int row, int col, std::string text) {
  if (row < 0 || col < 0) return;
  // This comes before the test for an empty text, so setting even an empty cell below the last row
  // adds rows.
  if (row >= RowCount()) rows.resize(size_t(row) + 1);
  auto& r = rows[size_t(row)];
  if (size_t(col) >= r.size()) {
    if (text.empty()) return;
    r.resize(size_t(col) + 1);
  }
  r[size_t(col)] = std::move(text);
  if (col + 1 > cols) cols = col + 1;
}

// A cleared grid still has one row, with no cells in it, and two columns.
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
  // A short read, as when the file shrank after its size was taken, is fatal; the grid stays as
  // Clear left it.
  if (std::fread(bytes.data(), 1, bytes.size(), f.get()) != bytes.size()) {
    r.Stop("Cannot read file " + path, path);
    return r;
  }
  return DecodeTable(bytes, path, grid);
}

// A negative `max_rows` decodes all rows. With a smaller limit only the first rows are decoded and
// checked, yet `row_count` still reports the number the file announces.
LoadResult DecodeTable(const std::string& bytes, const std::string& path, TableGrid& grid, int32_t max_rows) {
  LoadResult r;
  grid.Clear();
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
  // From here on `pos` never passes `n`: each step forward is first checked against `n - pos`, so
  // that unsigned subtraction cannot wrap.
  pos = 4;
  // Every row needs at least its 2-byte field count.
  if (rows > 0 && uint64_t(rows) * 2 > n - pos)
    return fail("it announces " + std::to_string(rows) + " rows but holds only " + std::to_string(n) + " bytes");
  std::vector<std::vector<std::string>> out;
  int cols = 2;
  const int32_t decoded = max_rows >= 0 && max_rows < rows ? max_rows : rows;
  for (int32_t row = 0; row < decoded; ++row) {
    if (n - pos < 2) return fail("row " + std::to_string(row + 1) + ": the file ends before its field count");
    const uint16_t fields = GetLE16(p + pos);
    pos += 2;
    // Each field takes at least its 2-byte length, so a count the remaining bytes cannot hold is
    // refused before memory is reserved for it.
    if (size_t(fields) * 2 > n - pos)
      return fail("row " + std::to_string(row + 1) + " announces " + std::to_string(fields) +
                  " fields but the file ends before them");
    std::vector<std::string> cells;
    cells.reserve(size_t(fields) + 1);
    // Column 0 holds the count as text, so field j of the file is column j + 1 of the grid;
    // EncodeTable reads the count back from there.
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
  // A table of no rows still gives the grid one blank row, as Clear does, while `row_count` stays
  // 0.
  if (out.empty()) out.emplace_back();
  grid.rows = std::move(out);
  grid.cols = cols;
  r.row_count = rows;
  return r;
}

// On failure `out` holds the rows encoded so far, so it is only usable when the result succeeded.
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
    // For example, 65537 is stored as 1 and -1 as 65535.
    const uint16_t fields = uint16_t(uint32_t(*n) & 0xFFFF);  // the low 16 bits, as the format stores it
    AppendLE16(out, fields);
    // The count decides what is written, not the cells present: a row with count 2 and the single
    // text a gives the bytes 02 00, 01 00 61, 00 00, the missing field becoming an empty one.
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
  Why why;
  // The encoding must succeed before the file is touched, so a grid with a bad count or an
  // overlong text leaves an existing table as it was.
  if (result.Succeeded() && !SaveWholeFile(path, bytes, "table", &why))
    result.Stop(why.fault, SaveFailure(CannotCreate(path), why), path);
  return result;
}

}  // namespace vantrel::table
