#include <QApplication>
#include <cstdlib>
#include <gtest/gtest.h>

// Shared test entry: a QApplication for widget and serial-port tests. Offscreen unless
// the caller chose a platform or runs under a display, so discovery at build time works.
int main(int argc, char **argv) {
  if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY"))
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
