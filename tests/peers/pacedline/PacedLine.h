#pragma once
// A serial line between two pseudo-terminal masters: bytes read from one master are
// written to the other, paced as a UART would send them (baud/10 bytes a second, 8N1),
// with an optional fixed delay per direction. A baud rate of 0 relays at once.
// The relay runs on its own thread from start() to stop() (or destruction).
#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

class PacedLine {
public:
  PacedLine(int masterFdA, int masterFdB, int baud = 0, int delayAtoBMs = 0, int delayBtoAMs = 0);
  ~PacedLine();
  PacedLine(const PacedLine &) = delete;
  PacedLine &operator=(const PacedLine &) = delete;

  bool start();
  void stop();

  uint64_t bytesAtoB() const { return aToB_.load(); }
  uint64_t bytesBtoA() const { return bToA_.load(); }
  // When bytes last came in from B and last went out to A (steady clock, nanoseconds since its
  // epoch): benchmarks split a reply's time into the far end's turn and the line's.
  int64_t lastReadFromBNs() const { return lastReadB_.load(); }
  int64_t lastWriteToANs() const { return lastWriteA_.load(); }
  int baud() const { return baud_; }

  // One frame's passage in one direction, as the relay saw it (steady clock, nanoseconds): its
  // first bytes read in while that direction was idle, the bytes relayed, when its last byte was
  // due out (line time from the first byte in) and when it went out.
  struct Burst {
    int64_t firstInNs = 0;
    int64_t lastDueNs = 0;
    int64_t lastOutNs = 0;
    uint64_t bytes = 0;
  };
  // Benchmarks that split an exchange's time into its parts switch this on before start().
  void recordBursts(bool on) { recordBursts_ = on; }
  // The bursts so far from A to B (toB) or from B to A; a burst still on the line is left out.
  std::vector<Burst> bursts(bool toB) const;

private:
  void run();

  int fdA_;
  int fdB_;
  int baud_;
  int delayAtoBMs_;
  int delayBtoAMs_;
  int wakeFds_[2] = {-1, -1};
  std::thread thread_;
  std::atomic<bool> running_{false};
  std::atomic<uint64_t> aToB_{0};
  std::atomic<uint64_t> bToA_{0};
  std::atomic<int64_t> lastReadB_{0};
  std::atomic<int64_t> lastWriteA_{0};
  bool recordBursts_ = false;
  mutable std::mutex burstsMutex_;
  std::vector<Burst> bursts_[2];
};
