/*
 * Gathers the main window's controls by object name so tests can drive and read them, and saves
 * screenshots of any widget on demand. Each pointer is null when no child of that name and type
 * exists.
 */
#pragma once
// The window's controls found by object name, plus screenshot saving when the
// environment asks for it (BRISEL_SCREENSHOTS=<folder>).
#include "widget.h"

#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <memory>

// Every lookup runs once at construction, so a control created later is not seen here. label() and
// group() look up by name on each call.
struct WindowControls {
  explicit WindowControls(Widget &w)
      : window(w), comButton(w.findChild<QPushButton *>("comButton")),
        transmitBrowse(w.findChild<QPushButton *>("transmitBrowse")),
        transmitButton(w.findChild<QPushButton *>("transmitButton")),
        comPort(w.findChild<QComboBox *>("comPort")), comBaudRate(w.findChild<QComboBox *>("comBaudRate")),
        language(w.findChild<QComboBox *>("comboBox")), mode(w.findChild<QComboBox *>("comboBox_2")),
        transmitPath(w.findChild<QLineEdit *>("transmitPath")),
        progress(w.findChild<QProgressBar *>("transmitProgress")),
        successes(w.findChild<QLabel *>("label_8")), failures(w.findChild<QLabel *>("label_9")) {}

  QLabel *label(const char *name) const { return window.findChild<QLabel *>(name); }
  QGroupBox *group(const char *name) const { return window.findChild<QGroupBox *>(name); }

  Widget &window;
  QPushButton *comButton;
  QPushButton *transmitBrowse;
  QPushButton *transmitButton;
  QComboBox *comPort;
  QComboBox *comBaudRate;
  QComboBox *language;
  QComboBox *mode;
  QLineEdit *transmitPath;
  QProgressBar *progress;
  QLabel *successes;
  QLabel *failures;
};

// Does nothing unless BRISEL_SCREENSHOTS is set and non-empty and a widget is given. Otherwise it
// creates the folder if needed and writes name.png into it.
inline void saveShot(QWidget *w, const QString &name) {
  const QByteArray dir = qgetenv("BRISEL_SCREENSHOTS");
  if (dir.isEmpty() || !w)
    return;
  QDir().mkpath(QString::fromLocal8Bit(dir));
  QTest::qWait(50); // let pending layout requests run first
  w->grab().save(QString::fromLocal8Bit(dir) + "/" + name + ".png");
}
