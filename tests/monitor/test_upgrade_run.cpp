// The boot-loader runs of the upgrade page end to end: the window, the real serial library, a
// pseudo-terminal and the simulated boot loader. Every run ends with its verdict and the port
// back at the application rate.
#include "upgrade_fixture.h"

#include "DllLoad.h"
#include "Tick.h"
#include "queued_input.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <algorithm>

namespace {
// Forwards to the real library and photographs the upgrade page at the nth packet written, while
// the run holds the window.
class PhotoLine : public ForwardingCommApi {
public:
  PhotoLine(ICommApi &real, TForm_Main &w, int atWrite, QString path)
      : ForwardingCommApi(real), w_(w), atWrite_(atWrite), path_(std::move(path)) {}
  int32_t CommOutputByte(const uint8_t *bytes, int32_t count) override {
    if (++writes == atWrite_) {
      progressSeen = w_.Page_Upgrade->PrcBar_Update->value();
      butUpdateEnabled = w_.Page_Upgrade->But_Update->isEnabled();
      if (!path_.isEmpty())
        w_.grab().save(path_);
    }
    return ForwardingCommApi::CommOutputByte(bytes, count);
  }
  int writes = 0;
  int progressSeen = -1;
  bool butUpdateEnabled = true;

private:
  TForm_Main &w_;
  int atWrite_;
  QString path_;
};

// Forwards to the library and keeps the tick count as the line's time runs: a frame takes its time
// on the line at the port's rate (8N1), and a receive, counted from the frame's end, takes the wait
// it asked for when nothing came. The hooks see each call first (and each receive's outcome), with
// the page as the run left it there.
class LineTimeClock : public ForwardingCommApi {
public:
  LineTimeClock(ICommApi &real, const UpgradeRig &rig, uint32_t &tick)
      : ForwardingCommApi(real), rig_(rig), tick_(tick) {}
  int32_t CommOutputByte(const uint8_t *bytes, int32_t count) override {
    if (onWrite)
      onWrite(bytes, count);
    const uint32_t baud = std::max<uint32_t>(rig_.lineBaud(), 1);
    lineFree_ = tick_ + (uint32_t(count) * 10 * 1000 + baud - 1) / baud;
    return ForwardingCommApi::CommOutputByte(bytes, count);
  }
  int32_t CommInputByte(uint8_t *buffer, int32_t wait) override {
    if (onRead)
      onRead();
    const int32_t got = ForwardingCommApi::CommInputByte(buffer, wait);
    int32_t count = 0, waitMs = wait;
    CommCountOfWait(wait, count, waitMs);
    tick_ = std::max(tick_, lineFree_) + (got > 0 ? 0 : uint32_t(waitMs));
    if (afterRead)
      afterRead(got);
    return got;
  }
  std::function<void(const uint8_t *bytes, int32_t count)> onWrite;
  std::function<void()> onRead;
  std::function<void(int32_t got)> afterRead;

private:
  const UpgradeRig &rig_;
  uint32_t &tick_;
  uint32_t lineFree_ = 0;
};

// The tick count on the test's clock for the scope's life.
struct TickClockScope {
  explicit TickClockScope(uint32_t &tick) {
    SetTickClock([&tick] { return tick; });
  }
  ~TickClockScope() { SetTickClock({}); }
};

QString shotPath(const char *name) {
  const QString dir = qEnvironmentVariable("ORVANE_SCREENSHOT_DIR");
  return dir.isEmpty() ? QString() : dir + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png");
}
} // namespace

