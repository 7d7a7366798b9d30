// SPDX-License-Identifier: GPL-3.0-or-later
// A build without ISA-L (the Windows build, or -DVANTREL_WITH_ISAL=OFF):
// zlib does everything, its fastest levels standing in for the fast engine.
#include "gzip/engines.h"

namespace vantrel::gz_engine {

std::unique_ptr<Inflater> MakeInflater() { return MakeZlibInflater(); }

std::unique_ptr<Deflater> MakeDeflater(int level, int strategy, bool fast) {
  if (fast && (level < 1 || level > 3)) level = 1;
  return MakeZlibDeflater(level, strategy);
}

uLong Crc(uLong crc, const unsigned char* data, size_t n) { return ZlibCrc(crc, data, n); }

}  // namespace vantrel::gz_engine
