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
#include <functional>
#include <optional>
#include <vector>

// Item bytes of one entry a data block can carry: its rest length byte counts them with 7 more
// (marker, two unused bytes, the 4-byte time stamp) and holds at most 255.
constexpr uint32_t kHDMaxEntryItemBytes = 255 - 7;

// The waits of a read; tests make them short.
struct HDReadTimings {
  uint32_t terminateWaitMs = 1000; // quiet time after the terminate request
  uint16_t tries = 5;              // requests per state without progress
  int recoveryRounds = 3;          // reads of one stretch again before its entries count as lost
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
  Complete,   // the transfer ended (whole() says whether the lines hold every entry asked for)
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

// Entries are numbered as the range was sent (its low 24 bits), and each accepted block with the
// entry marker is one entry. The store sends the range's entries in order, one block per
// request, so a block can be lost only where an acknowledgement brought no block: such places
// are noted with the raw entries around them. When the transfer ends with entries missing, each
// such stretch is read again from the last entry before it, and the entries read again go in
// only where they line up, byte for byte, with the entries held on both sides; the id of a block
// tells nothing about its place. A stretch that cannot be read whole again, or does not line up,
// ends the recovery: the lines then hold what arrived, in order, and the count of what is missing.
class HDReadMachine {
public:
  HDReadTimings timings;
  uint8_t state = kHDStateIdle;
  uint16_t tryCnt = 0;
  uint32_t startTick = 0;       // the current state's reference tick (the quiet time's start)
  uint32_t elapsedFromTick = 0; // the read's own start: the first terminate request
  uint16_t app = 0;
  int32_t recvEntryCnt = 0; // entries in the lines (the header aside)
  uint8_t lastBlockId = 0;
  uint8_t nextSeq = 0;
  int32_t entryFrom = 0, entryTo = 0; // the range as typed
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

  // Entries asked for by the range as sent (last - first + 1), 0 when it is empty.
  int64_t askedCount() const { return sentTo_ >= sentFrom_ ? int64_t(sentTo_) - sentFrom_ + 1 : 0; }
  // The lines hold exactly the entries asked for, each once, in order (after mergeRecovered()).
  bool whole() const { return recvEntryCnt == askedCount(); }
  // Entries asked for that the lines lack (0 when they hold more than was asked for).
  int64_t missingCount() const { return qMax<int64_t>(0, askedCount() - recvEntryCnt); }
  // The places of the missing entries are known for certain; missing() then names them.
  bool missingPlacesKnown() const;
  std::vector<HDEntryRun> missing() const;
  // Puts the entries read again into their places among the lines. Not merged: those entries
  // count as missing, in places not known, and `error` says why.
  bool mergeRecovered(QString &error);

private:
  // A held entry: its raw bytes (time stamp and items) and the byte place its line starts at.
  struct Held {
    QByteArray raw;
    qint64 at = 0;
  };
  // A place where acknowledgements brought no block: `failures` of them, after `pos` held
  // entries (the last of them `anchor`), and the entries held after it.
  struct Stretch {
    int64_t pos = 0;
    QByteArray anchor;
    int failures = 0;
    std::vector<Held> after;
    bool last = false; // runs to the end of the range: every entry held after it is in `after`
    size_t wanted() const { return static_cast<size_t>(failures) + 2; }
  };
  struct Insertion {
    qint64 at = 0;
    QByteArray bytes;
    int lines = 0;
  };
  const HDConfig *cfg_ = nullptr;
  bool timerOn_ = false;
  bool haveBlock_ = false;             // a block was accepted since the start request
  uint8_t lastSeq_ = 0;                // sequence number of that block
  int64_t runFrom_ = 0, runTo_ = 0;    // entries of the running transfer
  uint32_t sentFrom_ = 0, sentTo_ = 0; // the range as sent: the low 24 bits of the numbers typed
  bool misfit_ = false;                // a block that does not fit came since the last progress
  int64_t held_ = 0;                   // entries of the first transfer in the lines
  QByteArray lastRaw_;                 // the last of them
  qint64 endAt_ = 0;                   // the byte place after them
  std::vector<Stretch> stretches_;
  // Recovery: the stretch being read again, its attempts, what came, what lines up.
  bool recovering_ = false;
  size_t stretch_ = 0;
  int attempts_ = 0;
  bool anchored_ = false;
  bool unresolved_ = false; // a stretch could not be placed: later places are not known
  std::vector<std::pair<QByteArray, QByteArray>> window_; // raw and line of each entry read again
  std::vector<Insertion> insertions_;                     // lined up, not yet merged
  int64_t found_ = 0;                                     // entries in insertions_ or merged
  bool mergeFailed_ = false;
  HDReadAction request(std::vector<uint8_t> data);
  void acceptBlock(const HDReply &reply);
  void noteFailure();
  void transferEnded();
  void windowEnded(bool whole);
  void nextWindow();
  void finish();
  void beginTransfer(int64_t from, int64_t to);
};

// One tick of the read over the history line: the machine's action, its send and its receive.
// Returns the store information a reply carried, if any. whileSent (when given) runs between a
// request that awaits a reply and the reading of that reply: the window draws then, while the
// request crosses the line, rather than between a reply and the next request.
std::optional<HDStoreInfo> HDReadTick(HDReadMachine &m, HDLine &line, uint32_t nowMs,
                                      const std::function<void()> &whileSent = {});
