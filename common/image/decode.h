// SPDX-License-Identifier: GPL-3.0-or-later
// Decoders of the game's Creature and Layer images into named 32-bit frames.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/sinks.h"
#include "result.h"

namespace vantrel::image {

// One decoded frame: width x height pixels, 4 bytes each in the order blue,
// green, red, alpha (a little-endian 0xAARRGGBB word), rows top-down.
struct Frame {
  int width = 0, height = 0;
  std::string name;
  uint32_t transparent = 0;                          // palette entry 0 as a Windows colour (red in the low byte)
  int32_t left = 0, top = 0, right = 0, bottom = 0;  // the bounding box as the file records it
  // width * height pixels; the storage may be shared with the other frames of a decode.
  std::shared_ptr<uint32_t[]> storage;

  uint32_t* Pixels() { return storage.get(); }
  const uint32_t* Pixels() const { return storage.get(); }
  size_t PixelCount() const { return size_t(width) * size_t(height); }
  // A frame with storage of its own, every pixel set to `fill`.
  static Frame Blank(int width, int height, uint32_t fill = 0);
};

// A frame's transparent colour as a pixel's low 24 bits (blue in the low byte).
constexpr uint32_t TransparentKey(const Frame& f) {
  return ((f.transparent & 0xFF) << 16) | (f.transparent & 0xFF00) | ((f.transparent >> 16) & 0xFF);
}
// A pixel as the viewer shows it with Transparent ticked (what PNG, GIF and
// sheet files hold): the transparent colour at opacity 0, any other colour
// with its own opacity (255, or an alpha frame's level).
constexpr uint32_t AsShown(uint32_t pixel, uint32_t key) {
  return (pixel & 0x00FFFFFFu) == key ? (pixel & 0x00FFFFFFu) : pixel;
}

// What the decoders keep from one decode to the next, as long as the window lives.
struct DecoderState {
  uint8_t palette[256][3] = {};  // blue, green, red
  bool alpha = false;            // the last frame decoded was an alpha frame
  uint16_t count = 0;            // N of the last file opened
  int32_t last_width = 0, last_height = 0;
};

// How a decode went. Failed: bad data (the reason names the frame and the
// fault; the frames before it are kept). Fatal: the file cannot be read.
struct DecodeResult : Result {
  uint16_t count = 0;         // N from the header
  std::vector<Frame> frames;  // the frames decoded, also those before a fault
  // Why the decode stopped (for logs and the command line), or "".
  std::string Reason() const { return messages().empty() ? std::string() : messages().front().text; }
};

// Reports while decoding: Start(N) once N is known, Step() after each frame.
// Finish() is not called: the caller decides what a failure leaves on screen.
DecodeResult LoadCreatureFrames(const std::string& path, DecoderState& state, ProgressSink& progress);
DecodeResult LoadLayerFrames(const std::string& path, DecoderState& state, ProgressSink& progress);

// The kinds of image file, told apart by name.
enum class ImageKind { Layer = 0, Object = 1, Creature = 2, NotSupported = 99 };

// From the file name's text before its first dot, as the kind table says what
// that object type holds ("layers", "adv_object", "actor_sequence"; exact,
// case-sensitive); anything else not supported.
ImageKind ImageKindOf(const std::string& path);

// Where a frame's parts lie in its file, as the decoder read them.
struct FrameLayout {
  size_t record_at = 0;       // the record's first byte (its palette size)
  size_t palette_at = 0;      // P entries of 3 bytes: blue, green, red
  uint16_t palette_size = 0;  // P
  size_t rows_at = 0;         // the row table: 8 bytes a row (start, end, offset into the pixel block)
  uint64_t rows = 0;
  size_t pixels_at = 0;  // palette indices, one byte a pixel
  int64_t pixel_count = 0;
  size_t alpha_at = 0;  // alpha frames: two 4-bit levels a byte (pixel 2k low); else 0
  bool alpha = false;
  int64_t x0 = 0, y0 = 0;  // where a run's start 0 of row 0 lies on the canvas
  bool operator==(const FrameLayout&) const = default;
};

// The same over bytes in memory (for tests and fuzzing); with `layout`, each
// frame decoded adds its layout.
DecodeResult DecodeFrames(const std::string& bytes, ImageKind kind, DecoderState& state, ProgressSink& progress,
                          std::vector<FrameLayout>* layout = nullptr);

// A whole file of at most kMaxImageFile bytes (an image, a sheet's list);
// false when it cannot be read, `note` then saying what the path is (see
// OpenInputFile).
bool ReadImageBytes(const std::string& path, std::string& bytes, std::string* note = nullptr);

// Limits that keep a hostile file from asking for unbounded memory.
inline constexpr uint64_t kMaxFrameDataBytes = 96ull << 20;  // all canvases of one file together
inline constexpr uint64_t kMaxImageFile = 256ull << 20;

}  // namespace vantrel::image
