// The update's step machine alone, on a clock the test sets: the receive gap judged to the
// millisecond, and the whole sequence with the program's own timings against a scripted boot
// loader whose replies are framed by the simulated peer's codec.
#include "PicBootSim.h"
#include "UpdateSequence.h"
#include "support_keltro.h"

#include <gtest/gtest.h>
#include <map>
#include <set>

namespace {
using Kind = SequenceAction::Kind;

QByteArray raw(std::initializer_list<int> v) {
  QByteArray out;
  for (int b : v)
    out.append(static_cast<char>(b));
  return out;
}
QByteArray reply(std::vector<uint8_t> payload) {
  const auto f = PicBootSim::frame(payload);
  return QByteArray(reinterpret_cast<const char *>(f.data()), static_cast<int>(f.size()));
}

// Command byte of a frame the machine sent (a write command 04 goes out escaped).
int commandOf(const QByteArray &frame) {
  if (frame.size() < 3)
    return -1;
  return static_cast<uint8_t>(frame.at(2)) == 0x05 ? static_cast<uint8_t>(frame.at(3))
                                                   : static_cast<uint8_t>(frame.at(2));
}

struct Sent {
  qint64 atMs;
  int command;
  QByteArray bytes;
};

// Drives the machine on a virtual clock: every frame it sends goes to `device`, whose answer
// arrives `replyDelayMs` later; time jumps from one due moment to the next.
class Driver {
public:
  explicit Driver(SequenceTimings t = SequenceTimings()) : seq(t) {}

  UpdateSequence seq;
  qint64 now = 0;
  int replyDelayMs = 5;
  int leaveDelayMs = 0; // when above 0, every frame leaves for the line this much after its send
  // Answer to the n-th frame (1-based, per command) of a command; empty: no answer.
  std::function<QByteArray(int command, int nth)> device = [](int command, int) {
    switch (command) {
    case 0x01:
      return reply({0xD3, 0x52});
    case 0x03:
      return reply({0x03});
    case 0x04:
      return reply({0x04});
    default:
      return QByteArray();
    }
  };
  std::vector<Sent> sent;
  std::vector<std::pair<qint64, QString>> mainLog, sentLog, receivedLog;
  std::vector<std::pair<qint64, bool>> breaks;
  std::vector<int> progress;
  bool finished = false;

  void take(const SequenceActions &out) {
    for (const SequenceAction &a : out) {
      switch (a.kind) {
      case Kind::Send: {
        const int command = commandOf(a.bytes);
        sent.push_back({now, command, a.bytes});
        if (leaveDelayMs > 0)
          leaves_.insert(now + leaveDelayMs);
        const QByteArray answer = device ? device(command, ++count_[command]) : QByteArray();
        if (!answer.isEmpty())
          pending_.emplace(now + replyDelayMs, answer);
        break;
      }
      case Kind::Break:
        breaks.emplace_back(now, a.on);
        break;
      case Kind::LogMain:
        mainLog.emplace_back(now, a.text);
        break;
      case Kind::LogSent:
        sentLog.emplace_back(now, a.text);
        break;
      case Kind::LogReceived:
        receivedLog.emplace_back(now, a.text);
        break;
      case Kind::Progress:
        progress.push_back(a.value);
        break;
      case Kind::Finished:
        finished = true;
        break;
      case Kind::Flush:
        break;
      }
    }
  }
  void start(UpdateSequence::Mode mode, const HexImage &image, int breakSeconds = 20) {
    SequenceActions out;
    seq.setPortOpen(true);
    EXPECT_TRUE(seq.start(mode, image, breakSeconds, now, out));
    take(out);
  }
  // Runs until the sequence ends or the clock reaches limitMs. At each moment the machine's
  // tick comes first, then the bytes that arrive at that moment.
  void runUntil(qint64 limitMs) {
    while (!finished) {
      qint64 next = seq.nextDueMs();
      if (!pending_.empty() && (next < 0 || pending_.begin()->first < next))
        next = pending_.begin()->first;
      if (!leaves_.empty() && (next < 0 || *leaves_.begin() < next))
        next = *leaves_.begin();
      ASSERT_GE(next, 0) << "nothing pending, yet not finished";
      if (next > limitMs)
        return;
      now = std::max(now, next);
      while (!leaves_.empty() && *leaves_.begin() <= now) {
        seq.written(now);
        leaves_.erase(leaves_.begin());
      }
      SequenceActions out;
      seq.tick(now, out);
      take(out);
      while (!pending_.empty() && pending_.begin()->first <= now) {
        seq.received(pending_.begin()->second, now);
        pending_.erase(pending_.begin());
      }
    }
  }
  void run() {
    runUntil(10'000'000);
    ASSERT_TRUE(finished) << "still running at " << now << " ms";
  }
  std::vector<qint64> sendTimes(int command) const {
    std::vector<qint64> out;
    for (const Sent &s : sent)
      if (s.command == command)
        out.push_back(s.atMs);
    return out;
  }
  QStringList mainLines() const {
    QStringList out;
    for (const auto &l : mainLog)
      out << l.second;
    return out;
  }

private:
  std::map<int, int> count_;
  std::multimap<qint64, QByteArray> pending_;
  std::multiset<qint64> leaves_;
};

// 300 records of program, then all-0xFF records to 0x1400: rows 0x12..0x00, two blocks.
HexImage image300() {
  QStringList lines{":020000040000FA"};
  const QByteArray program = randomProgram(300 * 16);
  for (int a = 0; a < 0x1400; a += 16)
    lines << hexRecord(a, 0, a < program.size() ? program.mid(a, 16) : QByteArray(16, '\xFF'));
  lines << ":00000001FF";
  return HexImage::fromLines(lines);
}
} // namespace

