#include "FormMain_Application.h"

#include <QMessageBox>
#include <exception>

OrvaneApplication::OrvaneApplication(int &argc, char **argv) : QApplication(argc, argv) {
  setApplicationName(QStringLiteral("ZV-Orvane"));
  setApplicationDisplayName(QStringLiteral("ZV-Orvane"));
  showException = [](const QString &message) {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("ZV-Orvane"), message, QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.exec();
  };
}

bool OrvaneApplication::notify(QObject *receiver, QEvent *event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception &e) {
    showException(QString::fromLocal8Bit(e.what()));
  } catch (...) {
    // Any other thrown object is shown as an exception with an empty message.
    showException(QString());
  }
  return false;
}
