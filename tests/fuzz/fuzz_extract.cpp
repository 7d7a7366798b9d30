// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: Extract all over a fuzzed archive into a scratch workspace;
// nothing may appear outside extracted/.
#include <filesystem>

#include "explorer/core/extract.h"
#include "explorer/core/listing.h"
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vantrel;
  namespace fs = std::filesystem;
  const fs::path ws = fuzz::Scratch() / "ws";
  std::error_code ec;
  fs::remove_all(ws, ec);
  fs::create_directories(ws / "extracted");
  const std::string archive = (ws / "archive.h4r").string();
  {
    std::FILE* f = std::fopen(archive.c_str(), "wb");
    if (!f) std::abort();
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  RowList rows;
  NullProgress progress;
  ReadArchiveIndex(archive, "", rows, progress);
  if (rows.rows.size() > 64) rows.rows.resize(64);  // enough to exercise every routine, bounded in time
  ExtractAll(archive, ws.string() + "/", rows.rows, progress);
  for (auto it = fs::recursive_directory_iterator(ws); it != fs::recursive_directory_iterator(); ++it) {
    const fs::path rel = fs::relative(it->path(), ws);
    if (rel == "archive.h4r" || rel == "extracted") continue;
    if (*rel.begin() != "extracted") fuzz::Finding("a file was written outside extracted/");
    // Work files are named "~<hint>.<process id>.<12 hex digits>.vtmp".
    const std::string name = rel.filename().string();
    if (name.front() == '~' && name.ends_with(".vtmp")) fuzz::Finding("a work file was left behind");
  }
  return 0;
}
