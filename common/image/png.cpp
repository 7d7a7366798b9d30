// SPDX-License-Identifier: GPL-3.0-or-later
// PNG frames through libpng: 8-bit RGBA of the whole canvas.
#ifndef VANTREL_NO_IMAGE_CODECS
#include <png.h>
#endif

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "image/writers.h"
#include "platform/files.h"

namespace vantrel::image {

#ifdef VANTREL_NO_IMAGE_CODECS
// libpng is not built for this target: no PNG output.
namespace {
bool EncodePng(const Frame&, bool, std::string&) { return false; }
}  // namespace
constexpr const char* kPngMissing = " (PNG output is not in this build)";
#else
constexpr const char* kPngMissing = "";

namespace {

// libpng's output, gathered in memory: the file is then written whole
// through a scratch file, as every other writer does.
void Append(png_structp png, png_bytep data, png_size_t n) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), n);
}
void Flush(png_structp) {}

// The PNG bytes of a frame, its transparent colour keyed out when `key_out`
// (see AsShown); false when libpng refuses (an empty canvas, no memory).
bool EncodePng(const Frame& frame, bool key_out, std::string& out) {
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
  const uint32_t key = key_out ? TransparentKey(frame) : 0xFFFFFFFFu;  // no pixel's colour is all ones above 24 bits
  for (int y = 0; y < frame.height; ++y) {
    // Pixels hold blue in the low byte, then green, red and the opacity.
    const uint32_t* src = frame.Pixels() + size_t(y) * size_t(frame.width);
    png_bytep d = row.get();
    for (int x = 0; x < frame.width; ++x, d += 4) {
      d[0] = png_byte(src[x] >> 16);
      d[1] = png_byte(src[x] >> 8);
      d[2] = png_byte(src[x]);
      d[3] = png_byte(AsShown(src[x], key) >> 24);
    }
    png_write_row(png, row.get());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

// A PNG file decoded into a frame's pixel words. libpng's own transforms do
// the work, through its row interface so that interlaced files go through all
// seven passes at every bit depth: palettes and grey expanded, tRNS as alpha,
// 16-bit samples scaled (rounded) to 8. The stored values are the pixels,
// whatever gamma, sRGB chunk or ICC profile the file names (as image editors
// and converters read them): a gAMA of 1.0 written by a tool that meant
// nothing by it must not brighten every colour.
struct DecodeTarget {
  int width = -1, height = -1;  // the size the picture must have, or -1
  uint32_t file_width = 0, file_height = 0;
  Frame frame;
  std::vector<uint32_t>* into = nullptr;  // when set, the pixels go here and not into `frame`
  std::vector<png_bytep> rows;
};
enum class DecodeEnd { kDone, kWrongSize, kTooLarge, kFailed };

struct PngSource {
  const std::string* bytes;
  size_t at;
  char message[256];
};

void ReadSource(png_structp png, png_bytep data, png_size_t n) {
  auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
  if (n > source->bytes->size() - source->at) png_error(png, "the file ends early");
  std::memcpy(data, source->bytes->data() + source->at, n);
  source->at += n;
}

[[noreturn]] void OnPngError(png_structp png, png_const_charp message) {
  auto* source = static_cast<PngSource*>(png_get_error_ptr(png));
  std::snprintf(source->message, sizeof source->message, "%s", message);
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

// Only libpng's C frames lie between its errors and the setjmp here; what
// this function changes after setjmp lives in `t`, outside its frame.
DecodeEnd DecodeWith(png_structp png, png_infop info, PngSource& source, DecodeTarget& t) {
  if (setjmp(png_jmpbuf(png))) return DecodeEnd::kFailed;
  png_set_read_fn(png, &source, ReadSource);
  // Text and profile chunks of a hostile file stay small.
  png_set_chunk_malloc_max(png, 8u << 20);
  png_read_info(png, info);
  t.file_width = png_get_image_width(png, info);
  t.file_height = png_get_image_height(png, info);
  if (t.width >= 0 && (t.file_width != uint32_t(t.width) || t.file_height != uint32_t(t.height)))
    return DecodeEnd::kWrongSize;
  if (uint64_t(t.file_width) * t.file_height * 4 > kMaxFrameDataBytes) return DecodeEnd::kTooLarge;
  png_set_expand(png);
  png_set_scale_16(png);
  png_set_gray_to_rgb(png);
  png_set_bgr(png);  // the bytes of little-endian 0xAARRGGBB words
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != size_t(t.file_width) * 4) png_error(png, "unexpected row layout");
  uint32_t* pixels = nullptr;
  if (t.into) {
    t.into->assign(size_t(t.file_width) * t.file_height, 0);
    pixels = t.into->data();
  } else {
    t.frame = Frame::Blank(int(t.file_width), int(t.file_height));
    pixels = t.frame.Pixels();
  }
  t.rows.resize(t.file_height);
  for (uint32_t y = 0; y < t.file_height; ++y)
    t.rows[y] = reinterpret_cast<png_bytep>(pixels + size_t(y) * t.file_width);
  png_read_image(png, t.rows.data());
  return DecodeEnd::kDone;
}

DecodeEnd DecodePng(const std::string& bytes, DecodeTarget& t, std::string& why) {
  PngSource source{&bytes, 0, {}};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, OnPngError, OnPngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    why = "out of memory";
    return DecodeEnd::kFailed;
  }
  DecodeEnd end = DecodeEnd::kFailed;
  try {
    end = DecodeWith(png, info, source, t);
  } catch (const std::bad_alloc&) {
    std::snprintf(source.message, sizeof source.message, "out of memory");
  }
  png_destroy_read_struct(&png, &info, nullptr);
  if (end == DecodeEnd::kFailed) {
    why = source.message;
    t.frame = Frame();
    if (t.into) *t.into = {};
  }
  t.rows = {};
  return end;
}

}  // namespace
#endif