// The receive gap on the machine's clock: a chunk is judged once, exactly rxGapMs after its
// last byte; bytes closer together than that are one chunk.
TEST(StepMachineReceive, ChunksAreJudgedAtTheGap) {
  const QByteArray eraseAck = raw({0x0F, 0x0F, 0x03, 0x63, 0x30, 0x04});
  struct Piece {
    qint64 atMs;
    QByteArray bytes;
  };
  const struct {
    const char *name;
    int gapMs;
    std::vector<Piece> pieces;
    QStringList judged;
    int cf;
  } cases[] = {
      {"three pieces 40 ms apart",
       100,
       {{0, eraseAck.left(2)}, {40, eraseAck.mid(2, 2)}, {80, eraseAck.mid(4)}},
       {"0f0f03633004", "BMS cf success"},
       1},
      {"two pieces 150 ms apart",
       100,
       {{0, eraseAck.left(3)}, {150, eraseAck.mid(3)}},
       {"0f0f03", "633004"},
       0},
      {"a pause of 80 ms against a gap of 30",
       30,
       {{0, eraseAck.left(3)}, {80, eraseAck.mid(3)}},
       {"0f0f03", "633004"},
       0},
      {"a pause one millisecond short of the gap",
       30,
       {{0, eraseAck.left(3)}, {29, eraseAck.mid(3)}},
       {"0f0f03633004", "BMS cf success"},
       1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    SequenceTimings t;
    t.rxGapMs = c.gapMs;
    UpdateSequence seq(t);
    QStringList judged;
    qint64 last = 0;
    auto tickAt = [&](qint64 ms) {
      SequenceActions out;
      seq.tick(ms, out);
      for (const auto &a : out)
        judged << a.text;
    };
    for (const Piece &p : c.pieces) {
      tickAt(p.atMs); // whatever is due by then is judged first
      seq.received(p.bytes, p.atMs);
      last = p.atMs;
    }
    EXPECT_EQ(seq.nextDueMs(), last + c.gapMs);
    tickAt(last + c.gapMs - 1);
    EXPECT_EQ(seq.rxBuffered() > 0, true) << "judged before the gap";
    tickAt(last + c.gapMs);
    EXPECT_EQ(judged, c.judged);
    EXPECT_EQ(seq.cfSuccess(), c.cf);
    EXPECT_EQ(seq.nextDueMs(), -1);
    // A tick with nothing received judges nothing.
    tickAt(last + 10 * c.gapMs);
    EXPECT_EQ(judged, c.judged);
  }
}

TEST(StepMachineReceive, FlagsAndLinesOfTheThreeReplies) {
  UpdateSequence seq;
  qint64 now = 0;
  auto judge = [&](const QByteArray &chunk) {
    seq.received(chunk, now);
    now += 1000;
    SequenceActions out;
    seq.tick(now, out);
    QStringList lines;
    for (const auto &a : out)
      lines << a.text;
    return lines;
  };
  EXPECT_EQ(judge(raw({0x0F, 0x0F, 0xD3, 0x52, 0xC3, 0x3A, 0x04})),
            (QStringList{"0f0fd352c33a04", "BMS RF success"}));
  EXPECT_EQ(seq.rfSuccess(), 1);
  EXPECT_EQ(judge(raw({0x05, 0x04, 0x84, 0x40, 0x04})), (QStringList{"0504844004", "BMS wr success"}));
  EXPECT_EQ(seq.wrSuccess(), 1);
  EXPECT_EQ(judge(raw({0x0F, 0x0F, 0x03, 0x63, 0x30, 0x04, 0x01})), QStringList{"0f0f0363300401"});
  EXPECT_EQ(seq.cfSuccess(), 0);
  // Flags are never cleared by what is received.
  EXPECT_EQ(judge(raw({0x00})), QStringList{"00"});
  EXPECT_EQ(seq.rfSuccess(), 1);
  EXPECT_EQ(seq.wrSuccess(), 1);
  // A flood is bounded and matches nothing.
  seq.received(QByteArray(3 * UpdateSequence::kRxBufferLimit, '\x0F'), now);
  EXPECT_EQ(seq.rxBuffered(), UpdateSequence::kRxBufferLimit);
  now += 1000;
  SequenceActions out;
  seq.tick(now, out);
  EXPECT_EQ(seq.rxBuffered(), 0);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].text.size(), 2 * UpdateSequence::kRxBufferLimit);
}

