#pragma once
// The rate at which a long run draws its progress. An exchange at 115200 baud takes a few
// milliseconds; drawing after each would cost the run a few percent of its time (more with the
// window on an X server, where every repaint is a round trip) for changes no eye can follow.
// Starts, ends and failures are drawn at once (force); the rest at most every intervalMs.
#include <cstdint>

struct DisplayPace {
  int intervalMs = 50; // 0: every time
  uint32_t shownTick = 0;

  // True when a drawing is due at `now` (and notes it as drawn).
  bool due(uint32_t now, bool force) {
    if (!force && now - shownTick < static_cast<uint32_t>(intervalMs))
      return false;
    shownTick = now;
    return true;
  }
};
