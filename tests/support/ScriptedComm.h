#pragma once
// A scripted serial library for unit tests of the line layer and the service operations:
// records each write, hands out queued replies one per receive, and can fail opens and writes.
#include "DllLoad.h"

#include <cstdint>
#include <cstring>
#include <deque>
#include <vector>

class ScriptedComm : public ICommApi {
public:
  std::vector<std::vector<uint8_t>> writes;
  std::deque<std::vector<uint8_t>> replies; // an empty entry is a receive that gets nothing
  std::vector<int32_t> waits;               // wait of every receive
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
  int32_t CommInputByte(uint8_t *buffer, int32_t waitMs) override {
    ++inputCalls;
    lastWait = waitMs;
    waits.push_back(waitMs);
    if (replies.empty())
      return 0;
    auto r = replies.front();
    replies.pop_front();
    if (r.size() > 4096)
      r.resize(4096);
    if (!r.empty())
      std::memcpy(buffer, r.data(), r.size());
    return static_cast<int32_t>(r.size());
  }
  bool CommRecForceExit() override {
    ++forceExits;
    return true;
  }
};
