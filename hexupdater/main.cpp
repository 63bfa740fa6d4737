#include "MainWindow.h"

#include <QApplication>

int main(int argc, char *argv[]) {
  QApplication app(argc, argv);
  KeltroEnv env = KeltroEnv::system();
  // KELTRO_PORTS (port names or device paths, separated by commas; empty for none) replaces the
  // system's port list, so a benchmark can start the program without opening the machine's ports.
  if (qEnvironmentVariableIsSet("KELTRO_PORTS")) {
    const QStringList names =
        qEnvironmentVariable("KELTRO_PORTS").split(QLatin1Char(','), Qt::SkipEmptyParts);
    env.availablePorts = [names] { return names; };
  }
  auto *window = new MainWindow(nullptr, env);
  window->show();
  window->setWindowTitle(QStringLiteral("Keltro-9600"));
  // Ends a running erase or write loop when the window is closed.
  QObject::connect(&app, SIGNAL(lastWindowClosed()), window, SLOT(stopLoop()));
  const int code = app.exec();
  delete window;
  return code;
}
