// SPDX-License-Identifier: GPL-3.0-or-later
// Creature and Layer files built in code for the image decoder tests.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vantrel::test {

struct RowSpec {
  uint16_t start, end;
  int32_t offset;
};

struct FrameSpec {
  std::vector<std::array<uint8_t, 3>> palette = {{0, 0, 0}, {255, 0, 0}};  // blue, green, red
  std::string name = "f";
  uint8_t type = 0;
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  std::vector<RowSpec> rows;
  std::string pixels;    // palette indices
  std::string alpha;     // the alpha block (alpha frames)
  std::string trailing;  // after the alpha block
  uint16_t marker = 1;
};

std::string FrameRecord(const FrameSpec& f);
std::string LayerFile(const std::vector<FrameSpec>& frames, int count = -1);
std::string CreatureFile(const std::vector<FrameSpec>& frames, uint16_t variant = 0, int stored = -1);
// A solid w x h frame of palette index `index` (one run per row).
FrameSpec SolidFrame(const std::string& name, int w, int h, uint8_t index = 1);

}  // namespace vantrel::test
