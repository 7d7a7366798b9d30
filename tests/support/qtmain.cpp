// SPDX-License-Identifier: GPL-3.0-or-later
// main() of the window tests: GoogleTest inside a QApplication. The per-user
// settings go to a folder of the run's own, never the user's.
#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

#include "application.h"

int main(int argc, char** argv) {
  vantrel::ui::Application app(argc, argv);  // as the explorer's
  QApplication::setApplicationName("Vantrel");
  QApplication::setOrganizationName("Vantrel");
  const QTemporaryDir settings;
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
