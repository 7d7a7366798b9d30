// SPDX-License-Identifier: GPL-3.0-or-later
// Every PNG shape an editor writes reads back as the pixels it carries: the
// same grey frames written in each colour type, at 8 and 16 bits, interlaced
// or not, with each way of naming sRGB, by libpng here and by ImageMagick,
// decode to the same pixels and re-skin to the original bytes.
#include <gtest/gtest.h>
#include <png.h>

#include <csetjmp>
#include <map>

#include "image/reskin.h"
#include "image/writers.h"
#include "imagefiles.h"
#include "testsupport.h"

using namespace vantrel;
using namespace vantrel::image;
using namespace vantrel::test;

namespace {

// Greys only, so that grey files can carry them: entry j is 8j + 3 (never 0,
// the grey the tRNS variants mark clear with); entry 0, the transparent
// colour, is magenta and drawn only where a run has index 0.
std::string GreyLayerFile() {
  std::vector<std::array<uint8_t, 3>> palette = {{255, 0, 255}};
  for (int j = 1; j < 32; ++j) palette.push_back({uint8_t(8 * j + 3), uint8_t(8 * j + 3), uint8_t(8 * j + 3)});
  // Opaque everywhere: what a file without transparency can carry.
  FrameSpec opaque = SolidFrame("opaque", 13, 9);
  opaque.palette = palette;
  for (size_t i = 0; i < opaque.pixels.size(); ++i) opaque.pixels[i] = char(1 + i * 7 % 31);
  // Gaps, an empty row and index 0 inside a run: clear pixels as well.
  FrameSpec holes = SolidFrame("holes", 11, 10);
  holes.palette = palette;
  holes.rows.clear();
  holes.pixels.clear();
  for (uint16_t r = 0; r < 10; ++r) {
    const uint16_t start = r % 3, end = r == 4 ? start : uint16_t(11 - r % 4);
    holes.rows.push_back({start, end, int32_t(holes.pixels.size())});
    for (int x = start; x < end; ++x) holes.pixels += char((x + r) % 5 == 0 ? 0 : 1 + (x * 3 + r * 5) % 31);
  }
  return LayerFile({opaque, holes});
}

struct Sample {
  uint8_t grey, alpha;
};

// A picture's pixels as greys with opacity (what every variant must carry).
std::vector<Sample> Samples(const Frame& f) {
  std::vector<Sample> out;
  for (size_t i = 0; i < f.PixelCount(); ++i) {
    const uint32_t px = AsShown(f.Pixels()[i], TransparentKey(f));
    out.push_back({uint8_t(px & 0xFF), uint8_t(px >> 24)});
  }
  return out;
}

enum class Named { kNothing, kGama, kSrgb, kIccp, kLinear };

struct Variant {
  int colour_type;  // PNG_COLOR_TYPE_*
  int depth;
  bool interlaced;
  bool transparency;  // a tRNS chunk (types without an alpha channel)
  Named named;
};

std::string Describe(const Variant& v) {
  static const std::map<int, std::string> types = {{PNG_COLOR_TYPE_GRAY, "grey"},
                                                   {PNG_COLOR_TYPE_GRAY_ALPHA, "grey-alpha"},
                                                   {PNG_COLOR_TYPE_RGB, "rgb"},
                                                   {PNG_COLOR_TYPE_RGB_ALPHA, "rgba"},
                                                   {PNG_COLOR_TYPE_PALETTE, "palette"}};
  static const char* named[] = {"", " gAMA", " sRGB", " iCCP", " gAMA 1.0"};
  return types.at(v.colour_type) + " " + std::to_string(v.depth) + (v.interlaced ? " interlaced" : "") +
         (v.transparency ? " tRNS" : "") + named[int(v.named)];
}

// A minimal ICC profile header for the colour space ("RGB " or "GRAY"): no
// tags, the D50 illuminant libpng checks for; not the sRGB profile libpng
// knows, so the file says nothing about gamma but this.
std::string Profile(bool grey) {
  std::string p(132, '\0');
  const auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[at + size_t(i)] = char(v >> (24 - 8 * i));
  };
  put32(0, 132);
  put32(8, 0x02100000);  // version 2.1
  p.replace(12, 4, "mntr");
  p.replace(16, 4, grey ? "GRAY" : "RGB ");
  p.replace(20, 4, "XYZ ");
  p.replace(36, 4, "acsp");
  put32(68, 0x0000F6D6);
  put32(72, 0x00010000);
  put32(76, 0x0000D32D);
  return p;
}

void Append(png_structp png, png_bytep data, png_size_t n) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), n);
}

