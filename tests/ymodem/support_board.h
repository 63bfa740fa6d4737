#pragma once
// A simulated BMS for the window: after each reset it prints a boot prompt whose byte 8
// places before the end is 'F', waits for the answer "1", then receives the firmware with
// lrzsz's rb. Like a boot loader it keeps asking with 'C' (every 300 ms) until the sender
// starts. Boards follow one another on a thread, a pause apart (the operator's reset).
#include "LrzszProcess.h"
#include "PtyPair.h"

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class SimBoard {
public:
  struct Result {
    bool answered = false; // "1" came after the prompt
    bool rbFinished = false;
    int rbExitCode = -1;
    std::string rbLog;
  };

  SimBoard() = default;
  ~SimBoard() { stop(); }

  bool ok() const { return windowLine.ok() && rbLine.ok(); }
  std::string portPath() const { return windowLine.slavePath(); }
  static std::string prompt() { return "BMS boot\r\nF[1]ok\r\n"; }

  // Runs `boards` boards; board n's rb writes into <folder>/board<n>.
  void start(int boards, const std::string &folder, int resetPauseMs = 1000);
  void stop();
  bool finished() const { return done_.load(); }
  int boardsDone() const { return boardsDone_.load(); }
  std::vector<Result> results() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return results_;
  }

private:
  void run(int boards, std::string folder, int resetPauseMs);
  Result runBoard(const std::string &folder);

  PtyPair windowLine; // the window's port is its slave
  PtyPair rbLine;     // rb's terminal is its slave
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> done_{false};
  std::atomic<int> boardsDone_{0};
  mutable std::mutex mutex_;
  std::vector<Result> results_;
};