// A whole update with the program's timings: BREAK 20 s, 2 s after the information request,
// the device id read 350 ms later, the entry page erased (its first 100 ms wait always ends
// before the acknowledgement is judged, so it is sent twice), 19 rows, 2 blocks, entry page,
// and the run command twice 500 ms apart.
TEST(StepMachineSequence, WholeUpdateOnTheProgramsClock) {
  Driver d;
  d.start(UpdateSequence::Mode::Full, image300());
  d.run();
  EXPECT_EQ(d.breaks, (std::vector<std::pair<qint64, bool>>{{0, true}, {20000, false}}));
  EXPECT_EQ(d.sendTimes(0x00), std::vector<qint64>{20000});
  EXPECT_EQ(d.sendTimes(0x01), std::vector<qint64>{22000});
  // Entry page at 22,350 and again at 22,450 (its acknowledgement is judged at 22,455);
  // the first row goes out at the poll after 22,650, and each row's acknowledgement is
  // judged 105 ms after it went out, seen at the 11th poll.
  const std::vector<qint64> erases = d.sendTimes(0x03);
  ASSERT_EQ(erases.size(), 21u);
  EXPECT_EQ(erases[0], 22350);
  EXPECT_EQ(erases[1], 22450);
  EXPECT_EQ(erases[2], 22650);
  for (size_t i = 3; i < erases.size(); ++i)
    EXPECT_EQ(erases[i] - erases[i - 1], 110) << i;
  const std::vector<qint64> writes = d.sendTimes(0x04);
  ASSERT_EQ(writes.size(), 3u); // two blocks, then the entry page
  EXPECT_EQ(writes[0], erases.back() + 110);
  EXPECT_EQ(writes[1] - writes[0], 110);
  EXPECT_EQ(writes[2] - writes[1], 110);
  EXPECT_EQ(d.sendTimes(0x08), (std::vector<qint64>{writes[2] + 350, writes[2] + 850}));
  EXPECT_EQ(d.mainLines(),
            (QStringList{" ", "/*****************Start Update*****************/", "Loading Bootloader",
                         "Reading FLASH information", "Start Erasing Flash", "Start Writing Flash",
                         "update finish，exit BootLoader"}));
  EXPECT_EQ(d.progress, (std::vector<int>{0, 0, 0, 100}));
  EXPECT_EQ(d.sentLog.front().second, "0f0f00000004");
  EXPECT_FALSE(d.seq.running());
}

