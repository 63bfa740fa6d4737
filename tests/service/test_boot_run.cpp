// The boot frame and the boot-loader run's step machine over a scripted line: frame bytes, the
// receiver's checks, the frame log, packets cut from the file, the progress, and the try budget.
#include "BootRunDriver.h"
#include "FakeServiceHost.h"
#include "ScriptedComm.h"
#include "SimBoot.h"
#include "UpgradeFrame.h"

#include <gtest/gtest.h>

namespace {
struct RecordingView : BootRunView {
  std::vector<int> progress;
  int plans = 0, bootInfos = 0, times = 0, draws = 0;
  void TimeConsumeDisp(uint32_t) override { ++times; }
  void PlanDisp(const UpgradePlan &) override { ++plans; }
  void ProgressDisp(const UpgradePlan &plan) override { progress.push_back(UpgradeProgressPercent(plan)); }
  void BootInfoDisp(const BootInfoData &) override { ++bootInfos; }
  void Draw() override { ++draws; }
};

std::vector<uint8_t> handshakeReply(uint16_t packetSize, uint16_t secondWord = 1, uint8_t mode = 2) {
  return SimBoot::frame(10, 1, 0xA1,
                        {0, uint8_t(packetSize), uint8_t(packetSize >> 8), uint8_t(secondWord),
                         uint8_t(secondWord >> 8), mode});
}

std::vector<uint8_t> packetReply(uint16_t number, uint8_t status) {
  return SimBoot::frame(10, 1, 0xA2, {uint8_t(number), uint8_t(number >> 8), status});
}

struct Rig {
  ScriptedComm comm;
  FakeServiceHost host{&comm};
  RecordingView view;
  UpgradeLine line;
  UpgradePlan plan;
  QByteArray file;
  std::vector<QString> frameLog;
  DisplayPace pace{0, 0}; // every step drawn
  Rig() {
    host.link.portChosen = true;
    line.link = &host.link;
    line.devType = 10;
    line.devAdr = 1;
    line.frameLog = [this](const QString &text, MsgKind) { frameLog.push_back(text); };
  }
  void loadFile(int size) {
    file = QByteArray(size, 'x');
    plan.fileSizeBytes = static_cast<uint32_t>(size);
    UpgradePktSet(plan, 128);
  }
  bool runUpgrade(BootRunKind kind = BootRunKind::Upgrade) {
    BootRunSettings s;
    s.kind = kind;
    s.portSet = host.link.portChosen;
    BootRun run(s, plan, file);
    const bool ok = BootRunExecute(host, view, line, run, s, plan, pace);
    retries = run.retryCnt();
    return ok;
  }
  int retries = 0;
};
} // namespace

TEST(UpgradeFrame, BytesWorkedOutByHand) {
  ScriptedComm comm;
  FakeServiceHost host(&comm);
  UpgradeLine line;
  line.link = &host.link;
  line.devType = 0x0A;
  line.devAdr = 0x01;
  // "ZV" 0A 01 A3 00 00: CRC-16/XMODEM 0x307A, sent low byte first.
  EXPECT_EQ(UpgradeFrameBuild(line, 0xA3, nullptr, 0),
            (std::vector<uint8_t>{0x5A, 0x56, 0x0A, 0x01, 0xA3, 0x00, 0x00, 0x7A, 0x30}));
  line.withAdr = false;
  EXPECT_EQ(UpgradeFrameBuild(line, 0xA3, nullptr, 0), SimBoot::frame(0x0A, std::nullopt, 0xA3, {}));
}

