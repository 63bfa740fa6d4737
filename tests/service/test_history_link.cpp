// History frames (CRC-16/MODBUS, the layout worked out by hand, what a receiver accepts), the
// store-information pass and the read machine over a scripted line.
#include "../platform/QtGTestPrint.h"
#include "FakeServiceHost.h"
#include "HDOneItemConfig.h"
#include "HDReader.h"
#include "HDStoreInfo.h"
#include "PtyCommLine.h"
#include "ScriptedComm.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<uint8_t>;

TEST(HistoryFrame, CrcModbusCheckValue) {
  const char *digits = "123456789";
  EXPECT_EQ(Crc16Modbus(reinterpret_cast<const uint8_t *>(digits), 9), 0x4B37);
}

TEST(HistoryFrame, RequestsAsWorkedOutByHand) {
  const Bytes terminate = HDRequest({kHDTerminate});
  EXPECT_EQ(HDFrameBuild({false, 1}, kHDCmdRequest, terminate.data(), 8),
            (Bytes{0x5A, 0x56, 0x0A, 0xA4, 0x08, 0x00, 0x05, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x78,
                   0xB2}));
  const Bytes select = HDRequest({kHDSelectApp, 0});
  EXPECT_EQ(HDFrameBuild({true, 1}, kHDCmdRequest, select.data(), 8),
            (Bytes{0x5A, 0x56, 0x0A, 0x01, 0xA4, 0x08, 0x00, 0x01, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                   0x7F, 0x80}));
  EXPECT_TRUE(HDFrameBuild({false, 1}, kHDCmdRequest, Bytes(513).data(), 513).empty());
}

TEST(HistoryFrame, WhatTheReceiverAccepts) {
  const Bytes data = {3, 1, 2, 3, 4, 5, 6, 7};
  const Bytes plain = HDFrameBuild({false, 1}, kHDCmdRequest, data.data(), 8);
  const Bytes addressed = HDFrameBuild({true, 2}, kHDCmdRequest, data.data(), 8);
  HDReply r = HDFrameParse({false, 1}, plain.data(), int(plain.size()));
  ASSERT_TRUE(r.valid);
  EXPECT_EQ(r.command, kHDCmdRequest);
  EXPECT_EQ(r.data, data);
  EXPECT_TRUE(HDFrameParse({true, 2}, addressed.data(), int(addressed.size())).valid);
  // Another address, even with a correct CRC.
  EXPECT_FALSE(HDFrameParse({true, 1}, addressed.data(), int(addressed.size())).valid);
  Bytes spoiled = plain;
  spoiled.back() ^= 1;
  EXPECT_FALSE(HDFrameParse({false, 1}, spoiled.data(), int(spoiled.size())).valid);
  Bytes longer = plain;
  longer.push_back(0);
  EXPECT_FALSE(HDFrameParse({false, 1}, longer.data(), int(longer.size())).valid);
  Bytes otherType = plain;
  otherType[2] = 0x0B;
  EXPECT_FALSE(HDFrameParse({false, 1}, otherType.data(), int(otherType.size())).valid);
  // L = 0 is a valid frame that moves nothing on.
  const Bytes empty = HDFrameBuild({false, 1}, kHDCmdRequest, nullptr, 0);
  ASSERT_EQ(empty.size(), 8u);
  r = HDFrameParse({false, 1}, empty.data(), 8);
  EXPECT_TRUE(r.valid);
  EXPECT_FALSE(r.any());
  // 8 to 512 bytes only.
  const Bytes big(505, 0);
  const Bytes tooLong = HDFrameBuild({false, 1}, kHDCmdDataBlock, big.data(), 505);
  EXPECT_EQ(tooLong.size(), 513u);
  EXPECT_FALSE(HDFrameParse({false, 1}, tooLong.data(), 513).valid);
  const Bytes fits = HDFrameBuild({false, 1}, kHDCmdDataBlock, big.data(), 504);
  EXPECT_TRUE(HDFrameParse({false, 1}, fits.data(), 512).valid);
}

Bytes reply(uint8_t command, const Bytes &data) {
  return HDFrameBuild({false, 1}, command, data.data(), int(data.size()));
}

