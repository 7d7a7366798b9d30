// SPDX-License-Identifier: GPL-3.0-or-later
// A build without libdeflate (the Windows build, or
// -DVANTREL_WITH_LIBDEFLATE=OFF): its levels go to the engines there are.
#include "gzip/engines.h"

namespace vantrel::gz_engine {

std::unique_ptr<Deflater> MakeLibdeflateDeflater(int, std::unique_ptr<Deflater>, size_t) { return nullptr; }

}  // namespace vantrel::gz_engine
