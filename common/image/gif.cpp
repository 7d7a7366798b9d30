// SPDX-License-Identifier: GPL-3.0-or-later
// Animated GIF of a frame sequence through giflib: a looping animation, each
// frame with a colour map of its own.
#ifndef VANTREL_NO_IMAGE_CODECS
#include <gif_lib.h>
#endif

#include <algorithm>
#include <map>
#include <memory>

#include "image/writers.h"
#include "platform/files.h"

namespace vantrel::image {

#ifdef VANTREL_NO_IMAGE_CODECS
// giflib is not built for this target: no GIF output.
namespace {
bool EncodeGif(const std::vector<Frame>&, int, std::string&) { return false; }
}  // namespace
constexpr const char* kGifMissing = " (GIF output is not in this build)";
#else
constexpr const char* kGifMissing = "";

namespace {

// giflib's output, gathered in memory: the file is then written whole through
// a scratch file, as every other writer does.
int Append(GifFileType* gif, const GifByteType* data, int n) {
  static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(data), size_t(n));
  return n;
}

struct GifCloser {
  void operator()(GifFileType* gif) const {
    int error = 0;
    if (gif) EGifCloseFile(gif, &error);
  }
};

// A frame's colours as GIF indices: index 0 for pixels mostly transparent
// (opacity below 128), when there are any; each other colour its own entry, or
// the nearest of the first 256 when a frame holds more.
struct Indexed {
  std::vector<GifColorType> colours;
  std::vector<GifPixelType> pixels;
  bool transparent = false;
};

Indexed IndexFrame(const Frame& f) {
  Indexed out;
  const size_t n = f.PixelCount();
  const uint32_t key = TransparentKey(f);
  out.pixels.resize(n);
  for (size_t p = 0; p < n; ++p)
    if ((AsShown(f.Pixels()[p], key) >> 24) < 128) out.transparent = true;
  if (out.transparent) out.colours.push_back({0, 0, 0});
  std::map<uint32_t, GifPixelType> seen;
  for (size_t p = 0; p < n; ++p) {
    const uint32_t px = AsShown(f.Pixels()[p], key);
    if ((px >> 24) < 128) {
      out.pixels[p] = 0;
      continue;
    }
    const uint32_t rgb = px & 0xFFFFFF;
    auto it = seen.find(rgb);
    if (it == seen.end()) {
      if (out.colours.size() < 256) {
        it = seen.emplace(rgb, GifPixelType(out.colours.size())).first;
        out.colours.push_back({GifByteType(rgb >> 16), GifByteType(rgb >> 8), GifByteType(rgb)});
      } else {
        // More than the map holds: the nearest colour already in it.
        size_t best = out.transparent ? 1 : 0;
        long best_d = -1;
        for (size_t k = out.transparent ? 1 : 0; k < out.colours.size(); ++k) {
          const long dr = long(out.colours[k].Red) - long((rgb >> 16) & 0xFF);
          const long dg = long(out.colours[k].Green) - long((rgb >> 8) & 0xFF);
          const long db = long(out.colours[k].Blue) - long(rgb & 0xFF);
          const long d = dr * dr + dg * dg + db * db;
          if (best_d < 0 || d < best_d) best_d = d, best = k;
        }
        it = seen.emplace(rgb, GifPixelType(best)).first;
      }
    }
    out.pixels[p] = it->second;
  }
  return out;
}

bool EncodeGif(const std::vector<Frame>& frames, int delay_ms, std::string& out) {
  int screen_w = 1, screen_h = 1;
  for (const Frame& f : frames) screen_w = std::max(screen_w, f.width), screen_h = std::max(screen_h, f.height);
  if (screen_w > 65535 || screen_h > 65535) return false;
  int error = 0;
  std::unique_ptr<GifFileType, GifCloser> gif(EGifOpen(&out, Append, &error));
  if (!gif) return false;
  EGifSetGifVersion(gif.get(), true);
  if (EGifPutScreenDesc(gif.get(), screen_w, screen_h, 8, 0, nullptr) == GIF_ERROR) return false;
  // Loop for ever (the application extension browsers and viewers read).
  const GifByteType loop[3] = {1, 0, 0};
  if (EGifPutExtensionLeader(gif.get(), APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
      EGifPutExtensionBlock(gif.get(), 11, "NETSCAPE2.0") == GIF_ERROR ||
      EGifPutExtensionBlock(gif.get(), 3, loop) == GIF_ERROR || EGifPutExtensionTrailer(gif.get()) == GIF_ERROR)
    return false;
  const int delay_cs = std::clamp((delay_ms + 5) / 10, 1, 65535);
  for (const Frame& f : frames) {
    if (f.width <= 0 || f.height <= 0) continue;
    const Indexed ix = IndexFrame(f);
    int size = 2;
    while (size < int(ix.colours.size())) size *= 2;
    std::vector<GifColorType> colours = ix.colours;
    colours.resize(size_t(size), GifColorType{0, 0, 0});
    std::unique_ptr<ColorMapObject, void (*)(ColorMapObject*)> map(GifMakeMapObject(size, colours.data()),
                                                                   GifFreeMapObject);
    if (!map) return false;
    GraphicsControlBlock gcb{};
    gcb.DisposalMode = DISPOSE_BACKGROUND;
    gcb.UserInputFlag = false;
    gcb.DelayTime = delay_cs;
    gcb.TransparentColor = ix.transparent ? 0 : NO_TRANSPARENT_COLOR;
    GifByteType ext[4];
    EGifGCBToExtension(&gcb, ext);
    if (EGifPutExtension(gif.get(), GRAPHICS_EXT_FUNC_CODE, 4, ext) == GIF_ERROR ||
        EGifPutImageDesc(gif.get(), 0, 0, f.width, f.height, false, map.get()) == GIF_ERROR)
      return false;
    for (int y = 0; y < f.height; ++y)
      if (EGifPutLine(gif.get(), const_cast<GifPixelType*>(ix.pixels.data()) + size_t(y) * size_t(f.width), f.width) ==
          GIF_ERROR)
        return false;
  }
  const int closed = EGifCloseFile(gif.release(), &error);
  return closed != GIF_ERROR;
}

}  // namespace
#endif

Result WriteGif(const std::string& path, const std::vector<Frame>& frames, int delay_ms) {
  Result result;
  std::string bytes;
  Why why;
  const bool drawn =
      std::any_of(frames.begin(), frames.end(), [](const Frame& f) { return f.width > 0 && f.height > 0; });
  if (!drawn)
    result.Stop(CannotCreate(path, (frames.empty() ? ": there are no frames" : ": no frame has a pixel")), path);
  else if (!EncodeGif(frames, delay_ms, bytes))
    result.Stop(CannotCreate(path, ": the frames cannot be encoded as GIF" + std::string(kGifMissing)), path);
  else if (!SaveWholeFile(path, bytes, "gif", &why))
    result.Stop(why.fault, SaveFailure(CannotCreate(path), why), path);
  return result;
}

}  // namespace vantrel::image
