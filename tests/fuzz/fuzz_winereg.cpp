// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: the Wine registry reader.
#include "fuzz_common.h"
#include "platform/registry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view reg(reinterpret_cast<const char*>(data), size);
  vantrel::ReadWineRegString(reg, vantrel::kGameRegistryKey, vantrel::kGameRegistryValue);
  vantrel::ReadWineRegString(reg, "A\\B", "x");
  return 0;
}