TEST(UpgradeRun, FullUpgradeWritesExactlyTheFileAndEndsAtTheApplicationRate) {
  UpgradeRig rig;
  ASSERT_TRUE(rig.connected);
  TForm_Main &w = *rig.w;
  UpgradePage &page = rig.page();
  w.resize(1100, 760);
  w.show();
  w.PageCtrl_Config->setCurrentWidget(w.TabSheet_ProgramUpgrade);
  w.Page_Config->CBox_ShowCommFrame->click();
  const QByteArray file = rig.writeBinc("fw.binc", 5000);
  rig.load("fw.binc");
  EXPECT_EQ(rig.lastLog(), "Program data verification is correct!");
  EXPECT_EQ(page.Label_BootFileSize->text(), "File size: 5014 bytes");
  EXPECT_EQ(page.Label_TotalPkt->text(), "Total packet number: 40");
  EXPECT_EQ(page.Label_PktByteCnt->text(), "Number of bytes per packet: 128");

  page.Upgrade.displayPace.intervalMs = 0; // every step drawn
  ICommApi *const line = w.Context->Link.commApi;
  PhotoLine photo(*line, w, 6, shotPath("upgrade_during_en"));
  w.Context->Link.commApi = &photo;
  page.But_Update->click();
  w.Context->Link.commApi = line;

  EXPECT_EQ(rig.boot->image(), std::vector<uint8_t>(file.begin(), file.end()));
  EXPECT_EQ(rig.lastLog(), "Upgrade successful!");
  EXPECT_TRUE(rig.log().contains("Send data successfully!"));
  EXPECT_EQ(page.Label_PktByteCnt->text(), "Number of bytes per packet: 1024");
  EXPECT_EQ(page.Label_TotalPkt->text(), "Total packet number: 5");
  EXPECT_EQ(page.Label_CurrentPkt->text(), "Current package number: 5");
  EXPECT_EQ(page.PrcBar_Update->value(), 100);
  EXPECT_TRUE(page.Label_TimeConsume->text().startsWith("Time consuming: "));
  // During the run: packets 1 and 2 acknowledged when the 6th frame goes out (a step is drawn once
  // the frame after it is out), controls locked.
  EXPECT_EQ(photo.progressSeen, 40);
  EXPECT_FALSE(photo.butUpdateEnabled);
  EXPECT_TRUE(page.But_Update->isEnabled());
  // The rates: the first handshake at 9600, the boot loader's frames at 115200, then 9600 again.
  const std::vector<uint32_t> bauds = rig.boot->frameBauds();
  ASSERT_EQ(bauds.size(), 7u);
  EXPECT_EQ(bauds.front(), 9600u);
  EXPECT_EQ(bauds.back(), 115200u);
  EXPECT_EQ(rig.boot->handshakeSizes(), (std::vector<uint32_t>{5014, 5014}));
  EXPECT_TRUE(w.Context->Link.portConnected);
  EXPECT_EQ(rig.lineBaud(), 9600u);
  EXPECT_EQ(w.Page_Config->But_Connect->text(), "Disconnect");

  const QString frames = w.REdit_CommFrame->toPlainText();
  EXPECT_TRUE(frames.contains("]-TX: 5A 56 0A 01 A1 06 00 96 13 00 00 00 00 "))
      << frames.left(300).toStdString();
  EXPECT_TRUE(frames.contains("]-RX: 5A 56 0A 01 A2 03 00 05 00 00 "));
  if (!shotPath("x").isEmpty())
    w.grab().save(shotPath("upgrade_after_en"));
}

