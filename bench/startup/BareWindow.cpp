// The reference for the start-up benchmark: a bare Qt window of Orvane's size, shown at once.
#include <QApplication>
#include <QWidget>

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.resize(1280, 800);
  window.show();
  return app.exec();
}
