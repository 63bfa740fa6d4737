/*
 * Every event the application delivers runs inside deliver's try block. An exception from any
 * handler is caught and shown in a critical box titled with the program name. That event then
 * counts as not handled, and the loop keeps going.
 */
#include "FormMain_Application.h"

#include <QMessageBox>
#include <exception>

OrvaneApplication::OrvaneApplication(int &argc, char **argv) : QApplication(argc, argv) {
  setApplicationName(QStringLiteral("ZV-Orvane"));
  showException = [](const QString &message) {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("ZV-Orvane"), message, QMessageBox::Ok);
    // Plain text keeps a message that holds markup from being drawn as rich text.
    box.setTextFormat(Qt::PlainText);
    box.exec();
  };
}

bool OrvaneApplication::deliver(const std::function<bool()> &delivery,
                                const std::function<void(const QString &)> &show) {
  try {
    return delivery();
  } catch (const std::exception &e) {
    show(QString::fromLocal8Bit(e.what()));
  } catch (...) {
    show(QString());
  }
  return false;
}

bool OrvaneApplication::notify(QObject *receiver, QEvent *event) {
  return deliver([&] { return QApplication::notify(receiver, event); }, showException);
}
