// main() of the window tests: GoogleTest inside a QApplication.
#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Vantrel");
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
