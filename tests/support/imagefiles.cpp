// SPDX-License-Identifier: GPL-3.0-or-later
// Creature and Layer files built in code for the image decoder tests.
#include "imagefiles.h"

#include "binio.h"

namespace vantrel::test {

// Serialises frame descriptions into the byte layouts the image decoders take, with 16- and 32-bit
// fields in little-endian order. FrameRecord writes one frame, and LayerFile and CreatureFile put
// their own header before a run of such records. Nothing checks that rows, pixels and counts
// agree, so a test can describe inconsistent files too.
std::string FrameRecord(const FrameSpec& f) {
  std::string out;
  AppendLE16(out, uint16_t(f.palette.size()));
  AppendLE16(out, f.marker);
  for (const auto& c : f.palette) out.append(reinterpret_cast<const char*>(c.data()), 3);
  AppendLE16(out, uint16_t(f.name.size()));
  out += f.name;
  out += char(f.type);
  for (int32_t v : {f.left, f.top, f.right, f.bottom}) AppendLE32(out, uint32_t(v));
  for (const RowSpec& r : f.rows) {
    AppendLE16(out, r.start);
    AppendLE16(out, r.end);
    AppendLE32(out, uint32_t(r.offset));
  }
  out += f.pixels;
  out += f.alpha;
  out += f.trailing;
  return out;
}

std::string LayerFile(const std::vector<FrameSpec>& frames, int count) {
  std::string out;
  AppendLE16(out, uint16_t(count < 0 ? frames.size() : size_t(count)));
  for (const auto& f : frames) out += FrameRecord(f);
  return out;
}

std::string CreatureFile(const std::vector<FrameSpec>& frames, uint16_t variant, int stored) {
  std::string out;
  AppendLE16(out, 0);
  AppendLE16(out, variant);
  // A negative `stored` means twice the frame count, so 3 frames write 6; other values go in as
  // given.
  AppendLE16(out, uint16_t(stored < 0 ? frames.size() * 2 : size_t(stored)));
  if (variant == 3) out += std::string(6, '\x7F');
  for (const auto& f : frames) out += FrameRecord(f);
  return out;
}

FrameSpec SolidFrame(const std::string& name, int w, int h, uint8_t index) {
  FrameSpec f;
  f.name = name;
  f.right = w;
  f.bottom = h;
  // Row y starts at pixel y * w: in a 4-wide frame, row 2 is {0, 4, 8}.
  for (int y = 0; y < h; ++y) f.rows.push_back({0, uint16_t(w), y * w});
  f.pixels.assign(size_t(w) * size_t(h), char(index));
  return f;
}

}  // namespace vantrel::test
