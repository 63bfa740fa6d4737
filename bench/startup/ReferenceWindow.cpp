// The reference for the start-up benchmark: a plain Qt window of a program's size (the first
// argument, "<width>x<height>"; 1280x800 when none) showing one line of text, shown at once. The
// line is in the language of the program's first window (the second argument, "en" or "zh"; "en"
// when none): a window that draws text pays the font set-up that an empty one never does, and a
// Chinese line also pays for finding and loading a font with Chinese glyphs, as the first frame
// of a program that starts in Chinese does.
#include <QApplication>
#include <QLabel>
#include <QWidget>
#include <cstdio>
#include <cstring>

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  int width = 1280, height = 800;
  if (argc > 1 && std::sscanf(argv[1], "%dx%d", &width, &height) != 2)
    return 2;
  const bool chinese = argc > 2 && std::strcmp(argv[2], "zh") == 0;
  if (argc > 2 && !chinese && std::strcmp(argv[2], "en") != 0)
    return 2;
  QWidget window;
  QLabel label(chinese ? QStringLiteral("电池包维护工具") : QStringLiteral("Battery pack service tools"),
               &window);
  label.move(10, 10);
  window.resize(width, height);
  window.show();
  return app.exec();
}
