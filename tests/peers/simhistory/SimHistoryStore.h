#pragma once
// A simulated history store (RTDS) of a BMS, answering the "ZV" history frames on a SimBms bus
// through a raw responder. Its frame layout and CRC-16/MODBUS are written here on their own.
//
// The store holds apps of entries; each entry is a 4-byte time stamp (big-endian seconds) and
// the app's item bytes. Entries are numbered from 1 (or from 0, as some stores count). Requests (command
// 0xA4, data byte 0 the sub-command): 1 select app (reply code 1), 2 start a transfer of an entry range (the
// first data block), 4 acknowledge (the next block, or code 3 after the last), 5 terminate (no reply), 6
// erase an app or, with 0xFF, every app (code 3), 7 entry counts (code 1), 8 capacity (code 2), 9 store
// information (code 3). A data block (command 0xA5) carries a block id (1, 2, ... modulo 256, or 1 ... 255
// then 1 again for a store whose ids skip 0), sequence number 0, the rest length, the entry marker 0xFC, two
// zero bytes and the entry. A frame with an address byte is answered only at the store's address, with the
// address.
//
// Faults, each for one block of a transfer (blocks counted from 0) and once: the acknowledgement
// after block k is dropped (no answer), block k is sent again in place of block k + 1, block k
// goes out with a spoiled CRC (and again intact on the next request), block k goes out in two
// pieces with a pause between them (as an adapter's latency splits it: the tail reaches the line
// only in front of the store's next answer, at least the pause after the first piece), block k is
// lost on the line after the store moved on, block k comes late (whole, glued in front of the
// store's next answer), every acknowledgement after block k is answered with block k again, or
// the store falls silent after block k (for good, or for a number of requests). A store may also
// refuse every start of a transfer after the first n, and send entries past the asked last.
//
// A transfer whose range is empty (first > last) is refused with reply code 3; one that starts
// before the first entry or ends past the app's last entry is refused too, or clipped to the
// entries held when the store clips.
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <utility>
#include <vector>

class SimBms;

class SimHistoryStore {
public:
  struct App {
    uint16_t itemBytes = 0;                    // bytes of one entry after its time stamp
    uint32_t maxEntries = 10000;               // capacity (sub-command 8)
    std::vector<std::vector<uint8_t>> entries; // each 4 + itemBytes bytes
  };

  explicit SimHistoryStore(uint8_t address = 1);

  void setApp(uint8_t index, App app);
  App app(uint8_t index) const;
  // Registers the store on the bus.
  void attach(SimBms &bus);
  // Handles one raw chunk: nullopt when it is no history frame, else the bytes to answer (empty:
  // no answer).
  std::optional<std::vector<uint8_t>> handle(const std::vector<uint8_t> &chunk);

  void dropAckAfterBlock(int k);
  void repeatBlockAfter(int k);
  void spoilCrcOfBlock(int k);
  // Silent after block k: for good (requests < 0), or for that many requests.
  void stallAfterBlock(int k, int requests = -1);
  void loseBlock(int k);
  void lateBlock(int k);
  void repeatForeverAfter(int k);
  // Sends this many entries past the asked last (as far as it holds them).
  void sendPastLast(int n);
  // Every n-th block sent goes out spoiled (and again intact on the next request).
  void spoilEveryNthBlock(int n);
  int spoiledBlocks() const;
  // Clips a range that reaches past the entries held instead of refusing it.
  void clipRanges(bool clip);
  void splitBlock(int k, int pauseMs);
  void refuseStartsAfter(int n);
  void clearFaults();
  // The number of an app's first entry (1 unless set).
  void numberEntriesFrom(uint32_t first);
  // Block ids run 1 ... 255, 1 ...: 0 is never sent.
  void skipBlockIdZero(bool skip);

  // Sub-commands received, in order; blocks sent (repeats included).
  std::vector<uint8_t> subCommands() const;
  // The first and last entry of every start of a transfer, in order.
  std::vector<std::pair<uint32_t, uint32_t>> startRanges() const;
  int blocksSent() const;

  // The peer's own codec.
  static uint16_t crcModbus(const std::vector<uint8_t> &bytes);
  static std::vector<uint8_t> frame(std::optional<uint8_t> address, uint8_t command,
                                    const std::vector<uint8_t> &data);
  // An entry: the time stamp big-endian, then the item bytes.
  static std::vector<uint8_t> entry(uint32_t seconds, const std::vector<uint8_t> &items);

private:
  std::optional<std::vector<uint8_t>> answer_(const std::vector<uint8_t> &chunk);
  std::vector<uint8_t> replyCode1(uint8_t app) const;
  std::vector<uint8_t> replyCode3() const;
  std::vector<uint8_t> block(size_t position) const;
  std::vector<uint8_t> sendBlock(std::optional<uint8_t> adr, size_t position);

  uint8_t address_;
  mutable std::mutex mutex_;
  std::map<uint8_t, App> apps_;
  uint8_t selected_ = 0;
  uint8_t eraseStatus_ = 0;
  bool transferring_ = false;
  uint8_t transferApp_ = 0;
  size_t next_ = 0, end_ = 0; // entry positions [next_, end_) still to send
  int blockIndex_ = -1;       // index of the last block sent in this transfer
  bool stalled_ = false;
  std::optional<std::vector<uint8_t>> pendingIntact_; // a spoiled block, to send again intact
  std::vector<uint8_t> lastBlock_;                    // the last block sent, as sent intact
  std::set<int> dropAck_, repeat_, spoil_, split_;
  int splitPauseMs_ = 0;
  std::vector<uint8_t> tail_; // the second piece of a split block, still to go out
  std::chrono::steady_clock::time_point tailDue_;
  int refuseStartsAfter_ = -1;
  uint32_t firstNumber_ = 1;
  bool skipIdZero_ = false;
  int starts_ = 0;
  int stallAfter_ = -1;
  int stallRequests_ = -1; // requests still unanswered in a stall (< 0: for good)
  std::set<int> lose_, late_;
  int repeatEverAfter_ = -1;
  bool repeatingEver_ = false;
  int pastLast_ = 0;
  bool clip_ = false;
  int spoilEvery_ = 0;
  int spoiled_ = 0;
  std::vector<uint8_t> subCommands_;
  std::vector<std::pair<uint32_t, uint32_t>> startRanges_;
  int blocksSent_ = 0;
};
