// Fuzz target: the CSV reader. Whatever it accepts, saved as a table, goes
// through the table loader, the CSV export and the reader again unchanged.
#include "fuzz_common.h"
#include "plugins/oskary/core/procs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vantrel::oskary;
  TableGrid grid;
  const LoadResult r = ImportCsv(std::string_view(reinterpret_cast<const char*>(data), size), "csv", grid);
  if (!r.Succeeded()) {
    if (r.First(vantrel::Grade::kFatal).empty()) vantrel::fuzz::Finding("a refusal without a message");
    return 0;
  }
  std::string bytes;
  if (!EncodeTable(grid, bytes).Succeeded()) vantrel::fuzz::Finding("an imported grid does not save");
  TableGrid loaded, back;
  if (!LoadTable(vantrel::fuzz::InputFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), "table"),
                 loaded)
           .Succeeded())
    vantrel::fuzz::Finding("a saved import does not load");
  std::string again;
  if (!ImportCsv(ExportCsv(loaded), "csv", back).Succeeded() || !EncodeTable(back, again).Succeeded() || again != bytes)
    vantrel::fuzz::Finding("an imported table does not come back through CSV");
  return 0;
}
