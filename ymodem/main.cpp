#include "widget.h"

#include <QApplication>
#include <future>

int main(int argc, char *argv[]) {
  // BRISEL_PORTS (port names or device paths, separated by commas; empty for none) replaces the
  // system's port list, so a benchmark can start the program without the machine's ports.
  const bool portsGiven = qEnvironmentVariableIsSet("BRISEL_PORTS");
  // Otherwise the system's ports are listed while Qt starts up: the listing (udev) takes about as
  // long as building the window, and the window needs it only once it is built.
  std::future<QStringList> ports;
  if (!portsGiven)
    ports = std::async(std::launch::async, &Widget::systemPortNames);
  QApplication app(argc, argv);
  Widget window(portsGiven ? qEnvironmentVariable("BRISEL_PORTS").split(QLatin1Char(','), Qt::SkipEmptyParts)
                           : ports.get());
  window.show();
  return app.exec();
}