TEST(HistoryStoreInfo, OnePassFillsEverythingAndLogsOnce) {
  ScriptedComm comm;
  FakeServiceHost host(&comm);
  HDLine line{host.link, {false, 1}, 1000, false};
  comm.replies = {reply(0xA4, {1, 0, 0, 1, 0xB5, 0, 13, 0xFF}),
                  reply(0xA4, {2, 0, 0, 0x27, 0x10, 0xFF, 0xFF, 0xFF}),
                  reply(0xA4, {3, 3, 1, 0, 1, 2, 0xFF, 0xFF})};
  HDStoreInfoPass pass;
  HDStoreInfoTickResult r = pass.onTick(host, line, 2, QStringLiteral("2-Cells"));
  EXPECT_TRUE(r.timerOn);
  EXPECT_TRUE(comm.writes.empty());
  r = pass.onTick(host, line, 2, QStringLiteral("2-Cells"));
  EXPECT_EQ(*r.validEntries, 437u);
  EXPECT_EQ(*r.appDataLength, 13);
  r = pass.onTick(host, line, 2, QStringLiteral("2-Cells"));
  EXPECT_EQ(*r.maxEntries, 10000u);
  r = pass.onTick(host, line, 2, QStringLiteral("2-Cells"));
  EXPECT_FALSE(r.timerOn);
  ASSERT_TRUE(r.storeInfo);
  EXPECT_EQ(r.storeInfo->eraseStatus, 2);
  EXPECT_EQ(HDEraseStatusText(2, false), QStringLiteral("Erasing"));
  EXPECT_EQ(HDLockStatusText(7, true), QStringLiteral("未知状态"));
  EXPECT_EQ(host.texts(),
            QStringList{QStringLiteral("Successfully read [2-Cells] storage information status!")});
  ASSERT_EQ(comm.writes.size(), 3u);
  EXPECT_EQ(comm.writes[0][6], kHDReadEntryCounts);
  EXPECT_EQ(comm.writes[0][7], 2);
  EXPECT_EQ(comm.waits, (std::vector<int32_t>{1000, 1000, 1000}));
  EXPECT_EQ(pass.step, 0);

  // No replies: the pass still ends with one line, the failure.
  host.messages.clear();
  for (int i = 0; i < 4; ++i)
    pass.onTick(host, line, 0, QStringLiteral("0-A"));
  EXPECT_EQ(host.texts(), QStringList{QStringLiteral("Failed to read [0-A] storage information status!")});
}