// Frames that leave for the line 30 ms after they were sent: every wait that follows a frame
// counts from its leaving, so the frames come 30 ms further apart than on the clock above
// (the first entry-page erase unanswered, so that its resend follows its wait).
TEST(StepMachineSequence, WaitsCountFromTheFramesLeaving) {
  Driver d;
  d.leaveDelayMs = 30;
  const auto answer = d.device;
  d.device = [answer](int command, int nth) { // the first entry-page erase goes unanswered
    return command == 0x03 && nth == 1 ? QByteArray() : answer(command, nth);
  };
  d.start(UpdateSequence::Mode::Full, image300());
  d.run();
  const std::vector<qint64> info = d.sendTimes(0x00), reads = d.sendTimes(0x01), erases = d.sendTimes(0x03),
                            runs = d.sendTimes(0x08);
  ASSERT_EQ(info.size(), 1u);
  ASSERT_EQ(reads.size(), 1u);
  EXPECT_EQ(reads[0] - info[0], 2000 + 30);
  ASSERT_GE(erases.size(), 2u);
  EXPECT_EQ(erases[0] - reads[0], 350 + 30);
  EXPECT_EQ(erases[1] - erases[0], 100 + 30);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[1] - runs[0], 500 + 30);
}

// What the machine does when the boot loader stays silent, each time on the program's own timings.
TEST(StepMachineSequence, SilenceIsResentThenGivenUp) {
  const HexImage image = image300();
  {
    SCOPED_TRACE("device id: three reads 350 ms apart");
    Driver d;
    d.device = [](int, int) { return QByteArray(); };
    d.start(UpdateSequence::Mode::Full, image);
    d.run();
    EXPECT_EQ(d.sendTimes(0x01), (std::vector<qint64>{22000, 22350, 22700}));
    EXPECT_EQ(d.mainLines().mid(4), (QStringList{"Initialization failed, please check BMS connection",
                                                 "Clear Flash failed, Please Update again"}));
    EXPECT_EQ(d.mainLog.back().first, 23050);
    EXPECT_TRUE(d.sendTimes(0x03).empty());
  }
  {
    SCOPED_TRACE("entry-page erase: first send, then 6 resends 200 ms apart");
    Driver d;
    d.device = [](int command, int) { return command == 0x01 ? reply({0xD3, 0x52}) : QByteArray(); };
    d.start(UpdateSequence::Mode::Full, image);
    d.run();
    EXPECT_EQ(d.sendTimes(0x03), (std::vector<qint64>{22350, 22450, 22650, 22850, 23050, 23250, 23450}));
    EXPECT_EQ(d.mainLog.back(),
              std::make_pair(qint64(23650), QString("Clear Flash failed, Please Update again")));
  }
  {
    SCOPED_TRACE("erase row: a resend after 31 polls, given up after 20 resends");
    Driver d;
    d.device = [](int command, int nth) {
      if (command == 0x01)
        return reply({0xD3, 0x52});
      return command == 0x03 && nth <= 3 ? reply({0x03}) : QByteArray(); // entry page twice, row 0x12
    };
    d.start(UpdateSequence::Mode::Full, image);
    d.run();
    const std::vector<qint64> erases = d.sendTimes(0x03);
    ASSERT_EQ(erases.size(), 3u + 21u);
    for (size_t i = 4; i < erases.size(); ++i)
      EXPECT_EQ(erases[i] - erases[i - 1], 310) << i;
    EXPECT_EQ(d.sent.at(d.sent.size() - 1).bytes, d.sent.at(d.sent.size() - 21).bytes); // row 0x11
    EXPECT_EQ(d.mainLines().last(), "Clear Flash failed, Please Update again");
    EXPECT_TRUE(d.sendTimes(0x04).empty());
  }
  {
    SCOPED_TRACE("blocks: a resend after 1,001 polls, the sixth of the run ends the writing");
    Driver d;
    d.device = [](int command, int nth) {
      if (command == 0x01)
        return reply({0xD3, 0x52});
      if (command == 0x03)
        return reply({0x03});
      return command == 0x04 && nth == 3 ? reply({0x04}) : QByteArray(); // block 0 after two resends
    };
    d.start(UpdateSequence::Mode::Full, image);
    d.run();
    const std::vector<qint64> writes = d.sendTimes(0x04);
    ASSERT_EQ(writes.size(), 3u + 5u);
    EXPECT_EQ(writes[1] - writes[0], 10010);
    EXPECT_EQ(writes[2] - writes[1], 10010);
    EXPECT_EQ(writes[3] - writes[2], 110);
    QStringList resends;
    for (const auto &l : d.sentLog)
      if (l.second.contains("正在重复发送"))
        resends << l.second.section("正在重复发送", 1);
    EXPECT_EQ(resends, (QStringList{"0次\n", "1次\n", "2次\n", "3次\n", "4次\n", "5次\n"}));
    EXPECT_EQ(d.mainLines().mid(d.mainLines().size() - 2),
              (QStringList{"Write Overtime", "Update failed, application not started"}));
    EXPECT_TRUE(d.sendTimes(0x08).empty());
  }
  {
    SCOPED_TRACE("entry page: five sends 350 ms apart");
    Driver d;
    d.device = [](int command, int nth) {
      if (command == 0x01)
        return reply({0xD3, 0x52});
      if (command == 0x03)
        return reply({0x03});
      return command == 0x04 && nth <= 2 ? reply({0x04}) : QByteArray();
    };
    d.start(UpdateSequence::Mode::Full, image);
    d.run();
    const std::vector<qint64> writes = d.sendTimes(0x04);
    ASSERT_EQ(writes.size(), 2u + 5u);
    for (size_t i = 3; i < writes.size(); ++i)
      EXPECT_EQ(writes[i] - writes[i - 1], 350) << i;
    EXPECT_EQ(d.mainLog.back(), std::make_pair(writes.back() + 350, QString("Write entry page failed")));
    EXPECT_TRUE(d.sendTimes(0x08).empty());
  }
}

