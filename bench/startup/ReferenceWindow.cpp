// The reference for the start-up benchmark: a plain Qt window of a program's size (the argument,
// "<width>x<height>"; 1280x800 when none) showing one line of text, shown at once. A window that
// draws text pays the font set-up that an empty one never does, as every program's first frame
// does.
#include <QApplication>
#include <QLabel>
#include <QWidget>
#include <cstdio>

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  int width = 1280, height = 800;
  if (argc > 1 && std::sscanf(argv[1], "%dx%d", &width, &height) != 2)
    return 2;
  QWidget window;
  QLabel label(QStringLiteral("Battery pack service tools"), &window);
  label.move(10, 10);
  window.resize(width, height);
  window.show();
  return app.exec();
}
