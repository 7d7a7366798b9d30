// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: the table loader; a table that loads saves back to the same
// bytes, and so does its CSV export imported again.
#include "fuzz_common.h"
#include "table/csv_import.h"
#include "table/table_export.h"
#include "table/table_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vantrel::table;
  TableGrid grid;
  const LoadResult r = LoadTable(vantrel::fuzz::InputFile(data, size, "table"), grid);
  if (!r.Succeeded()) {
    if (r.First(vantrel::Grade::kFatal).empty()) vantrel::fuzz::Finding("a failure without a message");
    return 0;
  }
  if (r.row_count > 0) {
    std::string bytes;
    if (!EncodeTable(grid, bytes).Succeeded()) vantrel::fuzz::Finding("a loaded table does not save");
    if (bytes.size() > size || bytes.compare(0, bytes.size(), reinterpret_cast<const char*>(data), bytes.size()) != 0)
      vantrel::fuzz::Finding("a loaded table saves to other bytes");
    // Through CSV and back: the same bytes.
    TableGrid back;
    std::string again;
    if (!ImportCsv(ExportCsv(grid), "csv", back).Succeeded() || !EncodeTable(back, again).Succeeded())
      vantrel::fuzz::Finding("a table's CSV does not import");
    if (again != bytes) vantrel::fuzz::Finding("a table's CSV imports to other bytes");
  }
  ExportCsv(grid);
  ExportHtml(grid, {});
  return 0;
}
