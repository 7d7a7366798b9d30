// SPDX-License-Identifier: GPL-3.0-or-later
// Putting edited pictures back into a Creature or Layer file: the file keeps
// every byte the decoder does not turn into pixels (header words, names,
// frame types, boxes, row tables, the areas after alpha frames) and gets new
// palettes, palette indices and alpha levels, so its length and layout stay.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "image/decode.h"
#include "result.h"

namespace vantrel::image {

// A frame's new picture: its canvas size (a Creature's right x bottom, a
// Layer's box), pixels as decoded frames hold them (0xAARRGGBB words, rows
// top-down), in the form the PNG export writes (AsShown).
struct NewPicture {
  std::string name;  // the frame's name; the k-th picture of a name goes to the k-th frame of it
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  int frame = -1;  // when set: the frame's place in the file (0-based), which must bear the name
};

struct ReskinOptions {
  // Partial opacity in a frame without alpha: rounded to 0 or 255 instead of refused.
  bool flatten = false;
};

struct FrameChange {
  std::string name;
  uint64_t changed = 0;    // pixels given a new index or alpha level
  int largest_error = 0;   // the largest difference in one colour channel (0..255) of a changed pixel
  bool quantised = false;  // more colours than the palette holds: they were reduced to it
  uint64_t carried = 0;    // changed pixels that had a colour carried over from an earlier frame's palette
  uint64_t partial = 0;    // refused: partly transparent pixels in a frame without alpha (flatten rounds them)
  uint64_t flattened = 0;  // with flatten: partly transparent pixels rounded, inside the runs or (nearly clear) outside
  uint64_t keyed = 0;      // visible pixels in the transparent colour (refused; with flatten, moved one step)
  uint64_t rounded = 0;    // changed pixels of an alpha frame whose opacity is not one of its 16 levels
  int largest_opacity_error = 0;  // the largest difference between an opacity asked and the level drawn
};

// Fatal: nothing can be written (the original does not decode, a picture does
// not fit its frame, pixels outside the frame's runs or partial opacity
// without flatten; the message names the frame). `bytes` has the original's
// length; `frames` one line per frame given.
struct ReskinResult : Result {
  std::string bytes;
  std::vector<FrameChange> frames;
  // Fatal only because of partial opacity where a frame has no alpha: the
  // same pictures go through with flatten.
  bool partly_transparent = false;
  // Fatal because the pictures could not be read (the message names the file).
  bool unread = false;
};

// Where a re-skin's pictures come from, one frame at a time: only one
// frame's picture is held while the file is re-skinned.
class PictureSource {
 public:
  virtual ~PictureSource() = default;
  // Once, with the file's frames (decoded afresh): "" or why the pictures
  // cannot be read for them, naming the file and the first mismatch.
  virtual std::string Start(const std::vector<Frame>& frames) = 0;
  // Frame k's picture (frames in file order, each once): false when the
  // frame is not given and stays as it is, or when `why` is set.
  virtual bool Next(size_t k, NewPicture& picture, std::string& why) = 0;
};

// Pictures in memory: the k-th picture of a name goes to the k-th frame of
// it, or to the frame its `frame` names.
std::unique_ptr<PictureSource> PicturesInMemory(const std::vector<NewPicture>& pictures);
// The PNG sequence of `base` as the export names it (PngNamesFor); a frame
// whose file is missing is left out, and a base under which no frame file is
// found is refused. Each file is checked against its frame's size from its
// header, before it is decoded.
std::unique_ptr<PictureSource> PngSequence(const std::string& base);
// A sprite sheet and its list (`<sheet without .png>.json`, read as JSON):
// every frame; a cell whose name or size does not match its frame, or that
// lies outside the sheet, is refused.
std::unique_ptr<PictureSource> SpriteSheet(const std::string& sheet_path);

// The original file (`kind`: Creature or Layer) with the frames that the
// pictures give re-skinned. A pixel whose new colour and opacity equal what
// the export wrote for it keeps its index and alpha level (unchanged pictures
// give back the original bytes); changed ones get palette entries: exact when
// the frame's old and new colours fit its palette, else the new colours are
// reduced (libimagequant) around the entries the frame still uses, entry 0
// staying the transparent colour. A pixel only ever takes an entry that its
// own frame's palette or an earlier frame's sets, and never one in the
// transparent colour, so the file draws the same in any decoder.
ReskinResult Reskin(const std::string& original, ImageKind kind, PictureSource& pictures,
                    const ReskinOptions& options = {});
ReskinResult Reskin(const std::string& original, ImageKind kind, const std::vector<NewPicture>& pictures,
                    const ReskinOptions& options = {});

// One cell of a sprite sheet's list: a frame's name and where it lies in the sheet.
struct SheetCell {
  std::string name;
  int64_t x = 0, y = 0, width = 0, height = 0;
};
// The cells of a sheet's list (JSON `text`, read from `list_path`) for the
// file's `frames`: any valid JSON with the export's content (any layout,
// order of fields, escapes, more fields) is read; "" or why not, naming the
// list, the cell and the field, or the first cell whose name or size does not
// match its frame.
std::string ReadSheetList(const std::string& text, const std::string& list_path, const std::vector<Frame>& frames,
                          std::vector<SheetCell>& cells);

// The pictures of `frames` (the file's, decoded) read whole from a source
// (for tests and small files): "" or why not.
std::string ReadPngPictures(const std::string& base, const std::vector<Frame>& frames,
                            std::vector<NewPicture>& pictures);
std::string ReadSheetPictures(const std::string& sheet_path, const std::vector<Frame>& frames,
                              std::vector<NewPicture>& pictures);

// "frame walk_1: 120 pixels changed, largest colour error 3" lines.
std::string ReskinSummary(const ReskinResult& result);

}  // namespace vantrel::image