TEST(UpgradeFrame, ReceiverChecks) {
  ScriptedComm comm;
  FakeServiceHost host(&comm);
  UpgradeLine line;
  line.link = &host.link;
  line.devType = 10;
  line.devAdr = 1;
  const std::vector<uint8_t> good = SimBoot::frame(10, 1, 0xA2, {1, 0, 0});
  std::vector<uint8_t> badCrc = good;
  badCrc.back() ^= 1;
  struct Case {
    const char *name;
    std::vector<uint8_t> reply;
    int count;
  } cases[] = {
      {"good", good, 12},
      {"no reply", {}, 0},
      {"bad CRC", badCrc, 0},
      {"other type", SimBoot::frame(11, 1, 0xA2, {1, 0, 0}), 0},
      {"other address", SimBoot::frame(10, 2, 0xA2, {1, 0, 0}), 0},
      {"other command", SimBoot::frame(10, 1, 0xA1, {1, 0, 0}), 0},
      {"shorter than the fixed part", SimBoot::frame(10, std::nullopt, 0xA2, {}), 0},
      {"over 1500 bytes", SimBoot::frame(10, 1, 0xA2, std::vector<uint8_t>(1492, 0)), 0},
      {"1500 bytes", SimBoot::frame(10, 1, 0xA2, std::vector<uint8_t>(1491, 0)), 1500},
  };
  for (const Case &c : cases) {
    comm.replies.push_back(c.reply);
    uint8_t reply[kUpgradeFrameMax];
    int pos = -1;
    EXPECT_EQ(UpgradeReplyRead(line, 0xA2, reply, pos), c.count) << c.name;
    if (c.count) {
      EXPECT_EQ(pos, 5) << c.name;
    }
    EXPECT_EQ(comm.lastWait, 2000);
  }
}

TEST(UpgradeFrame, AReplyEndsWhenItsFrameIsWholeNotAtTheQuietGap) {
  // The first byte, the fixed part through the length field, then exactly the rest; bytes that
  // form no frame end at the quiet gap.
  using Reads = std::vector<std::pair<int32_t, int32_t>>; // count asked (0: to the quiet gap), got
  const struct {
    const char *name;
    bool withAdr;
    std::vector<uint8_t> reply;
    int count;
    Reads reads;
  } cases[] = {
      {"with the address", true, SimBoot::frame(10, 1, 0xA2, {1, 0, 0}), 12, {{1, 1}, {6, 6}, {5, 5}}},
      {"without it", false, SimBoot::frame(10, std::nullopt, 0xA2, {1, 0, 0}), 11, {{1, 1}, {5, 5}, {5, 5}}},
      {"no magic", true, {0x11, 0x22, 0x33}, 0, {{1, 1}, {0, 2}}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedComm comm;
    FakeServiceHost host(&comm);
    UpgradeLine line;
    line.link = &host.link;
    line.devType = 10;
    line.devAdr = 1;
    line.withAdr = c.withAdr;
    comm.replies.push_back(c.reply);
    uint8_t reply[kUpgradeFrameMax];
    int pos = -1;
    EXPECT_EQ(UpgradeReplyRead(line, 0xA2, reply, pos), c.count);
    Reads reads;
    for (const auto &r : comm.reads) {
      reads.emplace_back(r.count, r.got);
      EXPECT_EQ(r.waitMs, r.count ? 2000 : host.link.serialSettings.byteGapMs);
    }
    EXPECT_EQ(reads, c.reads);
  }
}

TEST(UpgradeFrame, FrameLogOnlyWhileShownAndNeverForOversizedReplies) {
  ScriptedComm comm;
  FakeServiceHost host(&comm);
  std::vector<std::pair<QString, MsgKind>> log;
  UpgradeLine line;
  line.link = &host.link;
  line.devType = 10;
  line.devAdr = 1;
  line.frameLog = [&](const QString &text, MsgKind kind) { log.emplace_back(text, kind); };
  const uint8_t data[] = {0xAB};
  EXPECT_TRUE(UpgradeFrameSend(line, 0xA1, data, 1));
  EXPECT_TRUE(log.empty());
  host.link.frameLogOn = true;
  EXPECT_TRUE(UpgradeFrameSend(line, 0xA1, data, 1));
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].first, "TX: 5A 56 0A 01 A1 01 00 AB " +
                              QString::asprintf("%02X %02X", comm.writes[1][8], comm.writes[1][9]));
  EXPECT_EQ(log[0].second, MsgKind::Blue);
  uint8_t reply[kUpgradeFrameMax];
  int pos = 0;
  comm.replies.push_back(std::vector<uint8_t>(1501, 0x5A));
  comm.replies.push_back({0x5A, 0x56});
  EXPECT_EQ(UpgradeReplyRead(line, 0xA1, reply, pos), 0);
  EXPECT_EQ(log.size(), 1u);
  EXPECT_EQ(UpgradeReplyRead(line, 0xA1, reply, pos), 0);
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[1].first, "RX: 5A 56");
  EXPECT_EQ(log[1].second, MsgKind::Green);
  comm.shortBy = 1;
  EXPECT_FALSE(UpgradeFrameSend(line, 0xA1, data, 1));
}

