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
#include <optional>

// The waits of a read; tests make them short.
struct HDReadTimings {
  uint32_t terminateWaitMs = 1000; // quiet time after the terminate request
  uint16_t tries = 5;              // requests per state without progress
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
  Complete,   // the store answered the last acknowledgement with its store information
  GaveUp,     // no progress after the tries of one state
  SendFailed, // a request could not be written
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
  HDCsvLines lines; // CSV lines, the header first

  // Begins a read of `app` over entries [from, to]; the header line is the first line. The CSV
  // file is to go to `csvFolder` (empty: the process's current folder).
  void Start(const HDConfig &cfg, uint16_t readApp, int32_t from, int32_t to, bool chinese, uint32_t nowMs,
             const QString &csvFolder = QString());
  // Ends a running read at the user's request (the lines stay).
  void Stop();
  bool running() const { return state != kHDStateIdle; }

  // The tick's action; call Sent() after a Send and, for SendReceive, Reply() with what arrived.
  HDReadAction Tick(uint32_t nowMs);
  void Sent(bool ok, uint32_t nowMs);
  // One received frame (a reply of the store or a data block). Returns the store information
  // when it carried one.
  std::optional<HDStoreInfo> Reply(const HDReply &reply);
  // The timer runs on after the tick.
  bool timerOn() const { return timerOn_; }

private:
  const HDConfig *cfg_ = nullptr;
  bool timerOn_ = false;
  bool haveBlock_ = false; // a block was accepted since the start request
  uint8_t lastSeq_ = 0;    // sequence number of that block
  HDReadAction request(std::vector<uint8_t> data);
  void acceptBlock(const HDReply &reply);
};

// One tick of the read over the history line: the machine's action, its send and its receive.
// Returns the store information a reply carried, if any.
std::optional<HDStoreInfo> HDReadTick(HDReadMachine &m, HDLine &line, uint32_t nowMs);
