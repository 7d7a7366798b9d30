// SPDX-License-Identifier: GPL-3.0-or-later
// Writing decoded frames: BMP and PNG files and their sequences, a sprite
// sheet, an animated GIF. Each file is written through a scratch file renamed
// into place.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "image/decode.h"

namespace vantrel::image {

// The BMP file name of a frame: the base as typed, "_", the frame's name, ".bmp";
// separators, colons and NUL bytes in the frame's name become "_".
std::string BmpNameFor(const std::string& base, const std::string& frame_name);

// Writes a frame as an uncompressed 24-bit BMP (alpha dropped) through a
// scratch file renamed into place; fatal "Cannot create file <path>" (and the
// reason, such as a read-only file there).
Result WriteBmp(const std::string& path, const Frame& frame);

// The file names of a BMP sequence: BmpNameFor of each frame; when a frame's
// name was already taken by an earlier frame, "~2", "~3", ... goes before
// ".bmp", so no frame overwrites another.
std::vector<std::string> BmpNamesFor(const std::string& base, const std::vector<Frame>& frames);

// Fatal when a frame cannot be written (the message names the file); the
// frames before it stay written.
struct BmpSaveReport : Result {
  size_t written = 0;  // frames written, in order
};

// Writes frame i under names[i] with `write`, stopping at the first that
// cannot be written; `step` is called after each frame written.
BmpSaveReport SaveSequence(const std::vector<std::string>& names, const std::vector<Frame>& frames,
                           Result (*write)(const std::string&, const Frame&), const std::function<void()>& step);

// Writes every frame under BmpNamesFor, stopping at the first that cannot be
// written; `step` is called after each frame written.
BmpSaveReport SaveBmpSequence(const std::string& base, const std::vector<Frame>& frames,
                              const std::function<void()>& step = {});

// ---- PNG -------------------------------------------------------------------

// Writes a frame as an 8-bit RGBA PNG of its whole canvas, as the viewer shows
// it with Transparent ticked (AsShown): each pixel's colour with its opacity,
// 0 for the frame's transparent colour (where nothing was drawn, and pixels
// drawn in that colour), else 255 for ordinary frames and the stored level ×
// 17 for alpha frames; through a scratch file renamed into place (libpng
// encodes); fatal "Cannot create file <path>" with the reason.
Result WritePng(const std::string& path, const Frame& frame);

// A PNG file read back as 8-bit RGBA (libpng converts any colour type) into
// a frame's pixel words; fatal with the reason when it cannot be read.
struct PngRead : Result {
  Frame frame;
};
PngRead ReadPng(const std::string& path);
// The same for a picture that must be `width` x `height` (a frame's): one of
// another size is refused from its header, before anything is decoded.
PngRead ReadPng(const std::string& path, int width, int height);
// The same into `pixels` (a picture's words, rows top-down): "" or why not.
std::string ReadPngPixels(const std::string& path, int width, int height, std::vector<uint32_t>& pixels);

// The PNG file names of a sequence: as BmpNamesFor, ending in ".png".
std::vector<std::string> PngNamesFor(const std::string& base, const std::vector<Frame>& frames);

// Writes every frame under PngNamesFor, stopping at the first that cannot be
// written; `step` is called after each frame written.
BmpSaveReport SavePngSequence(const std::string& base, const std::vector<Frame>& frames,
                              const std::function<void()>& step = {});

// A sprite sheet: every frame, in file order, left to right in rows of at
// most 16, each in a cell the size of the largest canvas, at the cell's
// top-left, written as one RGBA PNG (each frame as WritePng shows it, pixels
// outside the frames transparent),
// and beside it `<sheet without .png>.json`: the sheet's name and size, the
// file's kind (`kind`, when given: "creature", "layer") and, for each frame,
// its name, x, y, width and height in the sheet, then its box in its file
// (left, top, right, bottom), so cropped Layer frames can be lined up again.
inline constexpr int kSheetColumns = 16;
// The list beside a sheet: its name with ".json" in place of its extension.
std::string SheetListPath(const std::string& png_path);
Result WriteSpriteSheet(const std::string& png_path, const std::vector<Frame>& frames, const std::string& kind = {});

// The frames as one looping animated GIF (giflib encodes), `delay_ms` per
// frame (rounded to hundredths of a second), on a screen the size of the
// largest canvas, each frame at its top-left with a colour map of its own:
// pixels of opacity below 128 as the viewer shows them (AsShown: the frame's
// transparent colour among them) transparent, the other colours as they are (a
// frame with more than the map holds takes the nearest). Written through a
// scratch file renamed into place.
Result WriteGif(const std::string& path, const std::vector<Frame>& frames, int delay_ms = 100);

}  // namespace vantrel::image