// The labels, the bar, the elapsed time and the log are drawn at their rate, on a clock that moves
// 20 ms with every frame written. With nothing due, the page keeps what the start drew while the
// packets go out; at the end, and after a failure, it looks exactly as when every step is drawn.
TEST(UpgradeRun, DrawnAtItsRateAndTheSameAtTheEndAndAfterAFailure) {
  uint32_t tick = 1000;
  SetTickClock([&] { return tick; });
  struct ClockLine : ForwardingCommApi {
    ClockLine(ICommApi &real, uint32_t &tick, UpgradePage &page)
        : ForwardingCommApi(real), tick_(tick), page_(page) {}
    int32_t CommOutputByte(const uint8_t *bytes, int32_t count) override {
      tick_ += 20;
      if (++writes == 6) { // the 4th packet; the 2nd was drawn when the 3rd went out
        midProgress = page_.PrcBar_Update->value();
        midPkt = page_.Label_CurrentPkt->text();
        midTime = page_.Label_TimeConsume->text();
      }
      return ForwardingCommApi::CommOutputByte(bytes, count);
    }
    uint32_t &tick_;
    UpgradePage &page_;
    int writes = 0, midProgress = -1;
    QString midPkt, midTime;
  };
  struct Outcome {
    int midProgress;
    QString midPkt, midTime;
    QStringList log;
    QImage page;
  };
  auto run = [&](int intervalMs, int failingPacket) {
    UpgradeRig rig;
    EXPECT_TRUE(rig.connected);
    TForm_Main &w = *rig.w;
    w.resize(1100, 760);
    w.show();
    w.PageCtrl_Config->setCurrentWidget(w.TabSheet_ProgramUpgrade);
    rig.writeBinc("fw.binc", 5000); // 5 packets of 1024
    rig.load("fw.binc");
    if (failingPacket)
      rig.boot->setPacketStatus(failingPacket, 4);
    rig.page().Upgrade.displayPace.intervalMs = intervalMs;
    ClockLine line(*w.Context->Link.commApi, tick, rig.page());
    w.Context->Link.commApi = &line;
    rig.page().But_Update->click();
    w.Context->Link.commApi = rig.lockstep.get();
    rig.page().Edit_File->setText("fw.binc"); // each rig has a folder of its own
    return Outcome{line.midProgress, line.midPkt, line.midTime, rig.log(), rig.page().grab().toImage()};
  };
  for (const int failingPacket : {0, 4}) {
    const Outcome paced = run(3600 * 1000, failingPacket);
    const Outcome everyStep = run(0, failingPacket);
    EXPECT_EQ(paced.midProgress, 0) << failingPacket;
    EXPECT_EQ(paced.midPkt, "Current package number:0") << failingPacket; // as the load left it
    EXPECT_EQ(paced.midTime, "Time consuming: 0.000 s") << failingPacket;
    EXPECT_EQ(everyStep.midProgress, 40) << failingPacket;
    EXPECT_EQ(everyStep.midPkt, "Current package number: 2") << failingPacket;
    EXPECT_EQ(paced.log, everyStep.log) << failingPacket;
    EXPECT_EQ(paced.log.last(), failingPacket ? "Upgrade failed!" : "Upgrade successful!");
    EXPECT_TRUE(paced.page == everyStep.page) << failingPacket;
  }
  SetTickClock({});
}

// The boot loader falls silent after packet 21 (or 22) of 40, 256 bytes each: while the run waits
// for the reply to the next packet, the page shows the last acknowledged packet and its percentage,
// at most 50 ms after its reply. On this clock the change after packet 21 is drawn as packet 22
// goes out, the one after packet 22 by breaking the wait for packet 23's reply.
TEST(UpgradeRun, DuringAWaitThePageShowsTheLastAcknowledgedPacket) {
  const struct {
    int lastAcked;
    const char *pkt;
    int bar;
  } cases[] = {{21, "Current package number: 21", 52}, {22, "Current package number: 22", 55}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.lastAcked);
    uint32_t tick = 5000;
    TickClockScope clock(tick);
    SimBoot::Settings settings;
    settings.packetSize = 256;
    UpgradeRig rig(settings);
    ASSERT_TRUE(rig.connected);
    TForm_Main &w = *rig.w;
    UpgradePage &page = rig.page();
    w.resize(1100, 760);
    w.show();
    w.PageCtrl_Config->setCurrentWidget(w.TabSheet_ProgramUpgrade);
    rig.writeBinc("fw.binc", 40 * 256 - 14);
    rig.load("fw.binc");

    const int silent = c.lastAcked + 1;
    LineTimeClock line(*w.Context->Link.commApi, rig, tick);
    int lastPacket = 0, sendsSilent = 0;
    uint32_t acked = 0;
    struct Seen {
      uint32_t tick;
      QString pkt;
      int bar;
    };
    std::vector<Seen> during; // at every receive call while the silent packet waits for its first reply
    QString shot;
    line.onWrite = [&](const uint8_t *bytes, int32_t count) {
      lastPacket = count > 8 && bytes[4] == 0xA2 ? bytes[7] | bytes[8] << 8 : 0;
      if (lastPacket == silent && ++sendsSilent == 1)
        rig.boot->setFault(SimBoot::Fault::Silence);
    };
    line.onRead = [&] {
      if (lastPacket != silent || sendsSilent != 1)
        return;
      during.push_back({tick, page.Label_CurrentPkt->text(), page.PrcBar_Update->value()});
      if (shot.isEmpty() && during.back().pkt == c.pkt) {
        shot = shotPath(c.lastAcked == 21 ? "upgrade_silent_wait_en" : "upgrade_silent_wait_break_en");
        if (!shot.isEmpty())
          w.grab().save(shot);
      }
    };
    line.afterRead = [&](int32_t got) {
      if (lastPacket == c.lastAcked && got > 0)
        acked = tick;
    };
    w.Context->Link.commApi = &line;
    page.But_Update->click();
    w.Context->Link.commApi = rig.lockstep.get();

    EXPECT_EQ(rig.lastLog(), "Upgrade failed!");
    EXPECT_EQ(sendsSilent, 9);
    ASSERT_FALSE(during.empty());
    const auto shown =
        std::find_if(during.begin(), during.end(), [&](const Seen &s) { return s.pkt == c.pkt; });
    ASSERT_NE(shown, during.end()) << during.back().pkt.toStdString();
    EXPECT_LE(shown->tick - acked, 50u);
    EXPECT_EQ(shown->bar, c.bar);
    EXPECT_EQ(during.back().pkt.toStdString(), c.pkt);
    EXPECT_EQ(during.back().bar, c.bar);
    // After the failure the page keeps what was acknowledged.
    EXPECT_EQ(page.Label_CurrentPkt->text().toStdString(), c.pkt);
    EXPECT_EQ(page.PrcBar_Update->value(), c.bar);
  }
}

