// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: the re-skin encoder and a sprite sheet's frame list. The input
// is a kind byte (bit 0 clear: Creature, set: Layer; bit 1 set: the rest is a
// sheet's list), a 4-byte length, that many bytes of a file, then bytes that
// change the exported pictures, or the list. Whatever it is given, a re-skin
// either refuses with a reason or gives a file of exactly the original's
// length that decodes, frame for frame, as the original's layout did; a list
// is read or refused with a reason, and one that is read names each frame at
// its size, so that the unchanged pictures give the original back.
#include "fuzz_common.h"
#include "image/reskin.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vantrel::image;
  if (size < 5) return 0;
  const ImageKind kind = data[0] % 2 ? ImageKind::Layer : ImageKind::Creature;
  const size_t length = std::min<size_t>(size - 5, data[1] | data[2] << 8 | data[3] << 16 | size_t(data[4]) << 24);
  const std::string file(reinterpret_cast<const char*>(data) + 5, length);
  const uint8_t* edits = data + 5 + length;
  const size_t edit_count = size - 5 - length;

  DecoderState state;
  vantrel::NullProgress quiet;
  std::vector<FrameLayout> layout;
  const DecodeResult original = DecodeFrames(file, kind, state, quiet, &layout);
  if (data[0] & 2) {
    std::vector<SheetCell> cells;
    const std::string list(reinterpret_cast<const char*>(edits), edit_count);
    const std::string why = ReadSheetList(list, "sheet.json", original.frames, cells);
    if (!why.empty()) {
      if (!cells.empty()) vantrel::fuzz::Finding("a refused list that gives cells");
      return 0;
    }
    if (cells.size() != original.frames.size()) vantrel::fuzz::Finding("a list read with another number of frames");
    std::vector<NewPicture> pictures;
    for (size_t k = 0; k < cells.size() && k < original.frames.size(); ++k) {
      const Frame& f = original.frames[k];
      if (cells[k].name != f.name || cells[k].width != f.width || cells[k].height != f.height)
        vantrel::fuzz::Finding("a list read whose cell does not match its frame");
      NewPicture p{f.name, f.width, f.height, {}, int(k)};
      for (size_t i = 0; i < f.PixelCount(); ++i) p.pixels.push_back(AsShown(f.Pixels()[i], TransparentKey(f)));
      pictures.push_back(std::move(p));
    }
    const ReskinResult same = Reskin(file, kind, pictures);
    if (original.Ok() && original.frames.size() == original.count && (same.Fatal() || same.bytes != file))
      vantrel::fuzz::Finding("unchanged pictures do not give the original back");
    return 0;
  }
  std::vector<NewPicture> pictures;
  size_t e = 0;
  for (const Frame& f : original.frames) {
    NewPicture p{f.name, f.width, f.height, {}};
    for (size_t i = 0; i < f.PixelCount(); ++i) {
      uint32_t px = AsShown(f.Pixels()[i], TransparentKey(f));
      if (edit_count && (px >> 24) != 0) {  // visible pixels take new colours and opacities
        const uint8_t b = edits[e++ % edit_count];
        px ^= uint32_t(b) * 0x01030507u;
      }
      p.pixels.push_back(px);
    }
    pictures.push_back(std::move(p));
  }
  ReskinOptions options;
  options.flatten = edit_count % 2 == 0;
  const ReskinResult r = Reskin(file, kind, pictures, options);
  if (r.Fatal()) {
    if (r.First(vantrel::Grade::kFatal).empty()) vantrel::fuzz::Finding("a refusal without a reason");
    if (!r.bytes.empty()) vantrel::fuzz::Finding("a refusal that gives bytes");
    return 0;
  }
  if (r.bytes.size() != file.size()) vantrel::fuzz::Finding("the re-skinned file has another length");
  DecoderState again;
  std::vector<FrameLayout> new_layout;
  const DecodeResult made = DecodeFrames(r.bytes, kind, again, quiet, &new_layout);
  if (!made.Ok() || new_layout != layout) vantrel::fuzz::Finding("the re-skinned file does not decode as the original");
  return 0;
}
