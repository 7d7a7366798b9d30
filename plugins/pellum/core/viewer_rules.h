// SPDX-License-Identifier: GPL-3.0-or-later
// The image viewer's rules: the caption of a file's kind, which navigation
// buttons are enabled, the animation's cycle.
#pragma once

#include "image/decode.h"

namespace vantrel::pellum {

using image::ImageKind;

const char* FileTypeText(ImageKind kind);  // "Layer", "Object", "Creature", "Not supported"

struct NavButtons {
  bool first = false, prev = false, next = false, last = false;
  bool operator==(const NavButtons&) const = default;
};

// The buttons for `count` frames with frame number `current` (1-based) shown.
NavButtons UpdateNavButtons(int count, int current);

// The frame after `current` in the cycle 1..count (0 when there are none).
int NextInCycle(int count, int current);

}  // namespace vantrel::pellum