// The application does not answer at its rate, so the boot loader never starts: the elapsed time
// is drawn with every try of the boot-loader handshake and shown while the try waits.
TEST(UpgradeRun, WhileNothingAnswersTheElapsedTimeAdvancesWithEveryTry) {
  uint32_t tick = 5000;
  TickClockScope clock(tick);
  SimBoot::Settings settings;
  settings.appBaud = 19200; // the application hears nothing at 9600
  UpgradeRig rig(settings);
  ASSERT_TRUE(rig.connected);
  TForm_Main &w = *rig.w;
  UpgradePage &page = rig.page();
  rig.writeBinc("fw.binc", 3000);
  rig.load("fw.binc");

  LineTimeClock line(*w.Context->Link.commApi, rig, tick);
  std::vector<uint32_t> tries;     // tick of each boot-loader handshake written
  std::vector<QString> shownInTry; // the elapsed time shown as each try's wait begins
  line.onWrite = [&](const uint8_t *, int32_t) {
    if (rig.lineBaud() == 115200)
      tries.push_back(tick);
  };
  line.onRead = [&] {
    if (shownInTry.size() < tries.size())
      shownInTry.push_back(page.Label_TimeConsume->text());
  };
  w.Context->Link.commApi = &line;
  const uint32_t start = tick;
  page.But_Update->click();
  w.Context->Link.commApi = rig.lockstep.get();

  EXPECT_EQ(rig.lastLog(), "Upgrade failed!");
  ASSERT_EQ(tries.size(), 10u);
  ASSERT_EQ(shownInTry.size(), 10u);
  for (size_t k = 0; k < tries.size(); ++k) {
    const uint32_t elapsed = tries[k] - start;
    EXPECT_EQ(shownInTry[k].toStdString(),
              QString::asprintf("Time consuming: %u.%03u s", elapsed / 1000, elapsed % 1000).toStdString())
        << "try " << k + 1;
  }
  EXPECT_GT(tries.front() - start, 150u) << "after the application's wait";
}

