// Fuzz target: the preset list loader.
#include "fuzz_common.h"
#include "plugins/sabrel/core/procs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vantrel::sabrel;
  PresetGrid grid;
  std::string error;
  if (LoadPresetList(vantrel::fuzz::InputFile(data, size, "list.set"), grid, error)) {
    if (grid.rows < 2 || grid.rows > kMaxPresetRows || grid.cols < 1 || grid.cols > kMaxPresetColumns)
      vantrel::fuzz::Finding("counts outside their bounds");
    RowsFromPreset(grid);
  } else if (error.empty()) {
    vantrel::fuzz::Finding("a failure without a message");
  }
  return 0;
}
