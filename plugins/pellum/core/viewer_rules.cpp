// SPDX-License-Identifier: GPL-3.0-or-later
// The image viewer's rules: the caption of a file's kind, which navigation
// buttons are enabled, the animation's cycle.
#include "viewer_rules.h"

namespace vantrel::pellum {

const char* FileTypeText(ImageKind kind) {
  switch (kind) {
    case ImageKind::Layer: return "Layer";
    case ImageKind::Object: return "Object";
    case ImageKind::Creature: return "Creature";
    default: return "Not supported";
  }
}

NavButtons UpdateNavButtons(int count, int current) {
  NavButtons b;
  b.first = b.last = count > 1;
  b.prev = count > 1 && current > 1;
  b.next = count > 1 && current < count;
  return b;
}

int NextInCycle(int count, int current) {
  if (count <= 0) return 0;
  return current >= count || current < 1 ? 1 : current + 1;
}

}  // namespace vantrel::pellum