TEST(UpgradeRun, FramesWithoutTheAddressByteBothWays) {
  SimBoot::Settings s;
  s.withAdr = false;
  s.packetSize = 0; // keeps the 128-byte packets of the load
  UpgradeRig rig(s);
  ASSERT_TRUE(rig.connected);
  const QByteArray file = rig.writeBinc("fw.binc", 300);
  rig.load("fw.binc");
  rig.page().ChBox_DevAdr->setChecked(false);
  rig.page().But_Update->click();
  EXPECT_EQ(rig.lastLog(), "Upgrade successful!");
  EXPECT_EQ(rig.boot->image(), std::vector<uint8_t>(file.begin(), file.end()));
  EXPECT_EQ(rig.boot->packets(), 3);
  EXPECT_EQ(rig.page().Label_PktByteCnt->text(), "Number of bytes per packet: 128");
}

// Every refusal and fault ends with its message, "Upgrade failed!", and the port at 9600.
TEST(UpgradeRun, RefusalsAndFaultsEndFailedAtTheApplicationRate) {
  struct Case {
    const char *name;
    std::function<void(SimBoot::Settings &)> settings;
    std::function<void(SimBoot &)> fault;
    bool productWithAdr;
    const char *message; // the line before "Upgrade failed!" (empty: none of its own)
    int packets;         // packet frames the boot loader saw (-1: not checked)
    int handshakes;      // handshakes the boot loader saw (-1: not checked)
  };
  auto none = [](SimBoot::Settings &) {};
  auto noFault = [](SimBoot &) {};
  const Case cases[] = {
      {"not upgradeable", [](SimBoot::Settings &s) { s.notUpgradeable = 1; }, noFault, true,
       "Not upgradeable!", 0, 1},
      {"wrong mode", [](SimBoot::Settings &s) { s.mode = 1; }, noFault, true,
       "The system is not running in bootloader!", 0, 1},
      {"status 2", none, [](SimBoot &b) { b.setPacketStatus(2, 2); }, true,
       "Inconsistent project subdivision number!", 2, 1},
      {"status 3", none, [](SimBoot &b) { b.setPacketStatus(2, 3); }, true,
       "Inconsistent Hardware version number!", 2, 1},
      {"status 4", none, [](SimBoot &b) { b.setPacketStatus(1, 4); }, true, "File header check error!", 1, 1},
      {"status 5", none, [](SimBoot &b) { b.setPacketStatus(3, 5); }, true,
       "Upgrade file verification error!", 3, 1},
      // Handshake answered at once: the ninth failed packet exchange ends the run.
      {"status 6 always", none, [](SimBoot &b) { b.setAllPacketsStatus(6); }, true, "", 9, 1},
      // Answered at the third try: seven failed packet exchanges are left.
      {"late handshake, status 6", none,
       [](SimBoot &b) {
         b.setHandshakeSilentTries(2);
         b.setAllPacketsStatus(6);
       },
       true, "", 7, 3},
      {"silence", none, [](SimBoot &b) { b.setFault(SimBoot::Fault::Silence); }, true, "", 0, 10},
      {"short replies", none, [](SimBoot &b) { b.setFault(SimBoot::Fault::Short); }, true, "", 0, 10},
      {"oversized replies", none, [](SimBoot &b) { b.setFault(SimBoot::Fault::Oversized); }, true, "", 0, 10},
      {"bad CRC", none, [](SimBoot &b) { b.setFault(SimBoot::Fault::BadCrc); }, true, "", 0, 10},
      {"reply from another address", none, [](SimBoot &b) { b.setFault(SimBoot::Fault::OtherAddress); }, true,
       "", 0, 10},
      {"packet reply of 4 data bytes", none,
       [](SimBoot &b) { b.setFault(SimBoot::Fault::LongPacketReply, -1); }, true, "", -1, -1},
      {"boot loader at another address", [](SimBoot::Settings &s) { s.devAdr = 2; }, noFault, true, "", 0, 0},
      {"boot loader without the address byte", [](SimBoot::Settings &s) { s.withAdr = false; }, noFault, true,
       "", 0, 0},
      {"packet size 1490", [](SimBoot::Settings &s) { s.packetSize = 1490; }, noFault, true, "", 0, 10},
      {"second word 0", [](SimBoot::Settings &s) { s.secondWord = 0; }, noFault, true, "", 0, 10},
      {"second word 1025", [](SimBoot::Settings &s) { s.secondWord = 1025; }, noFault, true, "", 0, 10},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SimBoot::Settings s;
    c.settings(s);
    UpgradeRig rig(s);
    ASSERT_TRUE(rig.connected);
    rig.writeBinc("fw.binc", 3000);
    rig.load("fw.binc");
    c.fault(*rig.boot);
    rig.w->Page_Config->CBox_ShowCommFrame->click();
    rig.page().But_Update->click();
    const QStringList log = rig.log();
    ASSERT_GE(log.size(), 2);
    EXPECT_EQ(log.last(), "Upgrade failed!");
    QStringList own = log;
    own.removeAll("Program data verification is correct!");
    own.removeAll("Send data successfully!");
    own.removeLast();
    EXPECT_EQ(own, *c.message ? QStringList{c.message} : QStringList());
    if (c.packets >= 0) {
      EXPECT_EQ(rig.boot->packets(), c.packets);
    }
    if (c.handshakes >= 0) {
      EXPECT_EQ(rig.boot->handshakes(), c.handshakes);
    }
    EXPECT_TRUE(rig.w->Context->Link.portConnected);
    EXPECT_EQ(rig.lineBaud(), 9600u);
    EXPECT_TRUE(rig.page().But_Update->isEnabled());
    // A reply over 1500 bytes never reaches the frame log.
    for (const QString &line : rig.w->REdit_CommFrame->toPlainText().split('\n'))
      EXPECT_LE(line.size(), 40 + 3 * 1500);
  }
}

