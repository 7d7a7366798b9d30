// SPDX-License-Identifier: GPL-3.0-or-later
// Decode throughput of the Creature decoder: decodes FILE several times and
// prints megapixels (of frame canvases) per second.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "image/decode.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bench-image-decode CREATURE_FILE\n");
    return 64;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string bytes = ss.str();
  double best = 1e9;
  uint64_t pixels = 0;
  size_t frames = 0;
  for (int run = 0; run < 5; ++run) {
    vantrel::image::DecoderState state;
    vantrel::NullProgress progress;
    const auto start = std::chrono::steady_clock::now();
    const auto r = vantrel::image::DecodeFrames(bytes, vantrel::image::ImageKind::Creature, state, progress);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!r.Succeeded()) {
      std::fprintf(stderr, "decode failed: %s\n", r.Reason().c_str());
      return 1;
    }
    pixels = 0;
    for (const auto& f : r.frames) pixels += uint64_t(f.width) * uint64_t(f.height);
    frames = r.frames.size();
    best = std::min(best, s);
  }
  std::printf("decoded %zu frames, %.1f megapixels, in %.3f s: %.0f megapixels per second\n", frames, pixels / 1e6,
              best, pixels / 1e6 / best);
  return 0;
}
