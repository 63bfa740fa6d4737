#pragma once
// Reading one app of the history store entry by entry, as a step machine driven by the page's
// 10 ms timer: terminate any transfer, wait, select the app, start the transfer of the entry
// range, then acknowledge block after block until the store answers an acknowledgement with
// its store information. Each entry becomes one CSV line.
//
// A block carries no entry number, so an entry's place is certain only by how it arrived: while
// every exchange of a transfer is regular (each request answered in time by exactly one new,
// valid block, and no more blocks than the transfer asked for), the k-th block is the k-th entry
// the store holds in the transfer's range. Only such entries go into the lines; nothing is ever
// placed by matching its bytes. At the first irregular exchange the transfer is given up, and a
// new one starts from the first entry whose place is not yet certain.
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
// Entry numbers travel as 24 bits.
constexpr int64_t kHDMaxEntryNumber = 0xFFFFFF;
inline bool HDEntryNumberFits(int64_t n) {
  return n >= 0 && n <= kHDMaxEntryNumber;
}

// The waits of a read; tests make them short.
struct HDReadTimings {
  uint32_t terminateWaitMs = 1000; // quiet time after the terminate request
  uint16_t tries = 5;              // select requests, or transfers, in a row without progress
};

// Entries first to last, by their numbers.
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
  None,        // still running (or never started)
  Complete,    // every asked entry's place is certain (whole() says whether each carried an entry)
  StoreEnded,  // a regular transfer ended early: the store holds no more entries of the range
  NoSelect,    // the select request went unanswered for all its tries
  NoProgress,  // the tries of new transfers brought no new entry
  SendFailed,  // a request could not be written
  Refused,     // the store answered the start of the range with a reply, not a block
  Misfit,      // the store sent blocks whose length does not fit the configuration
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
  uint16_t tryCnt = 0;          // select requests without the app's reply
  uint32_t startTick = 0;       // the current state's reference tick (the quiet time's start)
  uint32_t elapsedFromTick = 0; // the read's own start: its first terminate request
  uint16_t app = 0;
  int32_t recvEntryCnt = 0; // entries in the lines (the header aside)
  uint8_t lastBlockId = 0;  // id of the last block of the running transfer
  int32_t entryFrom = 0, entryTo = 0; // the range
  HDReadEnd end = HDReadEnd::None;
  HDCsvLines lines;        // CSV lines, the header first
  uint8_t refusedCode = 0; // Refused: the reply code
  int misfitExpected = 0;  // Misfit: the data length the configuration gives
  int misfitReceived = 0;  //   and the one received

  // Begins a read of `app` over entries [from, to], both of which must fit 24 bits
  // (HDEntryNumberFits); the header line is the first line. The CSV file is to go to `csvFolder`
  // (empty: the process's current folder).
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

  // The tick's action; call requestSent() after a Send and, for SendReceive, takeReply() with
  // what arrived (an invalid or empty reply when nothing valid did).
  HDReadAction onTick(uint32_t nowMs);
  void requestSent(bool ok, uint32_t nowMs);
  // The answer to the request just sent; `alone`: nothing else came with it. Returns the store
  // information when it carried one.
  std::optional<HDStoreInfo> takeReply(const HDReply &reply, bool alone = true);
  // The answer to the next request opens a transfer: whatever else is on the line with it must be
  // seen (an old answer that arrived late, glued in front of it, would pass for its first block).
  bool opensTransfer() const { return state == kHDStateStart; }
  // The timer runs on after the tick.
  bool timerOn() const { return timerOn_; }

  // Entries asked for (last - first + 1), 0 when the range is empty.
  int64_t askedCount() const { return asked_; }
  // The lines hold exactly the asked entries, each once, in order.
  bool whole() const { return asked_ > 0 && certain_ == asked_ && recvEntryCnt == asked_; }
  // Entries of the range whose place is certain: those in the lines and those whose block
  // carried no entry.
  int64_t certainCount() const { return certain_; }
  // Entries asked for that the lines lack.
  int64_t missingCount() const { return asked_ - recvEntryCnt; }
  // The entry numbers of what the lines hold are certain (the store was seen to hold the range's
  // first entry, nothing is held, or every asked place is): missing() then names the asked
  // entries the lines lack.
  bool missingPlacesKnown() const {
    return missingCount() > 0 && (base_ == Base::AtFirst || certain_ == 0 || certain_ == asked_);
  }
  std::vector<HDEntryRun> missing() const;
  // New transfers begun because an exchange was irregular (the probe of the range's first entry
  // included).
  int goBacks() const { return goBacks_; }

private:
  // Where the store's entries of the range begin, as far as known.
  enum class Base {
    Unknown, // not asked: the first transfer began with the store's first entry of the range
    AtFirst, // the store holds the range's first entry: the k-th certain entry is number first + k
    Later,   // it does not: a new transfer starts at the range's first entry again and passes
             // over the entries already certain
  };
  // Why the current transfer runs.
  enum class Purpose {
    Read,  // entries
    Probe, // does the store hold the range's first entry? (a one-entry transfer)
  };

  const HDConfig *cfg_ = nullptr;
  bool timerOn_ = false;
  int64_t asked_ = 0;
  int64_t certain_ = 0;                  // entries of the range whose place is certain
  std::vector<HDEntryRun> markerless_;   // certain places whose block carried no entry (offsets)
  Base base_ = Base::Unknown;
  bool selectNeeded_ = true;             // the read's first transfer selects the app first
  bool firstTransfer_ = true;
  int noProgress_ = 0;                   // transfers begun since the last new certain entry
  int goBacks_ = 0;
  bool misfit_ = false;                  // a block that does not fit came since the last progress
  // The running transfer.
  Purpose purpose_ = Purpose::Read;
  int64_t runFrom_ = 0, runTo_ = 0; // the range it asked for
  int64_t runBlocks_ = 0;           // regular blocks it brought
  int64_t skip_ = 0;                // its first blocks that are entries already certain
  bool haveBlock_ = false;          // it brought a block

  HDReadAction request(std::vector<uint8_t> data);
  void takeBlock(const HDReply &reply);
  void storeAnswered(uint8_t code);
  void irregular();
  void beginTransfer(Purpose purpose, int64_t from, int64_t to, int64_t skip);
  void finish(HDReadEnd how);
};

// One tick of the read over the history line: the machine's action, its send and its receive.
// Returns the store information a reply carried, if any. The answer to the start of a transfer is
// followed by a look at the line for the byte interval: anything more makes it irregular. whileSent (when given) runs between a
// request that awaits a reply and the reading of that reply: the window draws then, while the
// request crosses the line, rather than between a reply and the next request.
std::optional<HDStoreInfo> HDReadTick(HDReadMachine &m, HDLine &line, uint32_t nowMs,
                                      const std::function<void()> &whileSent = {});