TEST(BootRun, PacketsAreCutFromTheFileAndTheProgressFollows) {
  Rig rig;
  rig.loadFile(1000);
  for (int i = 0; i < 1000; ++i)
    rig.file[i] = static_cast<char>(i * 7);
  rig.comm.replies = {handshakeReply(1), handshakeReply(256), packetReply(1, 0),
                      packetReply(2, 1), packetReply(3, 0),   packetReply(4, 0)};
  EXPECT_TRUE(rig.runUpgrade());
  ASSERT_EQ(rig.comm.writes.size(), 6u);
  std::vector<size_t> sizes;
  QByteArray sent;
  for (size_t i = 2; i < 6; ++i) {
    const std::vector<uint8_t> &f = rig.comm.writes[i];
    EXPECT_EQ(f[7] | f[8] << 8, int(i - 1)) << "packet number";
    sizes.push_back(f.size() - 9 - 2);
    sent.append(reinterpret_cast<const char *>(f.data()) + 9, static_cast<int>(f.size() - 11));
  }
  EXPECT_EQ(sizes, (std::vector<size_t>{256, 256, 256, 232}));
  EXPECT_EQ(sent, rig.file);
  EXPECT_EQ(rig.view.progress, (std::vector<int>{25, 50, 75, 100}));
  EXPECT_EQ(rig.host.reopens, (std::vector<uint32_t>{9600, 115200, 9600}));
  EXPECT_EQ(rig.host.texts(), (QStringList{"Send data successfully!", "Upgrade successful!"}));
  EXPECT_EQ(rig.host.gates, 1);
}

TEST(BootRun, UnusableHandshakeRepliesCostATry) {
  Rig rig;
  rig.loadFile(300);
  rig.comm.replies = {{},
                      handshakeReply(128, 0),
                      handshakeReply(128, 1025),
                      handshakeReply(1490),
                      SimBoot::frame(10, 1, 0xA1, {0, 0, 1, 1, 0}), // five data bytes
                      handshakeReply(0),                            // packet size 0: 128 stays
                      packetReply(1, 0),
                      packetReply(2, 7), // unknown status: sent again
                      packetReply(2, 0),
                      packetReply(5, 0), // wrong number: sent again
                      packetReply(3, 0)};
  EXPECT_TRUE(rig.runUpgrade());
  EXPECT_EQ(rig.retries, 5 + 2);
  EXPECT_EQ(rig.plan.pktSize, 128);
  EXPECT_EQ(rig.plan.pktCnt, 3);
  EXPECT_EQ(rig.view.plans, 0);
}

TEST(BootRun, TheHandshakeAtTheFirstTryLeavesNineFailedPackets) {
  Rig rig;
  rig.loadFile(300);
  rig.comm.replies = {{}, handshakeReply(128)};
  for (int i = 0; i < 20; ++i)
    rig.comm.replies.push_back(packetReply(1, 6));
  EXPECT_FALSE(rig.runUpgrade());
  EXPECT_EQ(rig.comm.writes.size(), 2u + 9u);
  EXPECT_EQ(rig.host.texts().last(), "Upgrade failed!");
  EXPECT_EQ(rig.host.reopens.back(), 9600u);
}

