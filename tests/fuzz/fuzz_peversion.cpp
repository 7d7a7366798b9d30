// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: the PE version-resource reader.
#include "fuzz_common.h"
#include "platform/peversion.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vantrel::FileVersionFromImage(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
