#pragma once
// A simulated BMS for the window: after each reset it prints a boot prompt whose byte 8
// places before the end is 'F', waits for the answer "1", then receives the firmware with
// lrzsz's rb. Like a boot loader it keeps asking with 'C' (every 300 ms) until the sender
// starts. Boards follow one another on a thread, a pause apart (the operator's reset).
// The board may sit behind a paced line, whose bytes arrive in small chunks as on a real
// serial line, and may print more after its answer.
#include "LrzszProcess.h"
#include "PacedLine.h"
#include "PtyPair.h"

#include <atomic>
#include <memory>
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
    int answersBeforePrompt = 0; // "1"s that arrived between the previous board and this prompt
  };
  struct Options {
    int lineBaud = 0;        // the board sits behind a line paced at this rate (0: direct)
    std::string afterAnswer; // printed once the "1" has come, before the receiver starts
  };

  SimBoard() : SimBoard(Options{}) {}
  explicit SimBoard(Options options);
  ~SimBoard();

  bool ok() const { return windowLine.ok() && rbLine.ok() && boardFd_ >= 0; }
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
  Options options_;
  PtyPair boardLine; // behind the paced line: the board speaks on its slave
  std::unique_ptr<PacedLine> paced_;
  int boardFd_ = -1; // where the board reads and writes
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> done_{false};
  std::atomic<int> boardsDone_{0};
  mutable std::mutex mutex_;
  std::vector<Result> results_;
};
