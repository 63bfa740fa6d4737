// The poll's step machine alone: a scripted line, ticks on a virtual clock, replies built by the
// simulated BMS's own codec. What each tick sends, how long it waits, what it publishes and says.
#include "LivePoll.h"

#include "CommLink.h"
#include "PackModel.h"
#include "ScriptedComm.h"
#include "SimBms.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using live::AdrStep;
using live::LivePoll;
using live::PollTick;
using live::TickEnd;

using Bytes = std::vector<uint8_t>;

Bytes ascii(const std::string &s) {
  return Bytes(s.begin(), s.end());
}
Bytes ttRequest(uint8_t adr, uint8_t cid2) {
  return ascii(SimBms::asciiFrame(adr, 0x4A, cid2, {}));
}
Bytes ttReply(uint8_t adr, uint8_t rtn, const Bytes &info) {
  return ascii(SimBms::asciiFrame(adr, 0x4A, rtn, info));
}

class PollMachine : public ::testing::Test {
protected:
  void SetUp() override {
    link.commApi = &comm;
    link.commApiOk = true;
    link.portConnected = true;
    poll.sequenceStart();
  }

  PollTick tick() {
    clock += 200;
    return live::LivePollRun(poll, link, clock, settings);
  }
  // The first tick after start counts its exchange, then the round starts afresh.
  void firstRound() {
    comm.replies.push_back(ttReply(1, 0, PackModel::encodeAnalog(pack)));
    const PollTick t = tick();
    ASSERT_EQ(t.end, TickEnd::Exchanged);
    ASSERT_TRUE(poll.firstRoundDone);
    ASSERT_EQ(poll.testAdrStep[0], AdrStep::Analog);
    comm.writes.clear();
    comm.waits.clear();
  }
  // Address 1 answers analog and alarm requests, then the version.
  void answerRound() {
    comm.replies.push_back(ttReply(1, 0, PackModel::encodeAnalog(pack)));
    comm.replies.push_back(ttReply(1, 0, PackModel::encodeAlarm(pack)));
    comm.replies.push_back(SimBms::binaryFrame(1, 0x33, PackModel::encodeVersion(pack)));
  }

  ScriptedComm comm;
  CommLink link;
  LivePoll poll;
  live::PollSettings settings;
  SimPack pack;
  uint32_t clock = 0xFFFFF000u; // the 32-bit tick wraps during the tests
};

TEST_F(PollMachine, RoundSendsThreeRequestsThenPublishesTheSnapshot) {
  ASSERT_NO_FATAL_FAILURE(firstRound());
  answerRound();
  const PollTick analog = tick();
  EXPECT_EQ(analog.end, TickEnd::Exchanged);
  EXPECT_TRUE(analog.decoded);
  EXPECT_EQ(poll.packRowCnt, poll.pack.packRowCnt);
  const PollTick alarm = tick();
  EXPECT_EQ(alarm.step, AdrStep::Alarm);
  EXPECT_TRUE(alarm.decoded);
  const PollTick version = tick();
  ASSERT_TRUE(version.versionRead);
  EXPECT_EQ(version.version, "SIMPACK-V1.00");
  const Bytes versionRequest = SimBms::binaryFrame(1, 0x33, {0x00});
  ASSERT_EQ(comm.writes, (std::vector<Bytes>{ttRequest(1, 0x42), ttRequest(1, 0x44), versionRequest}));
  EXPECT_EQ(comm.waits, (std::vector<int32_t>{500, 500, 512}));

  const size_t writes = comm.writes.size();
  const PollTick published = tick();
  EXPECT_EQ(comm.writes.size(), writes) << "the publish tick sends nothing";
  ASSERT_EQ(published.end, TickEnd::Published);
  EXPECT_EQ(published.index, 0);
  EXPECT_EQ(published.rxCnt, 4u);
  EXPECT_EQ(published.txCnt, 4u);
  EXPECT_EQ(published.runState, 2) << "-1.5 A discharges";
  EXPECT_EQ(published.mosStatus, 0x03);
  EXPECT_TRUE(published.alarmText.isEmpty());
  EXPECT_TRUE(published.messages.empty());
  EXPECT_EQ(poll.lastGoodTick, clock);
  EXPECT_EQ(poll.savedRowCnt, poll.packRowCnt);
  EXPECT_EQ(poll.testAdrIdx, 1);
  EXPECT_EQ(poll.testAdrStep[0], AdrStep::Analog);
  for (const PollTick &t : {analog, alarm, version})
    EXPECT_TRUE(t.messages.empty());

  // The next round begins again at the sequence's start.
  comm.replies.push_back(ttReply(1, 0, PackModel::encodeAnalog(pack)));
  EXPECT_EQ(tick().index, 0);
  EXPECT_EQ(comm.writes.back(), ttRequest(1, 0x42));
}

