// The boot frame and the boot-loader run's step machine over a scripted line: frame bytes, the
// receiver's checks, the frame log, packets cut from the file, the progress, and the try budget.
#include "BootRunDriver.h"
#include "FakeServiceHost.h"
#include "ScriptedComm.h"
#include "SimBoot.h"
#include "Tick.h"
#include "UpgradeFrame.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <tuple>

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

// The tick count on a clock of the test's for the scope's life.
struct TickClockScope {
  explicit TickClockScope(std::function<uint32_t()> clock) { SetTickClock(std::move(clock)); }
  ~TickClockScope() { SetTickClock({}); }
};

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

// A wait with breaks: each part asks for one byte; the parts and the time the breaks took add up
// to the wait; a reply that begins in a part is read on with the whole wait, as without breaks.
TEST(UpgradeFrame, BreaksInTheWaitAddUpToItAndLeaveTheReplyWhole) {
  uint32_t tick = 0;
  TickClockScope clock([&] { return tick; });
  const std::vector<uint8_t> frame = SimBoot::frame(10, 1, 0xA2, {1, 0, 0});
  using Reads = std::vector<std::tuple<int32_t, int32_t, int32_t>>; // count asked, wait, got
  const struct {
    const char *name;
    std::deque<std::vector<uint8_t>> replies; // one a part
    int count;
    int breaks;
    Reads reads;
  } cases[] = {
      {"silence", {}, 0, 5, {{1, 300, 0}, {1, 300, 0}, {1, 300, 0}, {1, 300, 0}, {1, 300, 0}, {1, 250, 0}}},
      {"a reply in the third part",
       {{}, {}, frame},
       12,
       2,
       {{1, 300, 0}, {1, 300, 0}, {1, 300, 1}, {6, 2000, 6}, {5, 2000, 5}}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedComm comm;
    FakeServiceHost host(&comm);
    UpgradeLine line;
    line.link = &host.link;
    line.devType = 10;
    line.devAdr = 1;
    comm.replies = c.replies;
    int breaks = 0;
    LineWaitBreaks pause;
    pause.msUntil = [] { return 300; };
    pause.run = [&] {
      ++breaks;
      tick += 50; // the break's own time
    };
    uint8_t reply[kUpgradeFrameMax];
    int pos = -1;
    EXPECT_EQ(UpgradeReplyRead(line, 0xA2, reply, pos, pause), c.count);
    EXPECT_EQ(breaks, c.breaks);
    Reads reads;
    for (const auto &r : comm.reads)
      reads.emplace_back(r.count, r.waitMs, r.got);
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

// A boot loader on the host's clock, timed as the serial library times a line: each write takes
// the next of `replies` (empty: no reply), which arrives turnaroundMs after the frame has crossed
// the line (8N1 at the rate the host opened last); a receive waits from the frame's end, as the
// library counts, and moves the clock to the reply's arrival or to the end of its wait.
struct LineClock : ICommApi {
  explicit LineClock(FakeServiceHost &h) : host(h) {}
  FakeServiceHost &host;
  std::deque<std::vector<uint8_t>> replies;
  uint32_t turnaroundMs = 2;
  std::vector<uint32_t> writeTicks;    // when each frame went out
  std::vector<uint32_t> lineFreeTicks; // when it had crossed the line
  std::vector<uint32_t> replyTicks;    // when each reply had been read whole
  bool inWait = false;                 // the last call was a receive that got nothing

  bool OpenAndSetComm(uint8_t, uint32_t, uint8_t, uint8_t, uint8_t, int32_t) override { return true; }
  bool CloseComm() override { return true; }
  bool CommRecForceExit() override { return true; }
  int32_t CommOutputByte(const uint8_t *, int32_t count) override {
    inWait = false;
    const uint32_t baud = host.reopens.empty() ? 9600 : host.reopens.back();
    writeTicks.push_back(host.tick);
    lineFree_ = host.tick + (uint32_t(count) * 10 * 1000 + baud - 1) / baud;
    lineFreeTicks.push_back(lineFree_);
    reply_.clear();
    if (!replies.empty()) {
      reply_ = replies.front();
      replies.pop_front();
    }
    return count;
  }
  int32_t CommInputByte(uint8_t *buffer, int32_t wait) override {
    int32_t count = 0, waitMs = wait;
    if (!CommCountOfWait(wait, count, waitMs))
      count = 4096;
    const uint32_t from = std::max(host.tick, lineFree_);
    const uint32_t arrival = lineFree_ + turnaroundMs;
    if (reply_.empty() || arrival > from + uint32_t(waitMs)) {
      host.tick = from + uint32_t(waitMs);
      inWait = true;
      return 0;
    }
    inWait = false;
    host.tick = std::max(from, arrival);
    const size_t take = std::min<size_t>(size_t(count), reply_.size());
    std::memcpy(buffer, reply_.data(), take);
    reply_.erase(reply_.begin(), reply_.begin() + static_cast<long>(take));
    if (reply_.empty())
      replyTicks.push_back(host.tick);
    return static_cast<int32_t>(take);
  }

private:
  uint32_t lineFree_ = 0;
  std::vector<uint8_t> reply_;
};

// Every drawing with its tick, the progress and elapsed time it shows, and whether it broke a wait.
struct ClockView : RecordingView {
  struct Drawing {
    uint32_t tick;
    int progress;
    uint32_t timeTick; // the host's tick when the elapsed time was last put on the view
    bool inWait;
  };
  const FakeServiceHost *host = nullptr;
  const LineClock *line = nullptr;
  std::vector<Drawing> drawings;
  int shownProgress = -1;
  uint32_t shownTimeTick = 0;
  void ProgressDisp(const UpgradePlan &plan) override {
    RecordingView::ProgressDisp(plan);
    shownProgress = UpgradeProgressPercent(plan);
  }
  void TimeConsumeDisp(uint32_t startTick) override {
    RecordingView::TimeConsumeDisp(startTick);
    shownTimeTick = host->tick;
  }
  void Draw() override {
    RecordingView::Draw();
    drawings.push_back({host->tick, shownProgress, shownTimeTick, line->inWait});
  }
  // The first drawing at or after `from` that shows at least `progress`.
  const Drawing *firstShowing(int atLeast, uint32_t from = 0) const {
    for (const Drawing &d : drawings)
      if (d.tick >= from && d.progress >= atLeast)
        return &d;
    return nullptr;
  }
};

struct ClockRig {
  FakeServiceHost host;
  LineClock line{host};
  ClockView view;
  UpgradeLine upgradeLine;
  UpgradePlan plan;
  QByteArray file;
  DisplayPace pace; // 50 ms
  explicit ClockRig(int fileSize) {
    host.link.commApi = &line;
    host.link.commApiOk = true;
    host.link.portConnected = true;
    host.link.portChosen = true;
    host.tick = 1000;
    view.host = &host;
    view.line = &line;
    upgradeLine.link = &host.link;
    upgradeLine.devType = 10;
    upgradeLine.devAdr = 1;
    file = QByteArray(fileSize, 'x');
    plan.fileSizeBytes = static_cast<uint32_t>(fileSize);
    UpgradePktSet(plan, 128);
  }
  bool run(BootRunKind kind = BootRunKind::Upgrade) {
    BootRunSettings s;
    s.kind = kind;
    s.portSet = true;
    BootRun boot(s, plan, file);
    return BootRunExecute(host, view, upgradeLine, boot, s, plan, pace);
  }
};

// The view is drawn at the start, with every message and at the end, exactly; between them as the
// pace says. Whatever was skipped, the last drawing shows the end: its elapsed time after the
// reopen.
TEST(BootRun, DrawnWholeAtStartMessagesAndEnd) {
  const struct {
    const char *name;
    int intervalMs;
    bool firstAnswered; // the first handshake's reply logs a message
    uint8_t thirdStatus;
    std::vector<int> progress; // as drawn
    int draws;                 // -1: not checked
  } cases[] = {
      {"every step", 0, false, 0, {12, 25, 37, 50, 62, 75, 87, 100}, -1},
      // The start, the end, the time after the reopen.
      {"nothing due mid-run", 3600 * 1000, false, 0, {100}, 3},
      // The same and the message of the first handshake.
      {"nothing due, message at the first handshake", 3600 * 1000, true, 0, {100}, 4},
      {"failure: what was acknowledged", 3600 * 1000, false, 5, {25}, 3},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ClockRig rig(1000); // 8 packets of 128
    rig.pace.intervalMs = c.intervalMs;
    rig.line.replies = {c.firstAnswered ? handshakeReply(128) : std::vector<uint8_t>{}, handshakeReply(128)};
    for (uint16_t n = 1; n <= 8; ++n)
      rig.line.replies.push_back(packetReply(n, n == 3 ? c.thirdStatus : 0));
    const bool ok = rig.run();
    EXPECT_EQ(ok, c.thirdStatus == 0);
    EXPECT_EQ(rig.view.progress, c.progress);
    EXPECT_EQ(rig.view.plans, 1); // the boot loader's packet size, drawn once
    if (c.draws >= 0) {
      EXPECT_EQ(rig.view.draws, c.draws);
    }
    ASSERT_GE(rig.view.drawings.size(), 2u);
    EXPECT_EQ(rig.view.drawings.front().tick, 1000u);
    EXPECT_EQ(rig.view.drawings.back().tick, rig.host.tick);
    EXPECT_EQ(rig.view.drawings.back().timeTick, rig.host.tick);
    EXPECT_EQ(rig.host.texts().last(), ok ? "Upgrade successful!" : "Upgrade failed!");
  }
}

// At 115200 baud, packets of 128, 512 and 1024 bytes: each acknowledged packet is drawn within 50
// ms of its reply; every drawing comes right after a frame went out (while it crosses the line),
// none in a wait; and a drawing comes less than 50 ms after the one before only where waiting for
// the interval would have left a change undrawn for longer, or nearly: the reply to the frame just
// written comes later than 45 ms after the first reply since that drawing (a wait broken just as
// the reply arrives would make the exchange wait for the drawing).
TEST(BootRun, ChangesDrawnWithinTheIntervalAtMostEveryIntervalWhileFramesCross) {
  for (const uint16_t packetSize : {128, 512, 1024}) {
    SCOPED_TRACE(packetSize);
    ClockRig rig(20 * packetSize); // 20 packets
    rig.line.replies = {{}, handshakeReply(packetSize)};
    for (uint16_t n = 1; n <= 20; ++n)
      rig.line.replies.push_back(packetReply(n, 0));
    ASSERT_TRUE(rig.run());
    const std::vector<ClockView::Drawing> &d = rig.view.drawings;
    const std::vector<uint32_t> &replies = rig.line.replyTicks, &writes = rig.line.writeTicks;
    ASSERT_EQ(replies.size(), 2u + 20u - 1u); // the first handshake got none
    for (int k = 1; k <= 20; ++k) {
      const ClockView::Drawing *shown = rig.view.firstShowing(k * 100 / 20, replies[size_t(k)]);
      ASSERT_NE(shown, nullptr) << "packet " << k;
      EXPECT_LE(shown->tick - replies[size_t(k)], 50u) << "packet " << k;
    }
    ASSERT_GE(d.size(), 4u);
    for (size_t i = 1; i + 2 < d.size(); ++i) { // the start and the end's two drawings aside
      SCOPED_TRACE(i);
      EXPECT_FALSE(d[i].inWait);
      const auto written = std::find(writes.begin(), writes.end(), d[i].tick);
      ASSERT_NE(written, writes.end());
      if (d[i].tick - d[i - 1].tick < 50) {
        const auto firstReply =
            std::find_if(replies.begin(), replies.end(), [&](uint32_t t) { return t >= d[i - 1].tick; });
        ASSERT_NE(firstReply, replies.end());
        const auto nextReply =
            std::find_if(replies.begin(), replies.end(), [&](uint32_t t) { return t > d[i].tick; });
        ASSERT_NE(nextReply, replies.end());
        EXPECT_GT(*nextReply, *firstReply + 45);
      }
    }
  }
}

// What changed just before a wait for a reply is drawn during the wait, at most 50 ms after the
// change, and the wait keeps its length: the boot loader falls silent after packet 4 of 8 (whose
// reply comes too soon after a drawing to be drawn as packet 5 goes out). And the elapsed time
// shows every try of a silent boot loader.
TEST(BootRun, WhatChangedBeforeAWaitIsDrawnDuringIt) {
  {
    ClockRig rig(1000);                                  // 8 packets of 128
    TickClockScope clock([&] { return rig.host.tick; }); // the breaks' own accounting on the same clock
    rig.line.replies = {{}, handshakeReply(128)};
    for (uint16_t n = 1; n <= 4; ++n)
      rig.line.replies.push_back(packetReply(n, 0));
    EXPECT_FALSE(rig.run());
    const uint32_t acked4 = rig.line.replyTicks.back();
    // Frames: the two handshakes, packets 1 to 4, then packet 5 nine times (the handshake took a
    // try of the ten).
    ASSERT_EQ(rig.line.writeTicks.size(), 2u + 4u + 9u);
    const uint32_t sent5 = rig.line.writeTicks[6], resent5 = rig.line.writeTicks[7];
    const ClockView::Drawing *shown = rig.view.firstShowing(50, acked4);
    ASSERT_NE(shown, nullptr);
    EXPECT_LE(shown->tick - acked4, 50u);
    EXPECT_GT(shown->tick, sent5);
    EXPECT_LT(shown->tick, resent5);
    EXPECT_TRUE(shown->inWait);
    EXPECT_EQ(resent5 - rig.line.lineFreeTicks[6], 2000u) << "the wait keeps its length";
  }
  {
    ClockRig rig(1000);
    rig.line.replies.clear(); // neither the application nor the boot loader answers
    EXPECT_FALSE(rig.run());
    ASSERT_EQ(rig.line.writeTicks.size(), 1u + 10u);
    // Each try's elapsed time is drawn as its frame goes out, and shown for the whole wait.
    for (size_t k = 1; k < rig.line.writeTicks.size(); ++k) {
      const uint32_t tried = rig.line.writeTicks[k];
      const auto drawn = std::find_if(rig.view.drawings.begin(), rig.view.drawings.end(),
                                      [&](const ClockView::Drawing &d) { return d.tick == tried; });
      ASSERT_NE(drawn, rig.view.drawings.end()) << "try " << k;
      EXPECT_EQ(drawn->timeTick, tried) << "try " << k;
    }
  }
}

// The ticks wrap after 49.7 days: the pace counts its interval and its bound across the wrap.
TEST(DisplayPace, IntervalAndBoundAcrossTheWrap) {
  const struct {
    uint32_t shown, changed, now, nextChance;
    bool due;
    int32_t msUntilLate;
  } cases[] = {
      // Drawn 16 ms before the wrap, changed 8 ms before it: late 42 ms after it.
      {0xFFFFFFF0u, 0xFFFFFFF8u, 0x00000010u, 0x00000010u, false, 26}, // 32 ms since the drawing
      {0xFFFFFFF0u, 0xFFFFFFF8u, 0x00000022u, 0x00000022u, true, 8},   // 50 ms since it
      {0xFFFFFFF0u, 0xFFFFFFF8u, 0x00000010u, 0x0000002Bu, true, 26},  // the next chance is late
      {0xFFFFFFF0u, 0xFFFFFFF8u, 0x00000010u, 0x0000002Au, false, 26}, // just in time
      {0xFFFFFFF0u, 0xFFFFFFF8u, 0x00000040u, 0x00000040u, true, 0},   // late already
      {0x00000010u, 0x00000020u, 0x00000020u, 0x00000020u, false, 50},
  };
  for (const auto &c : cases) {
    DisplayPace pace;
    pace.drawn(c.shown);
    EXPECT_FALSE(pace.drawDue(c.now, c.nextChance)) << "nothing changed";
    EXPECT_EQ(pace.msUntilLate(c.now), -1);
    pace.changed(c.changed);
    pace.changed(c.now); // a later change keeps the first one's bound
    EXPECT_EQ(pace.drawDue(c.now, c.nextChance), c.due) << c.now;
    EXPECT_EQ(pace.msUntilLate(c.now), c.msUntilLate) << c.now;
  }
}
