#include "MainWindow.h"

#include <QApplication>

int main(int argc, char *argv[]) {
  QApplication app(argc, argv);
  auto *window = new MainWindow;
  window->show();
  window->setWindowTitle(QStringLiteral("Keltro-9600"));
  // Ends a running erase or write loop when the window is closed.
  QObject::connect(&app, SIGNAL(lastWindowClosed()), window, SLOT(stopLoop()));
  const int code = app.exec();
  delete window;
  return code;
}