// Faults of one exchange: what the tick says, and where the poll goes next.
TEST_F(PollMachine, FailedExchangesTable) {
  SimPack moreCells = pack;
  moreCells.cellMv.push_back(3300);
  const struct Case {
    const char *name;
    AdrStep step;        // the step the exchange runs
    Bytes reply;         // empty: silence
    int silentTicks;     // ticks with this reply before the one judged
    const char *message; // empty: none
    uint16_t idxAfter;   // sequence index afterwards
    AdrStep stepAfter;   // step of index 0 afterwards
    uint32_t rxAfter;
  } cases[] = {
      {"analog silent thrice",
       AdrStep::Analog,
       {},
       2,
       "Address 1 read remote measurement information failed!",
       1,
       AdrStep::Analog,
       0},
      {"alarm silent twice", AdrStep::Alarm, {}, 1, "", 0, AdrStep::Alarm, 0},
      {"alarm from another address", AdrStep::Alarm, ttReply(2, 0, PackModel::encodeAlarm(pack)), 2,
       "Address 1 read remote signaling information failed!", 1, AdrStep::Analog, 0},
      {"analog refused", AdrStep::Analog, ttReply(1, 2, {}), 0,
       "Address 1 read remote measurement information failed!", 1, AdrStep::Analog, 1},
      {"analog cut short", AdrStep::Analog, ttReply(1, 0, Bytes(10, 0x11)), 0,
       "Address 1 read remote measurement information failed!", 1, AdrStep::Analog, 1},
      {"alarm of another cell count", AdrStep::Alarm, ttReply(1, 0, PackModel::encodeAlarm(moreCells)), 0, "",
       1, AdrStep::Analog, 1},
      {"version of another command", AdrStep::Version,
       SimBms::binaryFrame(1, 0x34, PackModel::encodeVersion(pack)), 0,
       "Failed to read version number for address 1 !", 1, AdrStep::Analog, 1},
      {"version silent thrice",
       AdrStep::Version,
       {},
       2,
       "Address 1 read version number failed!",
       1,
       AdrStep::Analog,
       0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    comm = ScriptedComm();
    poll = LivePoll();
    poll.sequenceStart();
    poll.firstRoundDone = true;
    poll.ttWaitMs = poll.versionWaitMs = 0;
    poll.testAdrStep[0] = c.step;
    if (c.step != AdrStep::Analog) { // the analog decode the later steps follow
      const Bytes info = PackModel::encodeAnalog(pack);
      ASSERT_EQ(live::decodeAnalog(info.data(), int(info.size()), 1, poll.custom, false, poll.pack),
                live::DecodeStatus::Ok);
    }
    for (int i = 0; i < c.silentTicks; ++i) {
      comm.replies.push_back(c.reply);
      const PollTick t = tick();
      EXPECT_EQ(t.end, TickEnd::Exchanged);
      EXPECT_TRUE(t.messages.empty());
    }
    comm.replies.push_back(c.reply);
    const PollTick t = tick();
    EXPECT_EQ(t.end, TickEnd::Exchanged) << "the poll goes on";
    if (*c.message) {
      ASSERT_EQ(t.messages.size(), 1u);
      EXPECT_EQ(t.messages[0].text, c.message);
      EXPECT_EQ(t.messages[0].kind, MsgKind::Red);
    } else {
      EXPECT_TRUE(t.messages.empty());
    }
    EXPECT_EQ(poll.testAdrIdx, c.idxAfter);
    EXPECT_EQ(poll.testAdrStep[0], c.stepAfter);
    EXPECT_EQ(poll.txCnt[0], uint32_t(c.silentTicks + 1));
    EXPECT_EQ(poll.rxCnt[0], c.rxAfter);
    if (c.idxAfter == 1) {
      EXPECT_EQ(poll.missCnt, 0) << "a new address starts without misses";
    }
  }
}

// A request the line does not take halts the poll: nothing is counted, and the message's colour
// is the request family's.
TEST_F(PollMachine, SendFailureHaltsWithTheLineText) {
  poll.firstRoundDone = true;
  comm.shortBy = 1;
  for (const auto &[step, kind] :
       {std::pair{AdrStep::Analog, MsgKind::Black}, {AdrStep::Version, MsgKind::Red}}) {
    poll.testAdrStep[0] = step;
    const PollTick t = tick();
    EXPECT_EQ(t.end, TickEnd::Halted);
    ASSERT_EQ(t.messages.size(), 1u);
    EXPECT_EQ(t.messages[0].text, "Serial port sending data failed!");
    EXPECT_EQ(t.messages[0].kind, kind);
    EXPECT_EQ(poll.txCnt[0], 0u);
    EXPECT_EQ(poll.testAdrStep[0], step) << "the step is tried again when the poll restarts";
  }
  EXPECT_EQ(comm.inputCalls, 0) << "no reply is awaited";
}

// Without the library or an open port nothing is called, and the first round is not consumed.
TEST_F(PollMachine, UnusableLineSendsNothing) {
  settings.chinese = true;
  link.portConnected = false;
  PollTick t = tick();
  EXPECT_EQ(t.end, TickEnd::Halted);
  ASSERT_EQ(t.messages.size(), 1u);
  EXPECT_EQ(t.messages[0].text, LineStatusText(LineStatus::NotConnected, true));
  link.commApiOk = false;
  t = tick();
  EXPECT_EQ(t.messages.at(0).text, LineStatusText(LineStatus::NoLibrary, true));
  EXPECT_TRUE(comm.writes.empty());
  EXPECT_FALSE(t.polled);
  EXPECT_FALSE(poll.firstRoundDone);
}

TEST_F(PollMachine, EmptySequenceIsIdle) {
  poll.sequenceClear();
  const PollTick t = tick();
  EXPECT_EQ(t.end, TickEnd::Idle);
  EXPECT_FALSE(t.polled);
  EXPECT_TRUE(comm.writes.empty());
  EXPECT_TRUE(poll.firstRoundDone);
}

// Sequences as the two buttons make them.
TEST_F(PollMachine, SequenceBuilding) {
  EXPECT_EQ(poll.sequenceFromRange(14, 4), 2) << "addresses stop at 15";
  EXPECT_EQ(poll.testAdrCnt, 2);
  EXPECT_EQ(poll.testAdrSeq[1], 15);
  EXPECT_EQ(poll.sequenceAdd(15), LivePoll::AddResult::Present);
  EXPECT_EQ(poll.sequenceAdd(3), LivePoll::AddResult::Added);
  EXPECT_EQ(poll.testAdrStep[2], AdrStep::Alarm) << "a single address starts with its alarm request";
  EXPECT_EQ(poll.sequenceAdd(-1), LivePoll::AddResult::Full);
  EXPECT_EQ(poll.sequenceFromRange(0, 16), 16);
  EXPECT_EQ(poll.sequenceAdd(0), LivePoll::AddResult::Present);
  poll.sequenceClear();
  for (int a = 0; a < 16; ++a)
    ASSERT_EQ(poll.sequenceAdd(a), LivePoll::AddResult::Added);
  EXPECT_EQ(poll.sequenceAdd(16), LivePoll::AddResult::Full);
}

// The stale period runs from the last publish, across the tick's wrap.
TEST_F(PollMachine, StaleDueAfterThePeriodAcrossTheWrap) {
  poll.staleClearMs = 10000;
  poll.lastGoodTick = 0xFFFFFF00u;
  EXPECT_FALSE(poll.staleDue(0xFFFFFF00u + 9999));
  EXPECT_TRUE(poll.staleDue(0xFFFFFF00u + 10000));
  EXPECT_EQ(poll.lastGoodTick, 0xFFFFFF00u + 10000) << "the period starts again";
  EXPECT_FALSE(poll.staleDue(0xFFFFFF00u + 10001));
}

} // namespace
