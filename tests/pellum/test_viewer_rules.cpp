// SPDX-License-Identifier: GPL-3.0-or-later
// The viewer's rules: the caption of a kind, the navigation buttons, the
// animation's cycle.
#include <gtest/gtest.h>

#include "plugins/pellum/core/viewer_rules.h"

using namespace vantrel::pellum;

TEST(ViewerRules, CaptionButtonsCycle) {
  EXPECT_STREQ(FileTypeText(ImageKind::NotSupported), "Not supported");
  EXPECT_EQ(UpdateNavButtons(1, 1), (NavButtons{false, false, false, false}));
  EXPECT_EQ(UpdateNavButtons(5, 1), (NavButtons{true, false, true, true}));
  EXPECT_EQ(UpdateNavButtons(5, 5), (NavButtons{true, true, false, true}));
  EXPECT_EQ(UpdateNavButtons(0, 0), (NavButtons{false, false, false, false}));
  EXPECT_EQ(NextInCycle(6, 4), 5);
  EXPECT_EQ(NextInCycle(6, 6), 1);
  EXPECT_EQ(NextInCycle(0, 0), 0);
}
