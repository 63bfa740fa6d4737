#pragma once
// The live monitor's poll as a step machine, free of widgets and of the line: the test sequence,
// one exchange per tick for the address being polled (analog values, alarm information, version),
// then a tick that publishes what was read; the misses, the failure messages and the stale-data
// period. A tick starts with start(), which says what to send; the reply (or the failed send)
// finishes it. LivePollRun carries a tick over the line path.
#include "LinePath.h"
#include "LiveDecode.h"
#include "MsgKind.h"
#include "RecordFile.h"

#include <QString>
#include <cstdint>
#include <vector>

class QTextCodec;
struct CommLink;

namespace live {

// Requests of the poll: two ASCII-hex commands (CID2) and one binary command.
constexpr uint8_t kCid2Analog = 0x42; // analog values
constexpr uint8_t kCid2Alarm = 0x44;  // alarm information
constexpr uint8_t kCmdVersion = 0x33; // firmware version; one data byte, 0
constexpr int kSequenceMax = 16;      // addresses in the test sequence
constexpr int kMissesPerAddress = 3;  // unanswered requests before the poll moves on

// What the poll does next for an address of the test sequence.
enum class AdrStep : uint8_t { Analog, Alarm, Version, Publish };

struct PollMessage {
  QString text;
  MsgKind kind;
};

// What a tick needs from outside: the language of its messages and decodes, and the line's CID1.
struct PollSettings {
  bool chinese = false;        // Chinese texts
  bool englishOs = false;      // the system runs in English (the degree sign of the units)
  uint8_t ttCid1 = 0x4A;       // CID1 of the ASCII-hex requests
  QTextCodec *codec = nullptr; // code page of the version text
};

// One request of a tick and how its reply is awaited.
struct PollRequest {
  std::vector<uint8_t> frame;
  int32_t waitMs = 0;
  bool binary = false; // the binary frame (version), else the ASCII-hex frame
};

enum class TickEnd {
  Idle,      // the sequence is empty: nothing was sent
  Pending,   // a request is to be sent; sendFailed() or replied() finishes the tick
  Halted,    // the request could not go out (or the line is not usable): the poll stops
  Exchanged, // a request went out and its reply (or its absence) was handled
  Published, // the pack's values are ready to show
};

// What one tick did, for the window to show.
struct PollTick {
  TickEnd end = TickEnd::Idle;
  bool polled = false; // an index of the sequence was polled: index, address and step are set
  int index = 0;       // sequence index of the tick (the one the list marks)
  uint8_t address = 0;
  AdrStep step = AdrStep::Analog; // the step the tick ran
  bool decoded = false;           // an analog or alarm decode ran: the pack's rows may have changed
  bool versionRead = false;       // version holds the version text read
  QString version;
  std::vector<PollMessage> messages; // in order; the last one is what the status line keeps
  // Published: the snapshot of the pack polled.
  uint32_t rxCnt = 0, txCnt = 0;
  uint8_t runState = 0; // 0 standing, 1 charging, 2 discharging
  double soc = 0;
  uint8_t mosStatus = 0; // bit 0 DMOS, 1 CMOS, 2 current limiter, 3 heater
  QString alarmText, protectText;
};

class LivePoll {
public:
  LivePoll();

  // ---- the test sequence ----
  // Address 1 alone, as at start.
  void sequenceStart();
  // Empties the sequence (the steps and counters stay).
  void sequenceClear();
  // A new sequence of up to n addresses from start (within 0..15): counters, record chains and
  // the first round start afresh. Returns how many addresses were added.
  int sequenceFromRange(int start, int n);
  enum class AddResult { Added, Present, Full };
  // Appends one address; its alarm request comes first.
  AddResult sequenceAdd(int address);
  bool sequenceHas(int address) const;
  // Counters zero, every record chain starts a new file.
  void countersReset();

  // ---- ticks ----
  // Starts a tick at tickMs. Idle: the sequence is empty. Published: the tick is done, its
  // snapshot is in the result. Pending: request holds the frame to send; finish with sendFailed()
  // or replied().
  PollTick start(uint32_t tickMs, const PollSettings &settings, PollRequest &request);
  // The request did not go out whole (status of the send): the tick ends halted.
  void sendFailed(PollTick &tick, LineStatus status);
  // The reply's receive status and bytes.
  void replied(PollTick &tick, LineStatus status, const uint8_t *bytes, int count);
  // The line could not be used at all (no library, port closed): the tick ends halted.
  PollTick lineUnusable(LineStatus status, const PollSettings &settings);

  // ---- stale data ----
  // True once the stale period has passed since the last publish (or the last clearing), and
  // then the period starts again.
  bool staleDue(uint32_t nowMs);

  // ---- state, read by the window's displays and by tests ----
  uint8_t testAdrSeq[kSequenceMax] = {};
  uint16_t testAdrCnt = 0;
  uint16_t testAdrIdx = 0;
  AdrStep testAdrStep[kSequenceMax] = {}; // all Analog
  uint32_t txCnt[kSequenceMax] = {};
  uint32_t rxCnt[kSequenceMax] = {};
  uint16_t missCnt = 0;
  bool firstRoundDone = false;
  uint32_t lastGoodTick = 0;
  uint16_t packRowCnt = 0;  // rows of the pack last decoded (0 after a new sequence or round)
  uint16_t savedRowCnt = 0; // rows at the last publish, which the stale clearing blanks
  PackDecode pack;          // decode results of the pack being polled
  TelemetryCustom custom;   // the extra rows of "TelemetryCustom.ini"
  RecordChains records;     // one record file chain per sequence index
  // Waits: receive waits and the stale-data period (tests shorten them).
  int32_t ttWaitMs = 500;
  int32_t versionWaitMs = 512;
  uint32_t staleClearMs = 10000;

private:
  void finishTick();
  void nextAddress();
  void readFailed(PollTick &tick, bool thirdMiss);
  void analogOrAlarmReplied(PollTick &tick, const uint8_t *bytes, int count);
  void versionReplied(PollTick &tick, const uint8_t *bytes, int count);
  void publish(PollTick &tick, uint32_t tickMs);
  PollSettings settings_;
};

// Runs one tick over the line path: the line's checks, the send, the receive. The frame log
// follows the link's switch.
PollTick LivePollRun(LivePoll &poll, CommLink &link, uint32_t tickMs, const PollSettings &settings);

} // namespace live
