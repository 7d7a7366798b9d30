// PNG frames through libpng: 8-bit RGBA of the whole canvas.
#include <png.h>

#include <csetjmp>
#include <memory>

#include "platform/files.h"
#include "procs.h"

namespace vantrel::pellum {

namespace {

// libpng's output, gathered in memory: the file is then written whole
// through a scratch file, as every other writer does.
void Append(png_structp png, png_bytep data, png_size_t n) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), n);
}
void Flush(png_structp) {}

// The PNG bytes of a frame; false when libpng refuses (an empty canvas, no memory).
bool EncodePng(const Frame& frame, std::string& out) {
  if (frame.width <= 0 || frame.height <= 0 || !frame.Pixels()) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  std::unique_ptr<png_byte[]> row(new png_byte[size_t(frame.width) * 4]);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &out, Append, Flush);
  png_set_IHDR(png, info, png_uint_32(frame.width), png_uint_32(frame.height), 8, PNG_COLOR_TYPE_RGBA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < frame.height; ++y) {
    // Pixels hold blue in the low byte, then green, red and the opacity.
    const uint32_t* src = frame.Pixels() + size_t(y) * size_t(frame.width);
    png_bytep d = row.get();
    for (int x = 0; x < frame.width; ++x, d += 4) {
      d[0] = png_byte(src[x] >> 16);
      d[1] = png_byte(src[x] >> 8);
      d[2] = png_byte(src[x]);
      d[3] = png_byte(src[x] >> 24);
    }
    png_write_row(png, row.get());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

Result WritePng(const std::string& path, const Frame& frame) {
  Result written;
  std::string bytes, why;
  if (!EncodePng(frame, bytes))
    written.Stop("Cannot create file " + path + ": the frame cannot be encoded as PNG", path);
  else if (!SaveWholeFile(path, bytes, "png", &why))
    written.Stop(SaveFailure("Cannot create file " + path, why), path);
  return written;
}

std::vector<std::string> PngNamesFor(const std::string& base, const std::vector<Frame>& frames) {
  std::vector<std::string> names = BmpNamesFor(base, frames);
  for (std::string& n : names) n.replace(n.size() - 4, 4, ".png");
  return names;
}

BmpSaveReport SavePngSequence(const std::string& base, const std::vector<Frame>& frames,
                              const std::function<void()>& step) {
  return SaveSequence(PngNamesFor(base, frames), frames, WritePng, step);
}

}  // namespace vantrel::pellum
