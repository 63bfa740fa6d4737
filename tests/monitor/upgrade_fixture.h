#pragma once
// The upgrade page against the simulated boot loader: a window in its own folder, connected
// through the real serial library over a pseudo-terminal (COM3, 9600 application baud, 115200
// boot baud), its file dialogs answered by the test, and short reply waits. The window talks to
// the boot loader in step (LockstepComm): a reply is never late for the short wait, and the boot
// loader sees the rate of every frame before the window can reopen the port at another.
#include "window_fixture.h"

#include "PtyBaud.h"
#include "PtyPair.h"
#include "SimBms.h"
#include "SimBoot.h"
#include "UpgradePage.h"
#include "lockstep_comm.h"

#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <gtest/gtest.h>

struct UpgradeRig {
  PtyPair pty;
  WindowEnv env;
  SimBms bus{pty};
  std::unique_ptr<SimBoot> boot;
  std::unique_ptr<LockstepComm> lockstep; // outlives the window, which closes the port through it
  std::unique_ptr<TForm_Main> w;
  QString dialogAnswer;      // path the next file dialog returns
  QStringList dialogFilters; // filters of the dialogs asked

  explicit UpgradeRig(const SimBoot::Settings &settings = SimBoot::Settings(), bool savedPort = true) {
    PortMap::setPort(3, pty.slavePath());
    if (savedPort)
      env.writeFile("Config.zvini",
                    "[SystemPar]\r\nPortNum=COM3\r\nAppBaudrate=2\r\nBootBaudrate=7\r\nByteInterval=3\r\n");
    boot = std::make_unique<SimBoot>(bus, pty, settings);
    bus.start();
    TFormMainEnv e = env.env();
    e.fileDialog = [this](FileDialogKind, const QString &, const QString &, const QString &filter) {
      dialogFilters << filter;
      return dialogAnswer;
    };
    w = std::make_unique<TForm_Main>(e);
    lockstep = std::make_unique<LockstepComm>(*w->Context->CommDll, bus);
    w->Context->Link.commApi = lockstep.get();
    w->Timer_Time->stop();
    page().Upgrade.replyWaitMs = 150;
    if (savedPort)
      connected = QTest::qWaitFor([&] { return w->Context->Link.portConnected; }, 5000);
  }
  ~UpgradeRig() {
    w.reset();
    bus.stop();
  }
  bool connected = false;
  UpgradePage &page() const { return *w->Page_Upgrade; }

  // Writes a ".binc" file of an image of imageSize pseudo-random bytes; returns its bytes.
  QByteArray writeBinc(const QString &name, int imageSize) {
    QByteArray image(imageSize, '\0');
    uint32_t x = 0x1234567u + static_cast<uint32_t>(imageSize);
    for (int i = 0; i < imageSize; ++i) {
      x = x * 1103515245u + 12345u;
      image[i] = static_cast<char>(x >> 24);
    }
    QByteArray file("WXKR    \xFF\xFF\xE4\x9E", 12); // header of "WXKR", FFFF: CRC E49E
    file += image;
    const uint16_t crc =
        SimBoot::crc16Xmodem(reinterpret_cast<const uint8_t *>(image.constData()), image.size());
    file += static_cast<char>(crc >> 8);
    file += static_cast<char>(crc & 0xFF);
    env.writeFile(name, file);
    return file;
  }
  void load(const QString &name) {
    dialogAnswer = env.path(name);
    page().But_FileLoadClick();
  }
  QStringList log() const { return page().REdit_ProUpgrade->toPlainText().split(QLatin1Char('\n')); }
  QString lastLog() const { return log().value(log().size() - 1); }
  uint32_t lineBaud() const { return ptyBaud(pty.masterFd()); }
};
