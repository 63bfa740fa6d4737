#pragma once
// Bounded waits that keep the Qt event loop running (the product's timers and ports
// live there).
#include "PtyPair.h"

#include <QElapsedTimer>
#include <QTest>
#include <cstdint>
#include <functional>
#include <vector>

inline bool waitUntil(const std::function<bool()> &done, int timeoutMs) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() >= timeoutMs)
      return false;
    QTest::qWait(2);
  }
  return true;
}

inline void spinFor(int ms) {
  QTest::qWait(ms);
}

// Reads n bytes from the pty master while the event loop runs (the product's port lives
// there); fewer when timeoutMs passes first.
inline std::vector<uint8_t> readWhileRunning(PtyPair &pty, size_t n, int timeoutMs = 3000) {
  std::vector<uint8_t> got;
  waitUntil(
      [&] {
        const std::vector<uint8_t> more = pty.read(0, n - got.size());
        got.insert(got.end(), more.begin(), more.end());
        return got.size() >= n;
      },
      timeoutMs);
  return got;
}
