// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: the CSV reader. The import straight into table bytes agrees
// with the grid's. Whatever it accepts, saved as a table, goes
// through the table loader, the CSV export and the reader again unchanged, in
// bytes as they are and through UTF-8 in either code page.
#include "fuzz_common.h"
#include "table/csv_import.h"
#include "table/table_export.h"
#include "table/table_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vantrel::table;
  TableGrid grid;
  const std::string_view csv(reinterpret_cast<const char*>(data), size);
  const LoadResult r = ImportCsv(csv, "csv", grid);
  // The row-by-row import into table bytes agrees with the grid's, refusal and all.
  std::string streamed;
  const LoadResult s = ImportCsvTable(csv, "csv", streamed);
  if (s.Succeeded() != r.Succeeded() || s.First(vantrel::Grade::kFatal) != r.First(vantrel::Grade::kFatal))
    vantrel::fuzz::Finding("the table import and the grid import disagree");
  if (!r.Succeeded()) {
    if (r.First(vantrel::Grade::kFatal).empty()) vantrel::fuzz::Finding("a refusal without a message");
    return 0;
  }
  std::string bytes;
  if (!EncodeTable(grid, bytes).Succeeded()) vantrel::fuzz::Finding("an imported grid does not save");
  if (streamed != bytes) vantrel::fuzz::Finding("the table import's bytes differ from the saved grid's");
  TableGrid loaded, back;
  if (!LoadTable(vantrel::fuzz::InputFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), "table"),
                 loaded)
           .Succeeded())
    vantrel::fuzz::Finding("a saved import does not load");
  std::string again;
  if (!ImportCsv(ExportCsv(loaded), "csv", back).Succeeded() || !EncodeTable(back, again).Succeeded() || again != bytes)
    vantrel::fuzz::Finding("an imported table does not come back through CSV");
  for (const vantrel::CodePage page : {vantrel::CodePage::Windows1251, vantrel::CodePage::Windows1252}) {
    TableGrid utf8;
    if (!ImportCsv(ExportCsvUtf8(loaded, page), "csv", utf8, page).Succeeded() ||
        !EncodeTable(utf8, again).Succeeded() || again != bytes)
      vantrel::fuzz::Finding("an imported table does not come back through UTF-8 CSV");
  }
  // The UTF-8 reading of the input itself refuses with a message or imports.
  TableGrid paged;
  const LoadResult p = ImportCsv(std::string_view(reinterpret_cast<const char*>(data), size), "csv", paged,
                                 vantrel::CodePage::Windows1251);
  if (!p.Succeeded() && p.First(vantrel::Grade::kFatal).empty()) vantrel::fuzz::Finding("a refusal without a message");
  return 0;
}
