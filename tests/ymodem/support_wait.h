#pragma once
// Bounded waits that keep the Qt event loop running (the product's timers and ports
// live there).
#include <QElapsedTimer>
#include <QTest>
#include <functional>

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