TEST(UpgradeRun, AfterAFailureTheProgressKeepsTheAcknowledgedCount) {
  UpgradeRig rig;
  ASSERT_TRUE(rig.connected);
  rig.writeBinc("fw.binc", 3 * 1024 + 500); // 4 packets of 1024 (the last 526)
  rig.load("fw.binc");
  rig.boot->setPacketStatus(3, 5);
  rig.page().But_Update->click();
  EXPECT_EQ(rig.lastLog(), "Upgrade failed!");
  EXPECT_EQ(rig.page().PrcBar_Update->value(), 50);
  EXPECT_EQ(rig.page().Label_CurrentPkt->text(), "Current package number: 2");
}

TEST(UpgradeRun, WithoutAFileTheRunRefusesAndStillReopensAtTheApplicationRate) {
  UpgradeRig rig;
  ASSERT_TRUE(rig.connected);
  rig.w->Context->Link.serialSettings.appBaudRate =
      19200; // the closing reopen uses the settings as they stand
  rig.page().But_Update->click();
  EXPECT_EQ(rig.log(), (QStringList{"Please load the correct upgrade file!", "Upgrade failed!"}));
  EXPECT_EQ(rig.boot->frameBauds().size(), 0u);
  EXPECT_TRUE(rig.w->Context->Link.portConnected);
  EXPECT_EQ(rig.lineBaud(), 19200u);
}

TEST(UpgradeRun, BeforeAnyPortWasChosenBothRunsAskForIt) {
  UpgradeRig rig(SimBoot::Settings(), false);
  rig.writeBinc("fw.binc", 100);
  rig.load("fw.binc");
  ASSERT_FALSE(rig.w->Context->Link.portChosen);
  rig.page().But_Update->click();
  rig.page().But_GetBootPar->click();
  EXPECT_EQ(rig.log().mid(1), (QStringList{"Please open the port!", "Upgrade failed!",
                                           "Please open the port!", "Get boot information failed!"}));
}

