/*
 * Supplies the millisecond tick from a steady clock or from an injected one, with a mutex guarding
 * the swap. Time-outs are tested with wrap-around arithmetic on 32-bit ticks.
 */
#include "Tick.h"

#include <chrono>
#include <mutex>

namespace {
std::mutex clockMutex;
std::function<uint32_t()> injectedClock;

uint32_t monotonicMs() {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now().time_since_epoch())
                .count();
  return static_cast<uint32_t>(static_cast<uint64_t>(ms)); // wraps after 2^32 ms, as the tick count does
}
} // namespace

uint32_t GetTickCnt() {
  std::function<uint32_t()> clock;
  {
    std::lock_guard<std::mutex> lock(clockMutex);
    // The function is copied under the lock and called outside it, so a slow injected clock does
    // not hold the lock, and that clock may call SetTickClock itself.
    clock = injectedClock;
  }
  return clock ? clock() : monotonicMs();
}

void SetTickClock(std::function<uint32_t()> clock) {
  std::lock_guard<std::mutex> lock(clockMutex);
  injectedClock = std::move(clock);
}

bool IsTickTimeOut(uint32_t start, uint32_t now, uint32_t periodMs) {
  if (periodMs == 0)
    return true;
  // With start 0xFFFFFFF0 and period 0x20, end wraps to 0x10: now 5 lies inside the window and is
  // no time-out, while now 0x10 is one.
  const uint32_t end = start + periodMs; // modulo 2^32
  if (end > start)
    return !(start <= now && now < end);
  // The window [start, end) wraps through 0: outside means end <= now < start.
  return end <= now && now < start;
}

bool IsCollTimeOut(uint32_t now, uint32_t start, uint32_t periodMs) {
  return IsTickTimeOut(start, now, periodMs);
}
