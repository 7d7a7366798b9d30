// SPDX-License-Identifier: GPL-3.0-or-later
// The palette colour of a decoder's palette table entry.
#include "parser.h"

namespace vantrel::pellum {

uint32_t PaletteColor(const DecoderState& state, int index) {
  const uint8_t* e = state.palette[index & 0xFF];
  return uint32_t(e[2]) | (uint32_t(e[1]) << 8) | (uint32_t(e[0]) << 16);
}

}  // namespace vantrel::pellum