// The samples as a PNG of the variant, through libpng's writer; "" when the
// variant cannot carry them (clear pixels without alpha or tRNS).
std::string WriteVariant(const Variant& v, const std::vector<Sample>& samples, int width, int height) {
  const bool alpha_channel = v.colour_type & PNG_COLOR_MASK_ALPHA;
  bool clear = false;
  for (const Sample& s : samples) clear = clear || s.alpha == 0;
  if (clear && !alpha_channel && !v.transparency) return "";
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    ADD_FAILURE() << "libpng could not write " << Describe(v);
    return "";
  }
  png_set_write_fn(png, &out, Append, nullptr);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), v.depth, v.colour_type,
               v.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  const bool grey = !(v.colour_type & PNG_COLOR_MASK_COLOR);
  if (v.named == Named::kGama) png_set_gAMA_fixed(png, info, 45455);
  // Linear light, as some tools write it without meaning it: the stored values
  // are still the pixels, as image editors read them.
  if (v.named == Named::kLinear) png_set_gAMA_fixed(png, info, 100000);
  if (v.named == Named::kSrgb) png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
  const std::string profile = Profile(grey);
  if (v.named == Named::kIccp)
    png_set_iCCP(png, info, "test", 0, reinterpret_cast<png_const_bytep>(profile.data()), png_uint_32(profile.size()));
  // Palette: one entry per grey and opacity seen, clear ones first.
  std::map<std::pair<int, int>, int> entry;  // (opacity, grey) -> index
  for (const Sample& s : samples) entry.emplace(std::pair(int(s.alpha), s.alpha ? int(s.grey) : 0), 0);
  if (v.colour_type == PNG_COLOR_TYPE_PALETTE) {
    std::vector<png_color> palette;
    std::vector<png_byte> opacity;
    for (auto& [key, index] : entry) {
      index = int(palette.size());
      palette.push_back({png_byte(key.second), png_byte(key.second), png_byte(key.second)});
      opacity.push_back(png_byte(key.first));
    }
    png_set_PLTE(png, info, palette.data(), int(palette.size()));
    if (v.transparency) png_set_tRNS(png, info, opacity.data(), int(opacity.size()), nullptr);
  } else if (v.transparency) {
    png_color_16 none{};  // grey 0 (no visible pixel has it) marks the clear ones
    png_set_tRNS(png, info, nullptr, 0, &none);
  }
  png_write_info(png, info);
  const int channels = (grey ? 1 : 3) + (alpha_channel ? 1 : 0);
  const int bytes = v.depth / 8;
  std::vector<png_byte> image;
  for (const Sample& s : samples) {
    if (v.colour_type == PNG_COLOR_TYPE_PALETTE) {
      image.push_back(png_byte(entry.at({int(s.alpha), s.alpha ? int(s.grey) : 0})));
      continue;
    }
    const int g = s.alpha ? s.grey : 0;
    for (int c = 0; c < channels; ++c) {
      const int value = alpha_channel && c == channels - 1 ? s.alpha : g;
      if (bytes == 2) image.push_back(png_byte(value));  // 16 bits: v * 257, high byte first
      image.push_back(png_byte(value));
    }
  }
  std::vector<png_bytep> rows;
  const size_t stride = image.size() / size_t(height);
  for (int y = 0; y < height; ++y) rows.push_back(image.data() + size_t(y) * stride);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

std::vector<Frame> Decode(const std::string& bytes) {
  DecoderState st;
  NullProgress quiet;
  return DecodeFrames(bytes, ImageKind::Layer, st, quiet).frames;
}

// The picture read from `path` carries the frame's samples (clear is clear,
// whatever colour sits behind it) and re-skins to the original bytes.
void ExpectCarries(const std::string& path, const std::string& file, const std::vector<Frame>& frames, size_t k,
                   const std::string& what) {
  SCOPED_TRACE(what);
  const PngRead read = ReadPng(path, frames[k].width, frames[k].height);
  ASSERT_TRUE(read.Ok()) << read.First(Grade::kFatal);
  const std::vector<Sample> want = Samples(frames[k]);
  int wrong = 0;
  for (size_t i = 0; i < want.size(); ++i) {
    const uint32_t got = read.frame.Pixels()[i];
    const uint8_t alpha = uint8_t(got >> 24);
    const bool same =
        alpha == want[i].alpha && (alpha == 0 || got == (0xFF000000u | uint32_t(want[i].grey) * 0x010101u));
    if (!same && ++wrong <= 3)
      ADD_FAILURE() << "pixel " << i % size_t(frames[k].width) << "," << i / size_t(frames[k].width) << " reads "
                    << std::hex << got << ", was grey " << int(want[i].grey) << " at opacity " << int(want[i].alpha);
  }
  EXPECT_EQ(wrong, 0);
  const Frame& f = read.frame;
  const ReskinResult r =
      Reskin(file, ImageKind::Layer, {{frames[k].name, f.width, f.height, {f.Pixels(), f.Pixels() + f.PixelCount()}}});
  ASSERT_TRUE(r.Ok()) << r.First(Grade::kFatal);
  EXPECT_TRUE(r.bytes == file);
}

}  // namespace

