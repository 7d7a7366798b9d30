// SPDX-License-Identifier: GPL-3.0-or-later
// Little-endian reads and writes shared by every binary format of the tool set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vantrel {

inline uint16_t GetLE16(const unsigned char* p) { return uint16_t(p[0] | (p[1] << 8)); }

inline uint32_t GetLE32(const unsigned char* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

inline void PutLE16(unsigned char* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}

inline void PutLE32(unsigned char* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}

// Appending forms, for building records in a byte string.
inline void AppendLE16(std::string& out, uint16_t v) {
  out.push_back(char(v & 0xFF));
  out.push_back(char(v >> 8));
}

inline void AppendLE32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(char((v >> (8 * i)) & 0xFF));
}

}  // namespace vantrel
