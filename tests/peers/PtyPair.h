#pragma once
// A pseudo-terminal pair for serial tests. The program under test opens slavePath();
// the test's peer reads and writes the master side. The pair keeps a slave descriptor
// open for its whole life: while nobody holds the slave the master reads EIO, and a
// program that closes and reopens its port must still find the line there.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class PtyPair {
public:
  PtyPair();
  ~PtyPair();
  PtyPair(const PtyPair &) = delete;
  PtyPair &operator=(const PtyPair &) = delete;

  bool ok() const { return masterFd_ >= 0; }
  int masterFd() const { return masterFd_; }
  const std::string &slavePath() const { return slavePath_; }

  // Writes all bytes to the master side; false on error.
  bool write(const std::vector<uint8_t> &bytes);
  bool write(const std::string &text);
  // Reads what arrives within timeoutMs of the call (returns early once maxBytes arrived).
  std::vector<uint8_t> read(int timeoutMs, size_t maxBytes = 65536);
  // Reads until the line has been quiet for quietMs after at least one byte, or firstByteMs
  // passed with nothing; bounded by maxTotalMs overall.
  std::vector<uint8_t> readReply(int firstByteMs, int quietMs, int maxTotalMs = 10000);
  // Reads until `count` bytes arrived or timeoutMs passed.
  std::vector<uint8_t> readExactly(size_t count, int timeoutMs);
  // Discards whatever is pending on the master side.
  void drain();
  // Closes the master side, as when the far end of a line vanishes: the slave's holders
  // then read errors. Stop any peer reading the master first.
  void hangUp();

private:
  int masterFd_ = -1;
  int slaveFd_ = -1;
  std::string slavePath_;
};