TEST(PngVariants, EveryShapeLibpngWritesReadsAsThePixelsItCarries) {
  TempDir d;
  const std::string file = GreyLayerFile();
  const std::vector<Frame> frames = Decode(file);
  ASSERT_EQ(frames.size(), 2u);
  int written = 0;
  for (int type : {PNG_COLOR_TYPE_RGB_ALPHA, PNG_COLOR_TYPE_GRAY_ALPHA, PNG_COLOR_TYPE_RGB, PNG_COLOR_TYPE_GRAY,
                   PNG_COLOR_TYPE_PALETTE})
    for (int depth : {8, 16})
      for (bool interlaced : {false, true})
        for (bool transparency : {false, true})
          for (Named named : {Named::kNothing, Named::kGama, Named::kSrgb, Named::kIccp, Named::kLinear}) {
            const Variant v{type, depth, interlaced, transparency, named};
            if ((type == PNG_COLOR_TYPE_PALETTE && depth == 16) || ((type & PNG_COLOR_MASK_ALPHA) && transparency))
              continue;
            for (size_t k = 0; k < frames.size(); ++k) {
              const std::string png = WriteVariant(v, Samples(frames[k]), frames[k].width, frames[k].height);
              if (png.empty()) continue;
              const std::string path = d / ("variant" + std::to_string(written++) + ".png");
              WriteAll(path, png);
              ExpectCarries(path, file, frames, k, Describe(v) + ", frame " + frames[k].name);
            }
          }
  // Alpha types carry both frames, the others the opaque one, and both with tRNS.
  EXPECT_EQ(written, 230);
}

// ImageMagick, as a modder would use it to change a picture's format.
TEST(PngVariants, EveryShapeImageMagickWritesReadsAsThePixelsItCarries) {
  TempDir d;
  const std::string file = GreyLayerFile();
  const std::vector<Frame> frames = Decode(file);
  const std::vector<std::vector<std::string>> shapes = {
      {"PNG32:"},
      {"PNG64:"},
      {"-interlace", "PNG", "PNG64:"},
      {"-interlace", "PNG", "PNG32:"},
      {"PNG8:"},
      {"-interlace", "PNG", "PNG8:"},
      {"-type", "GrayscaleAlpha", "PNG:"},
      {"-type", "GrayscaleAlpha", "-depth", "16", "PNG:"},
      {"-type", "GrayscaleAlpha", "-depth", "16", "-interlace", "PNG", "PNG:"},
      {"-strip", "PNG64:"},
  };
  const std::vector<std::vector<std::string>> opaque_shapes = {
      {"PNG24:"}, {"PNG48:"}, {"-interlace", "PNG", "PNG48:"}, {"-type", "Grayscale", "-depth", "16", "PNG:"}};
  for (size_t k = 0; k < frames.size(); ++k) {
    const std::string exported = d / (frames[k].name + ".png");
    ASSERT_TRUE(WritePng(exported, frames[k]).Ok());
    std::vector<std::vector<std::string>> all = shapes;
    if (frames[k].name == "opaque") all.insert(all.end(), opaque_shapes.begin(), opaque_shapes.end());
    for (size_t s = 0; s < all.size(); ++s) {
      std::vector<std::string> args = {"convert", exported};
      args.insert(args.end(), all[s].begin(), all[s].end() - 1);
      const std::string out = d / (frames[k].name + std::to_string(s) + ".png");
      args.push_back(all[s].back() + out);
      const RunResult run = RunProgram(args);
      ASSERT_EQ(run.status, 0) << run.err;
      std::string what = frames[k].name + ":";
      for (const std::string& a : all[s]) what += " " + a;
      ExpectCarries(out, file, frames, k, what);
    }
  }
}

// 16-bit samples are rounded to 8 bits, not cut: the samples written above
// are v * 257, where both agree; these are not.
TEST(PngVariants, SixteenBitSamplesAreRoundedToEight) {
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  ASSERT_FALSE(setjmp(png_jmpbuf(png)));
  png_set_write_fn(png, &out, Append, nullptr);
  png_set_IHDR(png, info, 2, 1, 16, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // Red, green, blue of two pixels, high byte first.
  png_byte row[] = {0x12, 0xFF, 0xFE, 0x00, 0x80, 0x80, 0x00, 0x7F, 0xFF, 0x80, 0x00, 0x81};
  png_write_row(png, row);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  TempDir d;
  WriteAll(d / "deep.png", out);
  const PngRead read = ReadPng(d / "deep.png");
  ASSERT_TRUE(read.Ok()) << read.First(Grade::kFatal);
  // 0x12FF -> 0x13, 0xFE00 -> 0xFD, 0x8080 -> 0x80; 0x007F -> 0x00, 0xFF80 -> 0xFF, 0x0081 -> 0x01.
  EXPECT_EQ(read.frame.Pixels()[0], 0xFF13FD80u);
  EXPECT_EQ(read.frame.Pixels()[1], 0xFF00FF01u);
}
