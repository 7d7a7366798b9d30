// SPDX-License-Identifier: GPL-3.0-or-later
// A table grid as an HTML table or as CSV, and writing an export to a file.
#include "table/table_export.h"

#include "platform/files.h"

namespace vantrel::table {

namespace {
// Only CR turns into a break; LF is copied as it is, so "a\r\nb" becomes "a<br>", a line feed and
// "b", and CR LF shows as one break, not two. Other bytes stay in the game's code page.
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
    // Runs to the grid's width, not the row's own: Cell gives an empty text past a short row's
    // end, so every row gets the same number of cells.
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
    // Short rows are padded to the grid's width. In a grid 4 wide, a row with count 1 and text a
    // becomes 1,a,"","" and the import drops the last two again, as they lie right of the count.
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

// Reading this back needs the same page: without one, ImportCsv drops the mark but leaves the
// texts as UTF-8 bytes.
std::string ExportCsvUtf8(const TableGrid& grid, CodePage page) {
  return "\xEF\xBB\xBF" + GameToUtf8(ExportCsv(grid), page);  // the layout's own bytes are ASCII
}

Result WriteExport(const std::string& path, const std::string& bytes) {
  Result result;
  Why why;
  if (!SaveWholeFile(path, bytes, "export", &why))
    result.Stop(why.fault, SaveFailure("Cannot Create file " + path, why), path);
  return result;
}

}  // namespace vantrel::table