namespace {
Result WritePngKeyed(const std::string& path, const Frame& frame, bool key_out) {
  Result written;
  std::string bytes;
  Why why;
  if (!EncodePng(frame, key_out, bytes))
    written.Stop(CannotCreate(path, ": the frame cannot be encoded as PNG" + std::string(kPngMissing)), path);
  else if (!SaveWholeFile(path, bytes, "png", &why))
    written.Stop(why.fault, SaveFailure(CannotCreate(path), why), path);
  return written;
}
}  // namespace

Result WritePng(const std::string& path, const Frame& frame) { return WritePngKeyed(path, frame, true); }

std::vector<std::string> PngNamesFor(const std::string& base, const std::vector<Frame>& frames) {
  std::vector<std::string> names = BmpNamesFor(base, frames);
  for (std::string& n : names) n.replace(n.size() - 4, 4, ".png");
  return names;
}

PngRead ReadPng(const std::string& path) { return ReadPng(path, -1, -1); }

namespace {
PngRead ReadPngTo(const std::string& path, int width, int height, std::vector<uint32_t>* into) {
  PngRead r;
#ifdef VANTREL_NO_IMAGE_CODECS
  (void)width, (void)height, (void)into;
  r.Stop("cannot read " + path + kPngMissing, path);
#else
  std::string note;
  uint64_t size = 0;
  FilePtr f(OpenInputFile(path, note, &size));
  if (!f || size > kMaxImageFile) {
    r.Stop(f ? path + " is far larger than any frame" : CannotOpen(path, note), path);
    return r;
  }
  std::string bytes(size_t(size), '\0');
  if (std::fread(bytes.data(), 1, bytes.size(), f.get()) != bytes.size()) {
    r.Stop("cannot read " + path, path);
    return r;
  }
  f.reset();
  DecodeTarget target;
  target.width = width;
  target.height = height;
  target.into = into;
  std::string why;
  switch (DecodePng(bytes, target, why)) {
    case DecodeEnd::kDone: r.frame = std::move(target.frame); break;
    case DecodeEnd::kWrongSize:
      r.Stop(path + " is " + std::to_string(target.file_width) + " x " + std::to_string(target.file_height) +
                 ", the frame " + std::to_string(width) + " x " + std::to_string(height),
             path);
      break;
    case DecodeEnd::kTooLarge: r.Stop(path + " is far larger than any frame", path); break;
    case DecodeEnd::kFailed: r.Stop(path + " is not a PNG file that can be read: " + why, path); break;
  }
#endif
  return r;
}
}  // namespace

PngRead ReadPng(const std::string& path, int width, int height) { return ReadPngTo(path, width, height, nullptr); }

std::string ReadPngPixels(const std::string& path, int width, int height, std::vector<uint32_t>& pixels) {
  const PngRead r = ReadPngTo(path, width, height, &pixels);
  return r.Succeeded() ? std::string() : r.First(Grade::kFatal);
}

