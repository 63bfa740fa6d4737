#pragma once
// Main-window test fixture: each window gets its own temporary program folder, a settable clock,
// a message-box stub that records questions, and the port map limited to what the test sets.
#include "ConfigPage.h"
#include "DllLoad.h"
#include "MultiMonitor.h"
#include "PortMap.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QVector>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

struct WindowEnv {
  QTemporaryDir dir;
  QDateTime clock{QDate(2026, 3, 4), QTime(10, 20, 30, 123)};
  QMessageBox::StandardButton answer = QMessageBox::Yes;
  QStringList questions; // "title|text" of every message box asked
  int englishOs = 0;

  WindowEnv() {
    PortMap::reset();
    PortMap::setDiscoveryEnabled(false);
  }
  ~WindowEnv() { PortMap::reset(); }

  TFormMainEnv env() {
    TFormMainEnv e;
    e.programDir = dir.path();
    e.commLibraryDir = QCoreApplication::applicationDirPath();
    e.now = [this] { return clock; };
    e.messageBox = [this](QMessageBox::Icon, const QString &title, const QString &text,
                          QMessageBox::StandardButtons) {
      questions << title + QLatin1Char('|') + text;
      return answer;
    };
    e.englishOs = englishOs;
    return e;
  }

  QString path(const QString &name) const { return dir.path() + QLatin1Char('/') + name; }

  void writeFile(const QString &name, const QByteArray &bytes) const {
    QFile f(path(name));
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
  }
  QByteArray readFile(const QString &name) const {
    QFile f(path(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  std::unique_ptr<TForm_Main> window() { return std::make_unique<TForm_Main>(env()); }
};

// A scripted serial library: records calls, answers opens from a list (true when the list ran out).
class FakeComm : public ICommApi {
public:
  struct Open {
    uint8_t portIdx;
    uint32_t baud;
    uint8_t dataBits, parity, stopBits;
    int32_t byteInterval;
  };
  std::vector<Open> opens;
  std::vector<bool> openResults;
  int closes = 0, forceExits = 0;
  QStringList calls;

  bool OpenAndSetComm(uint8_t portIdx, uint32_t baud, uint8_t dataBitsIdx, uint8_t parityIdx,
                      uint8_t stopBitsIdx, int32_t byteInterval) override {
    opens.push_back({portIdx, baud, dataBitsIdx, parityIdx, stopBitsIdx, byteInterval});
    calls << QStringLiteral("open");
    const size_t n = opens.size() - 1;
    return n < openResults.size() ? openResults[n] : true;
  }
  bool CloseComm() override {
    ++closes;
    calls << QStringLiteral("close");
    return true;
  }
  int32_t CommOutputByte(const uint8_t *, int32_t count) override { return count; }
  int32_t CommInputByte(uint8_t *, int32_t) override { return 0; }
  bool CommRecForceExit() override {
    ++forceExits;
    calls << QStringLiteral("forceExit");
    return true;
  }
};

// Text of the status line without its time stamp.
inline QString hintWithoutStamp(const TForm_Main &w) {
  const QString t = w.Label_Hint->text();
  const int i = t.lastIndexOf(QLatin1String(" ["));
  return i >= 0 ? t.left(i) : t;
}

// Chooses Chinese in the language box, as a user does.
inline void chooseChinese(TForm_Main &w) {
  w.Page_Config->CBox_Language->setCurrentIndex(1);
  w.Page_Config->CBox_LanguageChange();
}

// Connects to `port` (e.g. "COM3") with 5 ms of quiet ending a reply. Fails the test (call it
// inside ASSERT_NO_FATAL_FAILURE) when the port is not listed or does not open.
inline void connectPort(TForm_Main &w, const QString &port) {
  const int item = w.Page_Config->CBox_Port->findText(port);
  ASSERT_GE(item, 0);
  w.Page_Config->CBox_Port->setCurrentIndex(item);
  w.Page_Config->CBox_ByteInt->setCurrentIndex(3); // 5 ms of quiet end a reply
  w.Page_Config->But_ConnectClick();
  ASSERT_TRUE(w.Context->Link.portConnected);
}

inline QColor labelColor(const QLabel *label) {
  // The window colours its run-time labels through their palettes; a label whose palette was
  // never set has no colour of its own.
  return label->testAttribute(Qt::WA_SetPalette) ? label->palette().color(QPalette::WindowText) : QColor();
}
