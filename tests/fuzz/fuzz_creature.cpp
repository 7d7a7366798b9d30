// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: the Creature decoder.
#include "fuzz_common.h"
#include "image/decode.h"

// Decodes the input as a Creature image and checks what comes out, even when decoding failed. Each
// frame's sides must lie within 0 to 65535, all pixels at four bytes each must fit
// kMaxFrameDataBytes, and a failure must give its reason.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vantrel::image;
  DecoderState state;
  vantrel::NullProgress progress;
  const DecodeResult r =
      DecodeFrames(std::string(reinterpret_cast<const char*>(data), size), ImageKind::Creature, state, progress);
  uint64_t bytes = 0;
  for (const Frame& f : r.frames) {
    if (f.width < 0 || f.width > 65535 || f.height < 0 || f.height > 65535) vantrel::fuzz::Finding("canvas size");
    bytes += uint64_t(f.PixelCount()) * 4;
  }
  if (bytes > kMaxFrameDataBytes) vantrel::fuzz::Finding("frame memory over the limit");
  if (!r.Succeeded() && r.Reason().empty()) vantrel::fuzz::Finding("a failure without a reason");
  return 0;
}