TEST(HistoryFrameLine, AReplyEndsWhenItsFrameIsWholeNotAtTheQuietGap) {
  // The first byte, the fixed part through the length field, then exactly the rest; bytes that
  // form no frame end at the quiet gap.
  using Reads = std::vector<std::pair<int32_t, int32_t>>; // count asked (0: to the quiet gap), got
  const Bytes data = {3, 1, 2, 3, 4, 5, 6, 7};
  const struct {
    const char *name;
    HDAddressing adr;
    Bytes reply;
    bool valid;
    Reads reads;
  } cases[] = {
      {"plain", {false, 1}, HDFrameBuild({false, 1}, 0xA4, data.data(), 8), true, {{1, 1}, {5, 5}, {10, 10}}},
      {"with the address",
       {true, 3},
       HDFrameBuild({true, 3}, 0xA4, data.data(), 8),
       true,
       {{1, 1}, {6, 6}, {10, 10}}},
      {"no magic", {false, 1}, {0x00, 0x5A, 0x56, 0x0A}, false, {{1, 1}, {0, 3}}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedComm comm;
    FakeServiceHost host(&comm);
    HDLine line{host.link, c.adr, 1000, false};
    comm.replies = {c.reply};
    EXPECT_EQ(HDReplyRead(line).valid, c.valid);
    Reads reads;
    for (const auto &r : comm.reads)
      reads.emplace_back(r.count, r.got);
    EXPECT_EQ(reads, c.reads);
  }
}

TEST(HistoryFrameLine, AReplySplitByAPauseIsReadWhole) {
  PtyCommLine pty;
  ASSERT_TRUE(pty.open(9600, 20)) << "libComm.so beside the test program";
  HDLine line{pty.link, {true, 1}, 5000, false};
  const Bytes data = {1, 0, 0, 1, 0xB5, 0, 13, 0xFF};
  const Bytes whole = HDFrameBuild({true, 1}, 0xA4, data.data(), 8);
  for (size_t split : {size_t(1), size_t(7), whole.size() - 1}) {
    SCOPED_TRACE(split);
    pty.answerSplit(17, whole, split, 150); // a request: 8 data bytes with the address byte
    ASSERT_TRUE(HDFrameSend(line, HDRequest({kHDReadEntryCounts, 0})));
    const HDReply r = HDReplyRead(line);
    EXPECT_TRUE(r.valid);
    EXPECT_EQ(r.data, data);
    pty.peer.join();
  }
}

// A read of an app with one 2-byte item, driven tick by tick.
struct ReadRig {
  ScriptedComm comm;
  FakeServiceHost host{&comm};
  HDLine line{host.link, {false, 1}, 1000, false};
  HDConfig cfg = hdOneItemConfig();
  HDReadMachine m;
  uint32_t now = 5000;
  ReadRig() { m.timings.terminateWaitMs = 0; }
  static Bytes block(uint8_t id, uint8_t seq, uint16_t v) {
    return reply(0xA5, {id, seq, 9, 0xFC, 0, 0, 0, 0, 0, 0, uint8_t(v >> 8), uint8_t(v)});
  }
  void run(int maxTicks = 100) {
    for (int i = 0; i < maxTicks && m.running(); ++i)
      HDReadTick(m, line, now += 10);
  }
};

// The data of every start request, in order.
std::vector<Bytes> startsOf(const ScriptedComm &comm) {
  std::vector<Bytes> s;
  for (const Bytes &w : comm.writes)
    if (w[6] == kHDStartTransfer)
      s.emplace_back(w.begin() + 6, w.end() - 2);
  return s;
}
Bytes startOf(uint32_t from, uint32_t to) {
  return {2, 0, uint8_t(from >> 16), uint8_t(from >> 8), uint8_t(from), uint8_t(to >> 16), uint8_t(to >> 8),
          uint8_t(to)};
}
QList<QByteArray> linesOf(std::initializer_list<int> values) {
  QList<QByteArray> l{"Time,V,"};
  for (int v : values)
    l << "1970-01-01-00-00-00," + QByteArray::number(v) + ',';
  return l;
}

TEST(HistoryRead, ACleanReadSendsNothingExtra) {
  ReadRig rig;
  rig.comm.replies = {reply(0xA4, {1, 0, 0, 0, 3, 0, 6, 0xFF}), // select
                      ReadRig::block(1, 0, 100), ReadRig::block(2, 0, 200), ReadRig::block(3, 0, 300),
                      reply(0xA4, {3, 1, 0, 0, 0, 0, 0xFF, 0xFF})};
  rig.m.beginRead(rig.cfg, 0, 1, 3, false, rig.now);
  rig.run();
  EXPECT_EQ(rig.m.end, HDReadEnd::Complete);
  EXPECT_TRUE(rig.m.whole());
  EXPECT_EQ(rig.m.recvEntryCnt, 3);
  EXPECT_TRUE(rig.m.lines == linesOf({100, 200, 300}));
  // terminate (no receive), select, start (app 0, entries 1 to 3), then three acknowledgements.
  ASSERT_EQ(rig.comm.writes.size(), 6u);
  EXPECT_EQ(rig.comm.writes[0][6], kHDTerminate);
  EXPECT_EQ(rig.comm.writes[1][6], kHDSelectApp);
  EXPECT_EQ(startsOf(rig.comm), std::vector<Bytes>{startOf(1, 3)});
  for (int i = 3; i < 6; ++i)
    EXPECT_EQ(rig.comm.writes[i][6], kHDAcknowledge);
  EXPECT_EQ(rig.comm.waits.size(), 5u); // one receive after each request but the terminate
  EXPECT_EQ(rig.m.goBacks(), 0);
}

// At the first irregular exchange the transfer is given up and a new one starts from the first
// entry whose place is not certain; entries are never placed by their bytes (equal ones here).
// Before the first such start, a one-entry transfer asks whether the store holds the range's first
// entry: if not (it counts from 1, asked from 0), the new transfer starts at the range's first
// again and passes over the entries already held.
TEST(HistoryRead, AnIrregularExchangeGoesBackToTheFirstEntryNotCertain) {
  const Bytes select = reply(0xA4, {1, 0, 0, 0, 4, 0, 6, 0xFF});
  const Bytes done = reply(0xA4, {3, 1, 0, 0, 0, 0, 0xFF, 0xFF});
  const Bytes noEntries = reply(0xA4, {3, 1, 0, 0, 0, 0, 0xFF, 0xFF});
  auto b = ReadRig::block;
  struct Case {
    const char *what;
    int32_t from, to;
    std::vector<Bytes> replies;
    HDReadEnd end;
    bool whole;
    QList<QByteArray> lines;
    std::vector<Bytes> starts;
  } cases[] = {
      {"a block sent again: the store holds the range's first",
       1, 4,
       {select, b(1, 0, 100), b(2, 0, 200), b(2, 1, 200), // the same id: the store did not move on
        b(1, 0, 100),                                      // the range's first is held
        b(7, 0, 200), b(8, 0, 400), done},
       HDReadEnd::Complete, true, linesOf({100, 200, 200, 400}),
       {startOf(1, 4), startOf(1, 1), startOf(3, 4)}},
      {"an answer lost: the store counts from 1, asked from 0",
       0, 3,
       {select, b(1, 0, 100), b(2, 0, 100), Bytes(), // lost
        noEntries,                                    // entry 0 is not held
        b(1, 0, 100), b(2, 0, 100), b(3, 0, 300), done},
       HDReadEnd::StoreEnded, false, linesOf({100, 100, 300}),
       {startOf(0, 3), startOf(0, 0), startOf(0, 3)}},
      {"the end answer lost once every entry is in place",
       1, 3, {select, b(1, 0, 1), b(2, 0, 2), b(3, 0, 3), Bytes()},
       HDReadEnd::Complete, true, linesOf({1, 2, 3}), {startOf(1, 3)}},
      {"a block past the asked last",
       1, 2, {select, b(1, 0, 1), b(2, 0, 2), b(3, 0, 3)},
       HDReadEnd::Complete, true, linesOf({1, 2}), {startOf(1, 2)}},
      {"a start answered by two frames at once (one came late)",
       1, 2,
       {select, b(1, 0, 1), Bytes(), // lost: the answer arrives late, in front of the next start's
        [&] { Bytes two = b(9, 0, 1); const Bytes own = b(1, 0, 1); two.insert(two.end(), own.begin(), own.end()); return two; }(),
        b(1, 0, 1), // the probe
        b(4, 0, 2), done},
       HDReadEnd::Complete, true, linesOf({1, 2}), {startOf(1, 2), startOf(1, 1), startOf(1, 1), startOf(2, 2)}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ReadRig rig;
    rig.comm.replies.assign(c.replies.begin(), c.replies.end());
    rig.m.beginRead(rig.cfg, 0, c.from, c.to, false, rig.now);
    rig.run();
    EXPECT_EQ(rig.m.end, c.end);
    EXPECT_EQ(rig.m.whole(), c.whole);
    EXPECT_TRUE(rig.m.lines == c.lines) << rig.m.lines.bytes().toStdString();
    EXPECT_EQ(rig.m.recvEntryCnt, c.lines.size() - 1);
    EXPECT_EQ(startsOf(rig.comm), c.starts);
    // A new transfer is a terminate, its quiet time and a start: no select again.
    EXPECT_EQ(std::count_if(rig.comm.writes.begin(), rig.comm.writes.end(),
                            [](const Bytes &w) { return w[6] == kHDSelectApp; }),
              1);
  }
}

// Transfers that bring no new entry end the read after the tries; what is certain stays, and only
// the entries whose numbers are certain are named missing.
TEST(HistoryRead, TransfersWithoutProgressEndTheRead) {
  ReadRig rig;
  rig.comm.replies = {reply(0xA4, {1, 0, 0, 0, 4, 0, 6, 0xFF}), ReadRig::block(1, 0, 5), Bytes(),
                      ReadRig::block(1, 0, 5)}; // the probe: entry 1 is held; then silence
  rig.m.beginRead(rig.cfg, 0, 1, 4, false, rig.now);
  rig.run(500);
  EXPECT_EQ(rig.m.end, HDReadEnd::NoProgress);
  EXPECT_TRUE(rig.m.lines == linesOf({5}));
  EXPECT_EQ(startsOf(rig.comm).size(), 6u); // the first transfer, then five without a new entry
  EXPECT_TRUE(rig.m.missingPlacesKnown());
  EXPECT_EQ(rig.m.missing(), (std::vector<HDEntryRun>{{2, 4}}));
  EXPECT_EQ(rig.m.missingCount(), 3);
}

TEST(HistoryRead, TerminateWaitThenGiveUpAfterTheTries) {
  ReadRig rig;
  rig.m.timings.terminateWaitMs = 1000;
  rig.m.beginRead(rig.cfg, 0, 1, 3, false, rig.now);
  HDReadTick(rig.m, rig.line, rig.now); // 3 -> 1
  HDReadTick(rig.m, rig.line, rig.now); // terminate sent
  const size_t afterTerminate = rig.comm.writes.size();
  HDReadTick(rig.m, rig.line, rig.now + 999);
  EXPECT_EQ(rig.m.state, kHDStateTerminateWait);
  HDReadTick(rig.m, rig.line, rig.now + 1000);
  EXPECT_EQ(rig.m.state, kHDStateSelect);
  EXPECT_EQ(rig.comm.writes.size(), afterTerminate);
  rig.run();
  EXPECT_EQ(rig.m.end, HDReadEnd::NoSelect);
  EXPECT_EQ(rig.comm.writes.size(), afterTerminate + 5); // five select requests
}

TEST(HistoryRead, TheTimerWaitsOnlyForTheQuietTimeAfterTheTerminate) {
  ReadRig rig;
  rig.m.timings.terminateWaitMs = 1000;
  rig.comm.replies = {reply(0xA4, {1, 0, 0, 0, 3, 0, 6, 0xFF})};
  rig.m.beginRead(rig.cfg, 0, 1, 3, false, rig.now);
  EXPECT_EQ(rig.m.nextTickMs(rig.now, 10), 0u); // started: nothing to wait for
  HDReadTick(rig.m, rig.line, rig.now);
  EXPECT_EQ(rig.m.nextTickMs(rig.now, 10), 0u); // the terminate goes out next
  // The terminate is sent where the tick count wraps: the quiet time runs across it.
  const uint32_t sent = 0xFFFFFE00u;
  HDReadTick(rig.m, rig.line, sent);
  ASSERT_EQ(rig.m.state, kHDStateTerminateWait);
  struct Case {
    uint32_t afterMs, intervalMs, expected;
  };
  for (const Case &c : {Case{0, 10, 10}, Case{990, 10, 10}, Case{995, 10, 5}, Case{999, 10, 1},
                        Case{1000, 10, 0}, Case{1500, 10, 0}, Case{600, 500, 400}})
    EXPECT_EQ(rig.m.nextTickMs(sent + c.afterMs, c.intervalMs), c.expected) << c.afterMs;
  HDReadTick(rig.m, rig.line, sent + 1000);
  EXPECT_EQ(rig.m.nextTickMs(sent + 1000, 10), 0u); // the select goes out next
  HDReadTick(rig.m, rig.line, sent + 1000);
  EXPECT_EQ(rig.m.state, kHDStateStart);
  EXPECT_EQ(rig.m.nextTickMs(sent + 1001, 10), 0u);
  rig.m.endRead();
  EXPECT_EQ(rig.m.nextTickMs(sent + 1001, 10), 10u); // idle: the page's own interval
}

TEST(HistoryRead, BlocksThatDoNotFitStartTheTransferAgainAndAFailedSendEndsTheRead) {
  const Bytes misfit = reply(0xA5, {1, 0, 10, 0xFC, 0, 0, 0, 0, 0, 0, 1, 2, 3}); // d = total + 8
  ReadRig rig;
  rig.comm.replies = {reply(0xA4, {1, 0, 0, 0, 3, 0, 6, 0xFF}), misfit, ReadRig::block(1, 0, 7)};
  rig.m.beginRead(rig.cfg, 0, 1, 3, false, rig.now);
  for (int i = 0; i < 20 && rig.m.state != kHDStateAcknowledge; ++i)
    HDReadTick(rig.m, rig.line, rig.now += 10);
  EXPECT_EQ(rig.m.state, kHDStateAcknowledge);
  EXPECT_EQ(startsOf(rig.comm), (std::vector<Bytes>{startOf(1, 3), startOf(1, 3)}));
  EXPECT_EQ(rig.m.lines.size(), 2);
  rig.comm.shortBy = 1;
  rig.run();
  EXPECT_EQ(rig.m.end, HDReadEnd::SendFailed);
  EXPECT_EQ(rig.m.lines.size(), 2); // kept for saving

  // Blocks that never fit: the read ends after the tries and says why.
  ReadRig never;
  never.comm.replies = {reply(0xA4, {1, 0, 0, 0, 3, 0, 6, 0xFF}), misfit, misfit, misfit, misfit, misfit};
  never.m.beginRead(never.cfg, 0, 1, 3, false, never.now);
  never.run(500);
  EXPECT_EQ(never.m.end, HDReadEnd::Misfit);
  EXPECT_EQ(never.m.misfitExpected, 12);
  EXPECT_EQ(never.m.misfitReceived, 13);
}

} // namespace