TEST(BootRun, SendFailureAndRefusalsEndTheRun) {
  {
    Rig rig;
    rig.loadFile(300);
    rig.comm.shortBy = 1;
    EXPECT_FALSE(rig.runUpgrade());
    EXPECT_EQ(rig.host.texts(), (QStringList{"Failed to send data!", "Upgrade failed!"}));
    EXPECT_EQ(rig.host.reopens, (std::vector<uint32_t>{9600, 9600}));
  }
  {
    Rig rig;
    rig.loadFile(300);
    rig.host.reopenResult = false;
    EXPECT_FALSE(rig.runUpgrade(BootRunKind::BootInfo));
    EXPECT_EQ(rig.host.texts(), (QStringList{"Port open failed!", "Get boot information failed!"}));
  }
  {
    // A boot loader's packet size that would need more than 65535 packets: nothing is sent.
    Rig rig;
    rig.loadFile(70000);
    rig.comm.replies = {{}, handshakeReply(1)};
    EXPECT_FALSE(rig.runUpgrade());
    EXPECT_EQ(rig.comm.writes.size(), 2u);
    EXPECT_EQ(rig.host.texts(),
              (QStringList{"The upgrade file needs more than 65535 packets and cannot be sent!",
                           "Upgrade failed!"}));
  }
}

// The view is drawn at the start, with every message and at the end; between them at most once
// per interval of the host's clock, which here moves 20 ms with every frame written (a step is
// drawn once the next frame is out).
TEST(BootRun, DrawnAtItsRateAndWholeAtStartMessagesAndEnd) {
  struct TickingComm : ScriptedComm {
    uint32_t *tick = nullptr;
    int32_t CommOutputByte(const uint8_t *bytes, int32_t count) override {
      *tick += 20;
      return ScriptedComm::CommOutputByte(bytes, count);
    }
  };
  const struct {
    const char *name;
    int intervalMs;
    bool firstAnswered; // the first handshake's reply logs a message
    uint8_t thirdStatus;
    std::vector<int> progress; // as drawn
  } cases[] = {
      {"every step", 0, false, 0, {12, 25, 37, 50, 62, 75, 87, 100}},
      {"nothing due mid-run", 3600 * 1000, false, 0, {100}},
      {"nothing due, message at the first handshake", 3600 * 1000, true, 0, {100}},
      {"failure: what was acknowledged", 3600 * 1000, false, 5, {25}},
      {"at 50 ms: every third packet", 50, false, 0, {37, 75, 100}},
  };
  for (const auto &c : cases) {
    Rig rig;
    TickingComm comm;
    comm.tick = &rig.host.tick;
    rig.host.link.commApi = &comm;
    rig.pace = DisplayPace{c.intervalMs, 0};
    std::vector<uint32_t> drawTicks;
    struct TickView : RecordingView {
      std::vector<uint32_t> *ticks;
      const uint32_t *tick;
      void Draw() override {
        RecordingView::Draw();
        ticks->push_back(*tick);
      }
    } view;
    view.ticks = &drawTicks;
    view.tick = &rig.host.tick;
    rig.loadFile(1000); // 8 packets of 128
    comm.replies = {c.firstAnswered ? handshakeReply(128) : std::vector<uint8_t>{}, handshakeReply(128)};
    for (uint16_t n = 1; n <= 8; ++n)
      comm.replies.push_back(packetReply(n, n == 3 ? c.thirdStatus : 0));
    BootRunSettings s;
    s.portSet = true;
    BootRun run(s, rig.plan, rig.file);
    const bool ok = BootRunExecute(rig.host, view, rig.line, run, s, rig.plan, rig.pace);
    EXPECT_EQ(ok, c.thirdStatus == 0) << c.name;
    EXPECT_EQ(view.progress, c.progress) << c.name;
    EXPECT_EQ(view.plans, 1) << c.name; // the boot loader's packet size, drawn once
    // Whatever was skipped, the last drawing shows the end: its elapsed time after the reopen.
    ASSERT_GE(drawTicks.size(), 2u) << c.name;
    EXPECT_EQ(drawTicks.front(), 0u) << c.name;
    EXPECT_EQ(drawTicks.back(), rig.host.tick) << c.name;
    if (c.intervalMs > 60 * 1000) {
      // The start, the message of the first handshake, the end, the time after the reopen.
      EXPECT_EQ(view.draws, c.firstAnswered ? 4 : 3) << c.name;
    } else if (c.intervalMs == 50) {
      for (size_t i = 1; i + 2 < drawTicks.size(); ++i)
        EXPECT_GE(drawTicks[i] - drawTicks[i - 1], 50u) << c.name << " drawing " << i;
    }
    EXPECT_EQ(rig.host.texts().last(), ok ? "Upgrade successful!" : "Upgrade failed!") << c.name;
  }
}
