#pragma once
// The rate at which a long run draws its progress. An exchange at 115200 baud takes a few
// milliseconds; drawing after each would cost the run a few percent of its time (more with the
// window on an X server, where every repaint is a round trip) for changes no eye can follow.
// Starts, ends and failures are drawn at once (force); the rest at most every intervalMs.
//
// A run that notes its changes (changed) also has each of them drawn at most intervalMs after it
// was made, so what changed just before a long wait for a reply is drawn during the wait, not
// after it. drawDue() says yes once the interval since the last drawing is over; sooner only when
// the thread's next chance to draw would come too late for a change (a reply not expected before
// then, or a frame still crossing the line, before which a wait for its reply cannot end).
// Otherwise msUntilLate() tells a wait when to break for the drawing. A step that changed nothing
// draws nothing and leaves the interval where it was.
#include <cstdint>

struct DisplayPace {
  int intervalMs = 50; // 0: every time
  uint32_t shownTick = 0;
  bool pending = false;     // changes not drawn yet
  uint32_t changedTick = 0; // when the first of them was made

  // True when a drawing is due at `now` (and notes it as drawn).
  bool due(uint32_t now, bool force) {
    if (!force && now - shownTick < interval())
      return false;
    shownTick = now;
    return true;
  }

  // Notes a change made at `now`; the first change since the last drawing sets the bound.
  void changed(uint32_t now) {
    if (!pending)
      changedTick = now;
    pending = true;
  }
  // True when the pending changes are to be drawn at `now`, the thread's next chance to draw
  // coming at nextChanceTick (now, or later: when a reply is expected).
  bool drawDue(uint32_t now, uint32_t nextChanceTick) const {
    if (!pending)
      return false;
    return now - shownTick >= interval() || static_cast<int32_t>(nextChanceTick - lateTick()) > 0;
  }
  // Milliseconds from `from` until the pending changes reach their bound (0 when it has passed),
  // or -1 when nothing is pending.
  int32_t msUntilLate(uint32_t from) const {
    if (!pending)
      return -1;
    const int32_t left = static_cast<int32_t>(lateTick() - from);
    return left > 0 ? left : 0;
  }
  // The changes were drawn at `now`.
  void drawn(uint32_t now) {
    shownTick = now;
    pending = false;
  }

private:
  uint32_t interval() const { return static_cast<uint32_t>(intervalMs > 0 ? intervalMs : 0); }
  uint32_t lateTick() const { return changedTick + interval(); }
};
