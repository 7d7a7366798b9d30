// Fuzz target: the archive index reader.
#include "explorer/core/procs.h"
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vantrel;
  const std::string path = fuzz::InputFile(data, size);
  for (const char* filter : {"", "table"}) {
    RowList rows;
    NullProgress progress;
    const IndexReport r = ReadArchiveIndex(path, filter, rows, progress);
    if (!r.opened || r.listed != rows.rows.size()) fuzz::Finding("listed count disagrees with the rows");
    if (r.records > size) fuzz::Finding("more records than bytes");
  }
  return 0;
}