TEST(UpgradeRun, BootInformationFillsItsLabels) {
  SimBoot::Settings s;
  s.bootVersion = 0xA1B2C3D4;
  s.hardwareVersion = 0x0102;
  s.projNum = "PRJ-0007";
  UpgradeRig rig(s);
  ASSERT_TRUE(rig.connected);
  rig.page().But_GetBootPar->click();
  EXPECT_EQ(rig.log(), (QStringList{"Send data successfully!", "Get boot information successfully!"}));
  EXPECT_EQ(rig.page().Label_GetBootVer->text(), "Boot version number: A1B2C3D4");
  EXPECT_EQ(rig.page().Label_GetHwVer->text(), "Hardware version number: 0102");
  EXPECT_EQ(rig.page().Label_GetProjNum->text(), "Project subdivision number: PRJ-0007");
  EXPECT_EQ(rig.boot->handshakeSizes(), std::vector<uint32_t>{0}) << "no file loaded: size 0";
  EXPECT_EQ(rig.lineBaud(), 9600u);

  // Silent boot loader: ten tries, the labels keep their texts.
  rig.boot->setFault(SimBoot::Fault::Silence);
  rig.w->Context->LanguageFlg = true;
  rig.page().But_GetBootPar->click();
  EXPECT_EQ(rig.lastLog(), QString::fromUtf8("获取Boot信息失败!"));
  EXPECT_EQ(rig.boot->bootInfos(), 11);
  EXPECT_EQ(rig.page().Label_GetBootVer->text(), "Boot version number: A1B2C3D4");
  EXPECT_EQ(rig.lineBaud(), 9600u);
}

TEST(UpgradeRun, WithoutTheCommLibraryNothingIsCalledAndTheLogSaysSo) {
  WindowEnv env;
  TFormMainEnv e = env.env();
  e.commLibraryName = QStringLiteral("libNoSuchComm.so");
  TForm_Main w(e);
  UpgradePage &page = *w.Page_Upgrade;
  ASSERT_FALSE(w.Context->Link.commApiOk);
  page.But_Update->click();
  page.But_GetBootPar->click();
  const QStringList log = page.REdit_ProUpgrade->toPlainText().split('\n');
  EXPECT_EQ(log,
            (QStringList{"\"Comm.dll\" doesn't exist or has problems!", "Upgrade failed!",
                         "\"Comm.dll\" doesn't exist or has problems!", "Get boot information failed!"}));
}

// One click on "Upgrade start", and while the upgrade holds the window a click on the greyed
// button, on "Get Boot information" and on another tab: the queued clicks are thrown away when
// the run ends, so the firmware is sent once and nothing else runs.
TEST(UpgradeRun, InputQueuedDuringARunIsDiscardedNotReplayed) {
  UpgradeRig rig;
  ASSERT_TRUE(rig.connected);
  TForm_Main &w = *rig.w;
  UpgradePage &page = rig.page();
  w.resize(1100, 760);
  w.show();
  w.PageCtrl_Config->setCurrentWidget(w.TabSheet_ProgramUpgrade);
  rig.writeBinc("fw.binc", 5000);
  rig.load("fw.binc");
  ASSERT_EQ(rig.lastLog(), "Program data verification is correct!");
  QTabBar *tabs = w.PageCtrl_Config->tabBar();
  const int otherTab = w.PageCtrl_Config->indexOf(w.TabSheet_ProgramUpgrade) == 0 ? 1 : 0;
  bool disabledAtClick = false;
  InputDuringRunLine line(*w.Context->Link.commApi, [&] {
    disabledAtClick = !page.But_Update->isEnabled();
    queueClick(page.But_Update);
    queueClick(page.But_GetBootPar);
    queueClick(tabs, tabs->tabRect(otherTab).center());
  });
  w.Context->Link.commApi = &line;

  queueClick(page.But_Update);
  EXPECT_TRUE(QTest::qWaitFor([&] { return rig.lastLog() == "Upgrade successful!"; }, 30000));
  QCoreApplication::processEvents(); // whatever is still queued now would run here
  QCoreApplication::processEvents();
  w.Context->Link.commApi = rig.lockstep.get();

  EXPECT_TRUE(disabledAtClick);
  EXPECT_EQ(rig.boot->handshakes(), 1) << "one upgrade";
  EXPECT_EQ(rig.boot->packets(), 5);
  EXPECT_EQ(rig.boot->bootInfos(), 0);
  EXPECT_EQ(w.PageCtrl_Config->currentWidget(), w.TabSheet_ProgramUpgrade);
  EXPECT_EQ(rig.log().count("Upgrade successful!"), 1);
  // Input after the run is taken as ever.
  queueClick(page.But_GetBootPar);
  EXPECT_TRUE(QTest::qWaitFor([&] { return rig.boot->bootInfos() > 0; }, 30000));
}
