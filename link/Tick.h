#pragma once
// Millisecond tick count (32 bits, wrapping to 0 after about 49.7 days) and wrap-safe time-outs.
#include <cstdint>
#include <functional>

// Milliseconds from a monotonic clock, truncated to 32 bits; tests may inject the clock.
uint32_t GetTickCnt();
// Replaces the clock (an empty function restores the monotonic clock).
void SetTickClock(std::function<uint32_t()> clock);

// True when periodMs is 0 or now lies outside [start, start + periodMs) modulo 2^32.
bool IsTickTimeOut(uint32_t start, uint32_t now, uint32_t periodMs);
// Same test, arguments in the order (now, start, period).
bool IsCollTimeOut(uint32_t now, uint32_t start, uint32_t periodMs);
