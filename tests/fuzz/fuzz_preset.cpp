// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: the preset list loader.
#include "fuzz_common.h"
#include "plugins/sabrel/core/pack_rows.h"
#include "plugins/sabrel/core/preset_list.h"

// Loads the input as a preset list from a file, then checks the grid's size or the refusal's
// message. A grid that loads also goes through RowsFromPreset, whose result is dropped: that call
// only has to survive.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vantrel::sabrel;
  PresetGrid grid;
  const vantrel::Result loaded = LoadPresetList(vantrel::fuzz::InputFile(data, size, "list.set"), grid);
  if (loaded.Succeeded()) {
    if (grid.rows < 2 || grid.rows > kMaxPresetRows || grid.cols < 1 || grid.cols > kMaxPresetColumns)
      vantrel::fuzz::Finding("counts outside their bounds");
    RowsFromPreset(grid);
  } else if (loaded.messages().empty()) {
    vantrel::fuzz::Finding("a failure without a message");
  }
  return 0;
}
