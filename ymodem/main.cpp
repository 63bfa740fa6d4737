#include "widget.h"

#include <QApplication>
#include <future>

int main(int argc, char *argv[]) {
  // The system's ports are listed while Qt starts up: the listing (udev) takes about as long as
  // building the window, and the window needs it only once it is built.
  std::future<QStringList> ports = std::async(std::launch::async, &Widget::systemPortNames);
  QApplication app(argc, argv);
  Widget window(ports.get());
  window.show();
  return app.exec();
}
