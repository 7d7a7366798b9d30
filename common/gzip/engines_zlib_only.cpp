// SPDX-License-Identifier: GPL-3.0-or-later
// A build without ISA-L (the Windows build, or -DVANTREL_WITH_ISAL=OFF):
// zlib does everything, its fastest levels standing in for the fast engine.
#include "gzip/engines.h"

namespace vantrel::gz_engine {

std::unique_ptr<Inflater> MakeInflater() { return MakeZlibInflater(); }

std::unique_ptr<Deflater> MakeDeflater(Engine engine, int level, int strategy) {
  switch (engine) {
    case Engine::kZlib: return MakeZlibDeflater(level, strategy);
    case Engine::kIsal: return MakeZlibDeflater(level >= 1 && level <= 3 ? level : 1, strategy);
    case Engine::kLibdeflate: {
      const int zlib_level = level >= 7 ? 9 : 1;  // for larger members, or where libdeflate is not built
      if (auto d = MakeLibdeflateDeflater(level, MakeZlibDeflater(zlib_level, strategy))) return d;
      return MakeZlibDeflater(zlib_level, strategy);
    }
  }
  return nullptr;
}

uLong Crc(uLong crc, const unsigned char* data, size_t n) { return ZlibCrc(crc, data, n); }

// Without ISA-L every member streams (through zlib).
bool UnpackWholeMember(const unsigned char*, size_t, unsigned char*, size_t) { return false; }
const bool kCanUnpackWhole = false;

}  // namespace vantrel::gz_engine