// Stopping, a closed port and a second start: each ends or refuses at once.
TEST(StepMachineSequence, EndsAtOnceWhenStoppedOrClosed) {
  const HexImage image = image300();
  {
    SCOPED_TRACE("stopped during the BREAK");
    Driver d;
    d.start(UpdateSequence::Mode::Full, image);
    d.now = 5000;
    SequenceActions out;
    EXPECT_FALSE(d.seq.start(UpdateSequence::Mode::WriteOnly, image, 20, d.now, out)); // one at a time
    EXPECT_TRUE(out.empty());
    d.seq.stop(d.now, out);
    d.take(out);
    EXPECT_TRUE(d.finished);
    EXPECT_EQ(d.breaks, (std::vector<std::pair<qint64, bool>>{{0, true}, {5000, false}}));
    EXPECT_TRUE(d.sent.empty());
    EXPECT_TRUE(d.seq.stopFlag());
  }
  {
    SCOPED_TRACE("port closed while a block waits");
    Driver d;
    d.device = [](int command, int) {
      return command == 0x01 ? reply({0xD3, 0x52}) : command == 0x03 ? reply({0x03}) : QByteArray();
    };
    d.start(UpdateSequence::Mode::Full, image);
    d.runUntil(30000); // into the first block's wait
    EXPECT_EQ(d.sendTimes(0x04).size(), 1u);
    d.seq.setPortOpen(false);
    d.run();
    // The block is resent into the closed port until the sixth resend ends the writing; the
    // next block is never begun.
    EXPECT_EQ(d.sendTimes(0x04).size(), 7u);
    EXPECT_EQ(d.mainLines().last(), "Update failed, application not started");
  }
  {
    SCOPED_TRACE("the debug page's write with the port closed after a successful erase");
    Driver d;
    d.device = [](int command, int) {
      return command == 0x01 ? reply({0xD3, 0x52}) : command == 0x03 ? reply({0x03}) : QByteArray();
    };
    d.start(UpdateSequence::Mode::Full, image);
    d.run();
    ASSERT_EQ(d.seq.cfSuccess(), 1);
    d.finished = false;
    d.mainLog.clear();
    d.sent.clear();
    SequenceActions out;
    d.seq.setPortOpen(false);
    EXPECT_TRUE(d.seq.start(UpdateSequence::Mode::WriteOnly, image, 20, d.now, out));
    d.take(out);
    EXPECT_TRUE(d.finished);
    EXPECT_EQ(d.mainLines(), (QStringList{"Start Writing Flash", "Update failed, application not started"}));
    EXPECT_TRUE(d.sent.empty());
  }
  {
    SCOPED_TRACE("the debug page's write before any erase");
    Driver d;
    d.start(UpdateSequence::Mode::WriteOnly, image);
    EXPECT_TRUE(d.finished);
    EXPECT_EQ(d.mainLines(), QStringList{"Clear Flash failed, Please Update again"});
    EXPECT_TRUE(d.sent.empty());
  }
}
