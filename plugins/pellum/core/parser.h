// SPDX-License-Identifier: GPL-3.0-or-later
// The palette colour of a decoder's palette table entry.
#pragma once

#include <cstdint>

#include "fast.h"

namespace vantrel::pellum {

// Windows colour value of a palette entry: red | green << 8 | blue << 16.
uint32_t PaletteColor(const DecoderState& state, int index);

}  // namespace vantrel::pellum
