#include "MainWindow.h"

#include <QApplication>

int main(int argc, char *argv[]) {
  QApplication app(argc, argv);
  auto *window = new MainWindow;
  window->show();
  window->setWindowTitle(QStringLiteral("Keltro-9600"));
  QObject::connect(&app, &QGuiApplication::lastWindowClosed, window, [window] {
    QMetaObject::invokeMethod(window, "stopLoop", Qt::DirectConnection);
  });
  const int code = app.exec();
  delete window;
  return code;
}
