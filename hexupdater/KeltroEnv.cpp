/*
 * Builds the environment the program runs with: the port names the system reports, Qt serial
 * links, the standard open-file dialog and a warning box with a single OK button. The settings
 * path and the timings keep their defaults.
 */
#include "KeltroEnv.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QSerialPortInfo>

KeltroEnv KeltroEnv::system() {
  KeltroEnv env;
  env.availablePorts = [] {
    QStringList names;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
      names << info.portName();
    return names;
  };
  env.makePort = makeQtSerialLink;
  env.openFile = [](QWidget *parent, const QString &title, const QString &dir, const QString &filter) {
    return QFileDialog::getOpenFileName(parent, title, dir, filter);
  };
  env.warn = [](QWidget *parent, const QString &title, const QString &text) {
    QMessageBox::warning(parent, title, text, QMessageBox::Ok);
  };
  return env;
}