BmpSaveReport SavePngSequence(const std::string& base, const std::vector<Frame>& frames,
                              const std::function<void()>& step) {
  return SaveSequence(PngNamesFor(base, frames), frames, WritePng, step);
}

namespace {

// A JSON string of a frame name: quotes, backslashes and control bytes
// escaped, bytes past ASCII as the Latin-1 characters of their values.
std::string JsonString(const std::string& bytes) {
  std::string out = "\"";
  for (unsigned char c : bytes) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += char(c);
    } else if (c < 0x20 || c >= 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\u%04x", c);
      out += hex;
    } else {
      out += char(c);
    }
  }
  return out + "\"";
}

}  // namespace

std::string SheetListPath(const std::string& png_path) {
  const size_t dot = png_path.rfind('.');
  const size_t slash = png_path.find_last_of('/');
  return (dot != std::string::npos && (slash == std::string::npos || dot > slash) ? png_path.substr(0, dot)
                                                                                  : png_path) +
         ".json";
}

Result WriteSpriteSheet(const std::string& png_path, const std::vector<Frame>& frames, const std::string& kind) {
  Result result;
  if (frames.empty()) {
    result.Stop(CannotCreate(png_path, ": there are no frames"), png_path);
    return result;
  }
  int cell_w = 1, cell_h = 1;
  for (const Frame& f : frames) {
    cell_w = std::max(cell_w, f.width);
    cell_h = std::max(cell_h, f.height);
  }
  const int columns = std::min<int>(kSheetColumns, int(frames.size()));
  const int rows = int((frames.size() + kSheetColumns - 1) / kSheetColumns);
  // Capped as one file's frames are: a few odd frame sizes must not make a
  // sheet of gigabytes.
  const uint64_t sheet_bytes = uint64_t(cell_w) * uint64_t(columns) * uint64_t(cell_h) * uint64_t(rows) * 4;
  if (int64_t(cell_w) * columns > 1 << 20 || int64_t(cell_h) * rows > 1 << 20 || sheet_bytes > kMaxFrameDataBytes) {
    result.Stop(
        CannotCreate(png_path, ": the sheet would be too large (" + std::to_string(cell_w * columns) + " x " +
                                   std::to_string(int64_t(cell_h) * rows) + " pixels; at most 96 MiB of pixels)"),
        png_path);
    return result;
  }
  Frame sheet = Frame::Blank(cell_w * columns, cell_h * rows, 0);
  std::string json = "{\n  \"image\": " + JsonString(png_path.substr(png_path.find_last_of('/') + 1)) +
                     ",\n  \"width\": " + std::to_string(sheet.width) +
                     ",\n  \"height\": " + std::to_string(sheet.height) +
                     (kind.empty() ? std::string() : ",\n  \"kind\": " + JsonString(kind)) + ",\n  \"frames\": [";
  for (size_t i = 0; i < frames.size(); ++i) {
    const Frame& f = frames[i];
    const int x = int(i % kSheetColumns) * cell_w, y = int(i / kSheetColumns) * cell_h;
    // Each frame keyed out with its own transparent colour.
    const uint32_t key = TransparentKey(f);
    for (int r = 0; r < f.height; ++r)
      std::transform(f.Pixels() + size_t(r) * size_t(f.width), f.Pixels() + size_t(r + 1) * size_t(f.width),
                     sheet.Pixels() + size_t(y + r) * size_t(sheet.width) + size_t(x),
                     [key](uint32_t px) { return AsShown(px, key); });
    json += std::string(i ? "," : "") + "\n    {\"name\": " + JsonString(f.name) + ", \"x\": " + std::to_string(x) +
            ", \"y\": " + std::to_string(y) + ", \"width\": " + std::to_string(f.width) +
            ", \"height\": " + std::to_string(f.height) + ", \"left\": " + std::to_string(f.left) +
            ", \"top\": " + std::to_string(f.top) + ", \"right\": " + std::to_string(f.right) +
            ", \"bottom\": " + std::to_string(f.bottom) + "}";
  }
  json += "\n  ]\n}\n";
  result = WritePngKeyed(png_path, sheet, false);
  if (!result.Succeeded()) return result;
  const std::string json_path = SheetListPath(png_path);
  Why why;
  if (!SaveWholeFile(json_path, json, "json", &why))
    result.Stop(why.fault, SaveFailure(CannotCreate(json_path), why), json_path);
  return result;
}

}  // namespace vantrel::image
