// SPDX-License-Identifier: GPL-3.0-or-later
// main() of the window tests: GoogleTest inside a QApplication.
#include <gtest/gtest.h>

#include "application.h"

int main(int argc, char** argv) {
  vantrel::ui::Application app(argc, argv);  // as the explorer's
  QApplication::setApplicationName("Vantrel");
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
