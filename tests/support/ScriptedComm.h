#pragma once
// A scripted serial library for unit tests of the line layer and the service operations:
// records each write, hands out queued replies one per receive (by the counts the line layer
// asks for), and can fail opens and writes.
#include "DllLoad.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <vector>

class ScriptedComm : public ICommApi {
public:
  std::vector<std::vector<uint8_t>> writes;
  // One entry per reply, as the line carries it; an empty entry is a receive that gets nothing.
  // A read for an exact count takes that many bytes of the reply in progress (fewer when it
  // ends: time ran out); a plain read takes the rest of it, as the quiet gap would end it.
  std::deque<std::vector<uint8_t>> replies;
  std::vector<int32_t> waits; // wait (ms) of every receive, taken from its first read
  struct Read {
    int32_t count; // bytes asked for; 0: read to the quiet gap
    int32_t waitMs;
    int32_t got;
  };
  std::vector<Read> reads; // every CommInputByte call
  int inputCalls = 0;
  int32_t lastWait = -1;
  int shortBy = 0; // report this many bytes fewer written
  int opens = 0, closes = 0, forceExits = 0;
  bool openResult = true;
  std::vector<uint32_t> openBauds;

  bool OpenAndSetComm(uint8_t, uint32_t baud, uint8_t, uint8_t, uint8_t, int32_t) override {
    ++opens;
    openBauds.push_back(baud);
    return openResult;
  }
  bool CloseComm() override {
    ++closes;
    return true;
  }
  int32_t CommOutputByte(const uint8_t *bytes, int32_t count) override {
    writes.emplace_back(bytes, bytes + count);
    return count - shortBy;
  }
  int32_t CommInputByte(uint8_t *buffer, int32_t wait) override {
    ++inputCalls;
    int32_t count = 0, waitMs = wait;
    if (!CommCountOfWait(wait, count, waitMs))
      count = 0;
    // A receive's first read asks for one byte (or reads plainly after a plain read); later
    // reads of the same receive continue the reply in progress.
    if (count == 1 || (count == 0 && !continuing_)) {
      current_.clear();
      if (!replies.empty()) {
        current_ = replies.front();
        replies.pop_front();
      }
      lastWait = waitMs;
      waits.push_back(waitMs);
    }
    continuing_ = count != 0;
    const size_t want = count > 0 ? static_cast<size_t>(count) : 4096u;
    const size_t take = std::min(want, current_.size());
    if (take > 0)
      std::memcpy(buffer, current_.data(), take);
    current_.erase(current_.begin(), current_.begin() + static_cast<long>(take));
    reads.push_back({count, waitMs, static_cast<int32_t>(take)});
    return static_cast<int32_t>(take);
  }
  bool CommRecForceExit() override {
    ++forceExits;
    return true;
  }
  // Reads that waited for the quiet gap (plain reads after the first byte).
  int gapReads() const {
    int n = 0;
    for (size_t i = 1; i < reads.size(); ++i)
      n += reads[i].count == 0 && reads[i - 1].count != 0;
    return n;
  }

private:
  std::vector<uint8_t> current_;
  bool continuing_ = false;
};
