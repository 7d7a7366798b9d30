// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: the archive index reader, over the file and over memory.
#include "explorer/core/listing.h"
#include "fuzz_common.h"
#include "h4r/record.h"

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
  // The same bytes decoded in memory: every record fully inside the input,
  // and a failure always says why.
  std::vector<h4r::Record> records;
  const Result parsed = h4r::ParseIndex(std::string_view(reinterpret_cast<const char*>(data), size), records);
  if (!parsed.Succeeded() && parsed.messages().empty()) fuzz::Finding("a failure without a message");
  uint64_t bytes = 0;
  for (const h4r::Record& rec : records) bytes += rec.Size();
  if (bytes > size) fuzz::Finding("records larger than the input");
  return 0;
}
