#pragma once
// Reading one app of the history store entry by entry, as a step machine driven by the page's
// 10 ms timer: terminate any transfer, wait, select the app, start the transfer of the entry
// range, then acknowledge block after block until the store answers an acknowledgement with
// its store information. Each new entry becomes one CSV line.
#include "HDConfig.h"
#include "HDCsvLines.h"
#include "HDFrame.h"
#include "HDStoreInfo.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

// Item bytes of one entry a data block can carry: its rest length byte counts them with 7 more
// (marker, two unused bytes, the 4-byte time stamp) and holds at most 255.
constexpr uint32_t kHDMaxEntryItemBytes = 255 - 7;

// The waits of a read; tests make them short.
struct HDReadTimings {
  uint32_t terminateWaitMs = 1000; // quiet time after the terminate request
  uint16_t tries = 5;              // requests per state without progress
  int recoveryRounds = 3;          // reads again of the entries still missing
};

// Entries first to last (numbered as the read's range numbers them).
struct HDEntryRun {
  int64_t first = 0, last = 0;
  bool operator==(const HDEntryRun &o) const { return first == o.first && last == o.last; }
};

enum HDReadState : uint8_t {
  kHDStateIdle = 0,
  kHDStateTerminate = 1,
  kHDStateTerminateWait = 2,
  kHDStateStarted = 3,
  kHDStateSelect = 4,
  kHDStateStart = 6,
  kHDStateAcknowledge = 8,
};

// How a read ended.
enum class HDReadEnd {
  None,       // still running (or never started)
  Complete,   // the transfer ended (missing() says whether every entry asked for came)
  GaveUp,     // no progress after the tries of one state
  SendFailed, // a request could not be written
  Refused,    // the store answered the start of the transfer with a reply, not a block
  Misfit,     // the store sent blocks whose length does not fit the configuration
};

// What the tick's caller does next.
struct HDReadAction {
  enum Kind { Nothing, Send, SendReceive } kind = Nothing;
  std::vector<uint8_t> request; // 8 data bytes
};

class HDReadMachine {
public:
  HDReadTimings timings;
  uint8_t state = kHDStateIdle;
  uint16_t tryCnt = 0;
  uint32_t startTick = 0;
  uint16_t app = 0;
  int32_t recvEntryCnt = 0;
  uint8_t lastBlockId = 0;
  uint8_t nextSeq = 0;
  int32_t entryFrom = 0, entryTo = 0;
  HDReadEnd end = HDReadEnd::None;
  HDCsvLines lines;        // CSV lines, the header first
  uint8_t refusedCode = 0; // Refused: the reply code
  int misfitExpected = 0;  // Misfit: the data length the configuration gives
  int misfitReceived = 0;  //   and the one received

  // Begins a read of `app` over entries [from, to]; the header line is the first line. The CSV
  // file is to go to `csvFolder` (empty: the process's current folder).
  void beginRead(const HDConfig &cfg, uint16_t readApp, int32_t from, int32_t to, bool chinese,
                 uint32_t nowMs, const QString &csvFolder = QString());
  // Ends a running read at the user's request (the lines stay).
  void endRead();
  bool running() const { return state != kHDStateIdle; }
  // The next tick sends a request (and waits for its answer): nothing to wait for before it.
  bool exchanging() const {
    return state == kHDStateSelect || state == kHDStateStart || state == kHDStateAcknowledge ||
           state == kHDStateTerminate;
  }

  // The timer's interval after a tick (or after beginRead) at nowMs, given the page's tick
  // interval: none before an exchange or a change of state that waits for nothing, and no tick
  // later than the end of the quiet time after the terminate request.
  uint32_t nextTickMs(uint32_t nowMs, uint32_t intervalMs) const;

  // The tick's action; call requestSent() after a Send and, for SendReceive, takeReply() with what arrived.
  HDReadAction onTick(uint32_t nowMs);
  void requestSent(bool ok, uint32_t nowMs);
  // One received frame (a reply of the store or a data block). Returns the store information
  // when it carried one.
  std::optional<HDStoreInfo> takeReply(const HDReply &reply);
  // The timer runs on after the tick.
  bool timerOn() const { return timerOn_; }

  // Entries asked for (0 when the range is empty).
  int64_t askedCount() const {
    const int64_t first = entryFrom < 1 ? 1 : entryFrom;
    return entryTo >= first ? int64_t(entryTo) - first + 1 : 0;
  }
  // Entries asked for that are not among the lines, in order, as runs. Entries that a block of
  // the transfer skipped are read again after it (a new read of each missing run); only what
  // those reads could not bring is missing.
  std::vector<HDEntryRun> missing() const;
  int64_t missingCount() const;
  // A read of missing entries is running.
  bool recovering() const { return recovering_; }
  // Puts the entries the reads again brought into their places among the lines, so the lines
  // are in entry order. Not merged: those entries count as missing and `error` says why.
  bool mergeRecovered(QString &error);

private:
  // Entries a transfer skipped, and the byte place in `lines` where they belong.
  struct Gap {
    qint64 at = 0;
    HDEntryRun run;
  };
  const HDConfig *cfg_ = nullptr;
  bool timerOn_ = false;
  bool haveBlock_ = false;          // a block was accepted since the start request
  uint8_t lastSeq_ = 0;             // sequence number of that block
  int64_t runFrom_ = 0, runTo_ = 0; // entries of the running transfer
  int32_t sentFrom_ = 0;            // the first entry of the user's range, as typed
  int64_t lastEntry_ = 0;           // entry number of the last accepted block
  bool misfit_ = false;             // a block that does not fit came since the last progress
  bool recovering_ = false;
  int round_ = 0;
  std::vector<Gap> gaps_;
  std::vector<HDEntryRun> queue_;           // runs still to read in this round
  std::map<int64_t, QByteArray> recovered_; // lines of entries read again, each with its CR LF
  std::map<int64_t, int> recoveredLines_;   // their line counts
  HDReadAction request(std::vector<uint8_t> data);
  void acceptBlock(const HDReply &reply);
  void transferEnded();
  void nextRecoveryRead();
  void beginTransfer(int64_t from, int64_t to);
};

// One tick of the read over the history line: the machine's action, its send and its receive.
// Returns the store information a reply carried, if any.
std::optional<HDStoreInfo> HDReadTick(HDReadMachine &m, HDLine &line, uint32_t nowMs);
