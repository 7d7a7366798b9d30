// SPDX-License-Identifier: GPL-3.0-or-later
// Decode throughput of the Creature decoder: decodes FILE several times and
// prints megapixels (of frame canvases) per second; then the re-skin
// encoder's, on the pictures unchanged and with every visible pixel's red and
// blue swapped (colours reduced to each palette), against the decoder's.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "image/decode.h"
#include "image/reskin.h"

// Reads the whole file into memory first, so that disk time stays out of the measurements, then
// times five decodes and keeps the fastest. One more decode, untimed, supplies the pictures, which
// become two sets, each re-skinned three times from the same bytes. The decoder's pixel count and
// best time carry over to the last part as the yardstick. The exit code is 64 for a wrong call and
// 1 for a failed decode or re-skin.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bench-image-decode CREATURE_FILE\n");
    return 64;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string bytes = ss.str();
  // In seconds, above any real run. The minimum is kept because other load on the machine can only
  // lengthen a run.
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
    // Started over in each run, so the sum covers one decode and not five.
    pixels = 0;
    for (const auto& f : r.frames) pixels += uint64_t(f.width) * uint64_t(f.height);
    frames = r.frames.size();
    best = std::min(best, s);
  }
  std::printf("decoded %zu frames, %.1f megapixels, in %.3f s: %.0f megapixels per second\n", frames, pixels / 1e6,
              best, pixels / 1e6 / best);

  using namespace vantrel::image;
  DecoderState state;
  vantrel::NullProgress quiet;
  const DecodeResult decoded = DecodeFrames(bytes, ImageKind::Creature, state, quiet);
  std::vector<NewPicture> same, swapped;
  for (const Frame& f : decoded.frames) {
    NewPicture p{f.name, f.width, f.height, {}};
    for (size_t i = 0; i < f.PixelCount(); ++i) p.pixels.push_back(AsShown(f.Pixels()[i], TransparentKey(f)));
    // A copy goes in before the swap below changes p in place.
    same.push_back(p);
    // The top byte is the opacity, and pixels at 0 stay as they are. The mask keeps opacity and
    // green while the shifts trade the outer colour bytes: 0xFF102030 becomes 0xFF302010.
    for (uint32_t& px : p.pixels)
      if (px >> 24) px = (px & 0xFF00FF00u) | ((px >> 16) & 0xFF) | ((px & 0xFF) << 16);
    swapped.push_back(std::move(p));
  }
  // Pairs of a label and a pointer, so that neither set of pictures is copied.
  for (const auto& [what, pictures] : {std::pair{"unchanged", &same}, std::pair{"red and blue swapped", &swapped}}) {
    double fastest = 1e9;
    for (int run = 0; run < 3; ++run) {
      const auto start = std::chrono::steady_clock::now();
      const ReskinResult r = Reskin(bytes, ImageKind::Creature, *pictures);
      const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      if (!r.Ok()) {
        std::fprintf(stderr, "re-skin failed: %s\n", r.First(vantrel::Grade::kFatal).c_str());
        return 1;
      }
      fastest = std::min(fastest, s);
    }
    std::printf("re-skin, %s: %.3f s, %.0f megapixels per second, %.1fx the decoder's time\n", what, fastest,
                pixels / 1e6 / fastest, fastest / best);
  }
  return 0;
}
