/*
 * Drives the live monitor's poll one tick at a time over a sequence of up to 16 addresses. Each
 * address moves through four steps: an analog request, an alarm request, a version request, and
 * then a publish tick that sends nothing and copies the decoded pack into the tick. testAdrStep
 * holds each slot's step and testAdrIdx holds the slot polled next. start() builds the frame for
 * the current step; LivePollRun sends it and passes the receive result to replied(), or a failed
 * send to sendFailed(). Unanswered requests are repeated until three misses in a row, after which
 * the poll reports the failure and moves on to the next address.
 */
#include "LivePoll.h"

#include "CommLink.h"
#include "Rs485Codec.h"
#include "Tick.h"
#include "TtCodec.h"

#include <array>

namespace live {

LivePoll::LivePoll() = default;

// ---- the test sequence ----

void LivePoll::sequenceStart() {
  // Every slot goes back to Analog, so each address's first pass begins with the analog request.
  for (int i = 0; i < kSequenceMax; ++i) {
    testAdrSeq[i] = 0;
    testAdrStep[i] = AdrStep::Analog;
  }
  testAdrCnt = 1;
  testAdrIdx = 0;
  testAdrSeq[0] = 1;
  missCnt = 0;
  // Clearing firstRoundDone makes finishTick() undo the step progress of the very next tick.
  firstRoundDone = false;
}

// Only the addresses, count and index are cleared; the steps, tx/rx counters and miss count keep
// their values.
void LivePoll::sequenceClear() {
  for (uint8_t &a : testAdrSeq)
    a = 0;
  testAdrCnt = 0;
  testAdrIdx = 0;
}

bool LivePoll::sequenceHas(int address) const {
  for (int i = 0; i < testAdrCnt; ++i)
    if (testAdrSeq[i] == address)
      return true;
  return false;
}

// Addresses run from start upward for n tries, stopping at 16; negatives and duplicates are
// skipped. Example: start 14, n 5 adds 14 and 15 and returns 2; start -2, n 4 adds 0 and 1 and
// returns 2.
int LivePoll::sequenceFromRange(int start, int n) {
  sequenceClear();
  int added = 0;
  for (int k = 0, a = start; k < n && a < kSequenceMax; ++k, ++a) {
    if (a < 0 || sequenceHas(a) || testAdrCnt >= kSequenceMax)
      continue;
    testAdrSeq[testAdrCnt] = uint8_t(a);
    testAdrStep[testAdrCnt] = AdrStep::Analog;
    ++testAdrCnt;
    ++added;
  }
  // Starting the record chains afresh means the next record of each index opens a new file.
  countersReset();
  testAdrIdx = 0;
  firstRoundDone = false;
  packRowCnt = 0;
  return added;
}

LivePoll::AddResult LivePoll::sequenceAdd(int address) {
  // A duplicate is reported as Present before fullness is checked, so a full sequence still
  // answers Present for an address it already holds.
  if (sequenceHas(address))
    return AddResult::Present;
  if (testAdrCnt >= kSequenceMax || address < 0)
    return AddResult::Full;
  testAdrSeq[testAdrCnt] = uint8_t(address);
  testAdrStep[testAdrCnt] = AdrStep::Alarm; // the alarm request comes first for it
  ++testAdrCnt;
  return AddResult::Added;
}

void LivePoll::countersReset() {
  records.resetAll();
  for (int i = 0; i < kSequenceMax; ++i)
    txCnt[i] = rxCnt[i] = 0;
}

// ---- ticks ----

PollTick LivePoll::lineUnusable(LineStatus status, const PollSettings &settings) {
  PollTick tick;
  tick.end = TickEnd::Halted;
  tick.messages.push_back({LineStatusText(status, settings.chinese), MsgKind::Red});
  return tick;
}

PollTick LivePoll::start(uint32_t tickMs, const PollSettings &settings, PollRequest &request) {
  settings_ = settings;
  PollTick tick;
  // An empty sequence sends nothing and returns an Idle tick; finishTick() still marks the first
  // round done.
  if (testAdrCnt == 0) {
    finishTick();
    return tick;
  }
  // The index passes the count after publish() or nextAddress() advance past the last slot, or
  // after the sequence shrinks; wrapping to 0 makes the poll cycle.
  if (testAdrIdx >= testAdrCnt)
    testAdrIdx = 0;
  tick.polled = true;
  tick.index = testAdrIdx;
  tick.address = testAdrSeq[testAdrIdx];
  tick.step = testAdrStep[testAdrIdx];
  request = PollRequest();
  switch (tick.step) {
  case AdrStep::Analog:
  case AdrStep::Alarm: {
    // The buffer is first sized to the maximum, then shrunk to the length the builder returns. A
    // length of 0 leaves an empty frame, which LivePollRun treats as a failed send.
    request.frame.resize(kTtSendBuffer);
    const uint8_t cid2 = tick.step == AdrStep::Analog ? kCid2Analog : kCid2Alarm;
    request.frame.resize(
        size_t(TtBuildFrame(tick.address, settings.ttCid1, cid2, 0, nullptr, request.frame.data())));
    request.waitMs = ttWaitMs;
    break;
  }
  case AdrStep::Version: {
    const uint8_t zero = 0;
    request.frame.resize(kRs485MaxData + 5);
    request.frame.resize(size_t(Rs485BuildFrame(tick.address, kCmdVersion, 1, &zero, request.frame.data())));
    request.waitMs = versionWaitMs;
    request.binary = true;
    break;
  }
  // The Publish step sends no request; the tick ends Published as soon as it starts.
  default:
    publish(tick, tickMs);
    finishTick();
    return tick;
  }
  tick.end = TickEnd::Pending;
  return tick;
}

void LivePoll::sendFailed(PollTick &tick, LineStatus status) {
  if (status == LineStatus::Ok) // a frame that could not be built went nowhere
    status = LineStatus::SendFailed;
  // The version's failure is red; the ASCII-hex requests' is black.
  tick.messages.push_back({LineStatusText(status, settings_.chinese),
                           tick.step == AdrStep::Version ? MsgKind::Red : MsgKind::Black});
  // The step and miss count are left as they are, so a later tick would resend the same request.
  tick.end = TickEnd::Halted;
  finishTick();
}

void LivePoll::replied(PollTick &tick, LineStatus status, const uint8_t *bytes, int count) {
  tick.end = TickEnd::Exchanged;
  // txCnt counts every exchange, answered or not, while rxCnt counts only valid frames from the
  // polled address.
  ++txCnt[tick.index];
  if (status != LineStatus::Ok)
    count = 0;
  if (tick.step == AdrStep::Version)
    versionReplied(tick, bytes, count);
  else
    analogOrAlarmReplied(tick, bytes, count);
  finishTick();
}

void LivePoll::analogOrAlarmReplied(PollTick &tick, const uint8_t *bytes, int count) {
  const int idx = tick.index;
  const uint8_t a = tick.address;
  std::array<uint8_t, kCommRxBufferSize> info;
  uint8_t adr = 0, rtn = 0;
  // A reply too short to be a frame is no frame.
  const uint16_t got = count >= kTtMinFrame ? TtParseFrame(bytes, count, settings_.ttCid1, adr, rtn,
                                                           info.data(), int(info.size()))
                                            : 0;
  // An invalid frame or one from another address is a miss and the step stays, so the request is
  // repeated. The first two misses return silently; the third reports the failure and moves to the
  // next address.
  if (!(got & kFrameValid) || adr != a) {
    if (++missCnt >= kMissesPerAddress)
      readFailed(tick, true);
    return;
  }
  ++rxCnt[idx];
  // A valid frame with a nonzero RTN fails at once, without the repeats a miss gets.
  if (rtn != 0) {
    readFailed(tick, false);
    return;
  }
  // The low 15 bits of the parse result give the INFO length.
  const int len = got & 0x7FFF;
  if (tick.step == AdrStep::Analog) {
    // A reply that cannot be decoded whole counts as a failed read; the pack stays as it was.
    if (decodeAnalog(info.data(), len, a, custom, settings_.englishOs, pack) != DecodeStatus::Ok) {
      readFailed(tick, false);
      return;
    }
    missCnt = 0;
    tick.decoded = true;
    packRowCnt = pack.packRowCnt;
    testAdrStep[idx] = AdrStep::Alarm;
    return;
  }
  // The alarm decode may change the pack even when it fails, so decoded and the row count are
  // taken before its status is checked.
  const DecodeStatus st = decodeAlarm(info.data(), len, settings_.chinese, pack);
  tick.decoded = true;
  packRowCnt = pack.packRowCnt;
  switch (st) {
  case DecodeStatus::Ok:
  // A temperature count mismatch still counts as a good alarm read.
  case DecodeStatus::TempCountMismatch:
    missCnt = 0;
    testAdrStep[idx] = AdrStep::Version;
    break;
  case DecodeStatus::CellCountMismatch: // dropped without a message
    nextAddress();
    break;
  default:
    readFailed(tick, false);
    break;
  }
}

void LivePoll::versionReplied(PollTick &tick, const uint8_t *bytes, int count) {
  const int idx = tick.index;
  const QString as = QString::number(tick.address);
  const bool cn = settings_.chinese;
  std::array<uint8_t, kCommRxBufferSize> payload;
  uint8_t adr = 0, cmd = 0;
  const uint16_t got = count > 0 ? Rs485ParseFrame(bytes, count, adr, cmd, payload.data()) : 0;
  if (!(got & kFrameValid) || adr != tick.address) {
    if (++missCnt >= kMissesPerAddress) {
      tick.messages.push_back(
          {cn ? QString::fromUtf8("地址 ") + as + QString::fromUtf8("读取版本号失败!")
              : QStringLiteral("Address ") + as + QStringLiteral(" read version number failed!"),
           MsgKind::Red});
      nextAddress();
    }
    return;
  }
  ++rxCnt[idx];
  // A valid frame that answers another command fails at once, without repeats.
  if (cmd != kCmdVersion) {
    tick.messages.push_back(
        {cn ? QString::fromUtf8("地址 ") + as + QString::fromUtf8(" 读取版本号失败!")
            : QStringLiteral("Failed to read version number for address ") + as + QStringLiteral(" !"),
         MsgKind::Red});
    nextAddress();
    return;
  }
  missCnt = 0;
  tick.versionRead = true;
  tick.version = decodeVersion(payload.data(), got & 0x7FFF, settings_.codec);
  // With the step at Publish, the next start() publishes without sending anything.
  testAdrStep[idx] = AdrStep::Publish;
}

void LivePoll::publish(PollTick &tick, uint32_t tickMs) {
  const int idx = tick.index;
  tick.end = TickEnd::Published;
  tick.rxCnt = rxCnt[idx];
  tick.txCnt = txCnt[idx];
  tick.runState = runStateOfCurrent(pack.summary[kSumRunCurrent]);
  tick.soc = pack.summary[kSumSoc];
  tick.mosStatus = pack.mosStatus;
  tick.alarmText = pack.alarmInfoText;
  tick.protectText = pack.protectInfoText;
  // The slot goes back to Analog for its next pass, lastGoodTick restarts the stale period, and
  // the index moves on; start() wraps it when needed.
  testAdrStep[idx] = AdrStep::Analog;
  lastGoodTick = tickMs;
  savedRowCnt = packRowCnt;
  ++testAdrIdx;
}

// The first tick after start or after a new sequence: its exchange counts, then all starts afresh.
void LivePoll::finishTick() {
  // Runs only once per new sequence. The exchanges of that first tick stay counted, but its step
  // progress is undone, so polling starts from index 0 with analog requests.
  if (firstRoundDone)
    return;
  for (AdrStep &s : testAdrStep)
    s = AdrStep::Analog;
  testAdrIdx = 0;
  packRowCnt = 0;
  firstRoundDone = true;
}

void LivePoll::nextAddress() {
  missCnt = 0;
  // testAdrIdx equals tick.index here because start() wraps the index before polling.
  testAdrStep[testAdrIdx] = AdrStep::Analog;
  ++testAdrIdx;
}

void LivePoll::readFailed(PollTick &tick, bool thirdMiss) {
  const QString a = QString::number(tick.address);
  const bool cn = settings_.chinese;
  QString text;
  // Only the Analog and Alarm steps reach this, so any step other than Analog gets the alarm text.
  if (tick.step == AdrStep::Analog)
    text =
        cn ? QString::fromUtf8("地址 ") + a + QString::fromUtf8(" 读取遥测量信息失败!")
           : QStringLiteral("Address ") + a + QStringLiteral(" read remote measurement information failed!");
  else
    text = cn ? QString::fromUtf8("地址 ") + a +
                    QString::fromUtf8(thirdMiss ? " 读取遥信量信息失败!" : "读取遥信量信息失败!")
              : QStringLiteral("Address ") + a + QStringLiteral(" read remote signaling information failed!");
  tick.messages.push_back({text, MsgKind::Red});
  nextAddress();
}

// ---- stale data ----

bool LivePoll::staleDue(uint32_t nowMs) {
  // Example with the default 10000 ms and a publish at tick 5000: a call at 16000 returns true and
  // moves lastGoodTick to 16000, so the next true comes only after 26000.
  if (!IsTickTimeOut(lastGoodTick, nowMs, staleClearMs))
    return false;
  lastGoodTick = nowMs;
  return true;
}

// ---- over the line path ----

PollTick LivePollRun(LivePoll &poll, CommLink &link, uint32_t tickMs, const PollSettings &settings) {
  // These checks run before start(), so a line that cannot be used leaves the poll's state
  // untouched.
  if (!link.commApiOk)
    return poll.lineUnusable(LineStatus::NoLibrary, settings);
  if (!link.portConnected)
    return poll.lineUnusable(LineStatus::NotConnected, settings);
  PollSettings s = settings;
  // The link's CID1 replaces whatever CID1 the caller passed.
  s.ttCid1 = link.ttCid1;
  PollRequest request;
  PollTick tick = poll.start(tickMs, s, request);
  // Idle and Published ticks have nothing to send.
  if (tick.end != TickEnd::Pending)
    return tick;
  if (request.frame.empty()) {
    poll.sendFailed(tick, LineStatus::SendFailed);
    return tick;
  }
  LineLog log;
  log.on = link.frameLogOn;
  // A reply too short to be an ASCII-hex frame is not logged.
  log.rxLogMin = request.binary ? 1 : kTtMinFrame;
  const LineStatus sent = LineSend(link, request.frame.data(), int(request.frame.size()), log);
  if (sent != LineStatus::Ok) {
    poll.sendFailed(tick, sent);
    return tick;
  }
  std::array<uint8_t, kCommRxBufferSize> reply;
  int count = 0;
  // The reply-length function matches the request's frame kind, binary or ASCII-hex.
  const LineStatus received = LineReceive(
      link, request.waitMs, request.binary ? Rs485ReplyLength : TtReplyLength, log, reply.data(), count);
  // replied() also gets failed receives and counts them as misses.
  poll.replied(tick, received, reply.data(), count);
  return tick;
}

} // namespace live
