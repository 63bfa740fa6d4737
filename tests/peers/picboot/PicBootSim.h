#pragma once
// A PIC serial boot loader on the master side of a PtyPair, written from the frame layout:
// STX STX (0F 0F), payload and CRC-16 (low byte first) with DLE (05) before every 04/05/0F,
// ETX (04). It answers read-flash, erase and write, records what it was asked to do, keeps the
// program memory those leave behind, and can be made slow, forgetful, chatty or silent.
#include "PtyPair.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

class PicBootSim {
public:
  struct Erase {
    uint32_t address;
    int pages;
  };
  struct Write {
    uint32_t address;
    int blocks;
    std::vector<uint8_t> data;
  };
  struct Behaviour {
    int replyDelayMs = 0;                  // before every reply
    uint8_t deviceId[2] = {0xD3, 0x52};    // answer to a read at 0x3FFFFE
    std::set<uint8_t> silentCommands;      // commands that get no reply at all
    std::map<uint8_t, std::set<int>> drop; // command -> 1-based replies to leave out
    std::map<uint8_t, int> splitPauseMs;   // command -> reply sent in two halves this far apart
    std::vector<uint8_t> junkPrefix;       // written before every reply
    bool leadingStx = true;                // replies start with 0F 0F
    std::function<void()> onRun;           // on the device's thread, after each run command
  };
  static constexpr uint32_t kFlashBytes = 0x10000; // program memory, 0x0000 to 0xFFFF
  static constexpr uint32_t kPageBytes = 64;       // what one erase page clears

  explicit PicBootSim(PtyPair &pty);
  PicBootSim(PtyPair &pty, Behaviour behaviour);
  ~PicBootSim();
  PicBootSim(const PicBootSim &) = delete;
  PicBootSim &operator=(const PicBootSim &) = delete;

  // What arrived, in order.
  std::vector<uint8_t> commands() const; // command byte of every good frame
  std::vector<Erase> erases() const;
  std::vector<Write> writes() const;
  int runCount() const;
  int badFrames() const; // CRC or layout errors
  // Program memory as the erases and writes left it, blank (0xFF) at the start. An erase
  // clears its pages from the page holding its address upward; a write puts its bytes at its
  // address. Both stop at the end of the memory.
  std::vector<uint8_t> flash() const;
  // Waits until `count` good frames arrived; false after timeoutMs.
  bool waitForFrames(size_t count, int timeoutMs) const;
  // Bytes read from the line and dealt with: every frame among them answered (a reply split by
  // a pause: its first half sent), dropped or refused. A test port that waits for this after
  // each write keeps the program in step with the device, so no reply is late for the program's
  // short waits on a loaded machine.
  uint64_t bytesSettled() const;
  bool waitForBytesSettled(uint64_t count, int timeoutMs) const;

  static uint16_t crc16(const std::vector<uint8_t> &bytes); // CRC-16/XMODEM
  static std::vector<uint8_t> frame(const std::vector<uint8_t> &payload, bool leadingStx = true);

private:
  void run();
  void feed(uint8_t byte);
  void handle(const std::vector<uint8_t> &payload);
  void reply(uint8_t command, const std::vector<uint8_t> &payload);
  void settle(); // the bytes fed so far are dealt with

  PtyPair &pty_;
  Behaviour behaviour_;
  std::atomic<bool> stop_{false};
  std::thread thread_;

  // Parser state (sim thread only).
  enum class State { Idle, OneStx, Body } state_ = State::Idle;
  bool escaped_ = false;
  std::vector<uint8_t> body_;
  std::map<uint8_t, int> replies_;
  uint64_t fed_ = 0;

  mutable std::mutex mutex_;
  std::vector<uint8_t> commands_;
  std::vector<Erase> erases_;
  std::vector<Write> writes_;
  int runCount_ = 0;
  int badFrames_ = 0;
  std::vector<uint8_t> flash_ = std::vector<uint8_t>(kFlashBytes, 0xFF);
  uint64_t settled_ = 0;
  mutable std::condition_variable settledChanged_;
};
