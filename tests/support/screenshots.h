// SPDX-License-Identifier: GPL-3.0-or-later
// The README's screenshots come from the window tests: with VANTREL_SHOTS set
// to a folder, a test saves the window it has set up there, under `name`.
//   VANTREL_SHOTS=docs build/bin/test_explorer_window --gtest_filter=*DarkPalette*
#pragma once

#include <QApplication>
#include <QPixmap>
#include <QWidget>
#include <cstdlib>

namespace vantrel::test {

inline void SaveScreenshot(QWidget* window, const char* name) {
  const char* folder = std::getenv("VANTREL_SHOTS");
  if (!folder || !*folder) return;
  QApplication::processEvents();
  window->grab().save(QString::fromLocal8Bit(folder) + "/" + name);
}

}  // namespace vantrel::test
