#pragma once
// What the window takes from its surroundings: the port list, the port objects, the
// settings file, the dialogs and the sequence's waits. The program uses system();
// tests replace parts of it.
#include "SerialLink.h"

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

struct SequenceTimings {
  int breakSecondMs = 1000;     // one "second" of the BREAK
  int afterInfoMs = 2000;       // after the boot loader information request
  int readFlashWaitMs = 350;    // after each device-id read
  int entryEraseFirstMs = 100;  // after the first entry-page erase
  int entryEraseResendMs = 200; // after each entry-page erase resend
  int pollMs = 10;              // acknowledgement polls
  int erasePollsPerResend = 30; // an erase row is resent when the poll count exceeds this
  int eraseGiveUp = 199;        // a row is given up when its resend counter (+10 each) exceeds this
  int blockPollsPerResend = 1000;
  int blockGiveUp = 50; // the write phase ends when the resend counter (+10 each) exceeds this
  int entryPageWaitMs = 350;
  int runGapMs = 500;   // between the two run commands
  int writeWaitMs = 10; // wait for the bytes of a frame to leave
  int rxGapMs = 100;    // receive gap after which a chunk is judged
};

struct KeltroEnv {
  // Names of the ports the system reports, in its order.
  std::function<QStringList()> availablePorts;
  SerialLinkFactory makePort;
  QString settingsPath = QStringLiteral("./Setting.ini");
  // Returns the chosen file, empty when cancelled.
  std::function<QString(QWidget *parent, const QString &title, const QString &dir, const QString &filter)>
      openFile;
  std::function<void(QWidget *parent, const QString &title, const QString &text)> warn;
  SequenceTimings timings;

  static KeltroEnv system();
};
