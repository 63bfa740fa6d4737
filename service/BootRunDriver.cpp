#include "BootRunDriver.h"

#include "CommLink.h"
#include "DllLoad.h"
#include "ServiceHost.h"
#include "UpgradeFrame.h"

namespace {
// Milliseconds a frame of `bytes` takes on the line at `baud` with the stored settings, rounded
// up: the library counts the wait for its reply from the end of that time, so a wait cannot end
// (and the window cannot draw) before it.
uint32_t FrameLineMs(const SerialSettings &s, uint32_t baud, size_t bytes) {
  const uint64_t bitsPerChar = 1 + 5 + s.dataBitsIndex + (s.parityIndex ? 1 : 0) + (s.stopBitsIndex ? 2 : 1);
  const uint64_t rate = baud > 0 ? baud : 1;
  return static_cast<uint32_t>((bytes * bitsPerChar * 1000 + rate - 1) / rate);
}

// How much later than the last one a reply may come and still count as expected.
constexpr uint32_t kReplySlackMs = 5;

// What the steps of a run changed, drawn by the pace: each step's log lines are reported at once
// and draw everything with them (a line marks a start, an end or a failure); other changes are
// drawn at most every interval and at most an interval after they were made, also while the run
// waits for a reply. A step that changed nothing draws nothing.
class RunDisplay {
public:
  RunDisplay(ServiceHost &host, BootRunView &view, BootRun &run, const UpgradePlan &plan, DisplayPace &pace)
      : host_(host), view_(view), run_(run), plan_(plan), pace_(pace) {}

  // Takes what the last step changed; its messages go to the log at once.
  void take() {
    const BootRunEvents events = run_.takeEvents();
    planLabels_ |= events.planLabels;
    bootInfo_ |= events.bootInfo;
    progress_ |= events.progress;
    timeConsume_ |= events.timeConsume;
    for (const auto &message : events.messages)
      host_.serviceReport(MsgPane::ProUpgrade, message.first, message.second);
    forced_ |= !events.messages.empty();
    if (events.planLabels || events.bootInfo || events.progress || events.timeConsume)
      pace_.changed(host_.serviceTick());
  }
  // Draws what is due at this point of the run; the thread's next chance to draw comes at
  // nextChanceTick.
  void show(bool force, uint32_t nextChanceTick) {
    const uint32_t now = host_.serviceTick();
    if (force || forced_ || pace_.drawDue(now, nextChanceTick))
      draw(now);
  }
  void show(bool force) { show(force, host_.serviceTick()); }
  // After a frame was written, with the wait for its reply to follow: the next chance to draw is
  // when the reply comes, as long after the frame has crossed the line as the last one came, give
  // or take a few milliseconds. A drawing that would be late by then is made now, while the frame
  // crosses the line, rather than by breaking the wait just as the reply arrives (the exchange
  // would then wait for the drawing).
  void showBeforeReply(bool force, uint32_t lineFreeTick) {
    show(force, lineFreeTick + replyAfterMs_ + kReplySlackMs);
  }
  // A reply came: how long after the frame had crossed the line.
  void replied(uint32_t lineFreeTick) {
    const int32_t after = static_cast<int32_t>(host_.serviceTick() - lineFreeTick);
    replyAfterMs_ = after > 0 ? static_cast<uint32_t>(after) : 0;
  }

  // Breaks in a wait for a reply: at the latest moment the pending changes may be drawn (they
  // are due by then), not before the frame has crossed the line.
  LineWaitBreaks waitBreaks(const uint32_t &lineFreeTick) {
    LineWaitBreaks breaks;
    breaks.msUntil = [this, &lineFreeTick] {
      const uint32_t now = host_.serviceTick();
      const uint32_t from = static_cast<int32_t>(lineFreeTick - now) > 0 ? lineFreeTick : now;
      return pace_.msUntilLate(from);
    };
    breaks.run = [this] { draw(host_.serviceTick()); };
    return breaks;
  }

private:
  void draw(uint32_t now) {
    if (planLabels_)
      view_.PlanDisp(plan_);
    if (bootInfo_)
      view_.BootInfoDisp(run_.bootInfo());
    if (progress_)
      view_.ProgressDisp(plan_);
    if (timeConsume_)
      view_.TimeConsumeDisp(run_.startTick());
    view_.Draw();
    pace_.drawn(now);
    planLabels_ = bootInfo_ = progress_ = timeConsume_ = forced_ = false;
  }

  ServiceHost &host_;
  BootRunView &view_;
  BootRun &run_;
  const UpgradePlan &plan_;
  DisplayPace &pace_;
  bool planLabels_ = false, bootInfo_ = false, progress_ = false, timeConsume_ = false;
  bool forced_ = false;       // a message came: drawn at the next point
  uint32_t replyAfterMs_ = 0; // the last reply's time after its frame had crossed the line
};
} // namespace

bool BootRunExecute(ServiceHost &host, BootRunView &view, UpgradeLine &line, BootRun &run,
                    const BootRunSettings &settings, const UpgradePlan &plan, DisplayPace &pace) {
  CommLink &link = *line.link;
  RunDisplay display(host, view, run, plan, pace);
  const uint32_t startTick = host.serviceTick();
  if (!link.commApiOk || !link.commApi) {
    // No library: nothing may reach it, not even the closing reopen.
    run.refuseNoLibrary(startTick);
    display.take();
    display.show(true);
    return false;
  }
  // The gate stops the live poll; the run then opens the port itself at each rate.
  host.serviceGate();
  link.commApi->CloseComm();
  link.portConnected = false;
  BootRunStep step = run.start(startTick);
  display.take();

  uint8_t reply[kUpgradeFrameMax];
  bool first = true;
  uint32_t baud = 0;
  uint32_t lineFreeTick = 0;
  const LineWaitBreaks breaks = display.waitBreaks(lineFreeTick);
  while (step.kind != BootRunStep::Kind::End) {
    if (step.kind == BootRunStep::Kind::Reopen) {
      display.show(first);
      first = false;
      baud = step.baud;
      step = run.reopened(host.serviceReopen(step.baud));
      display.take();
      continue;
    }
    const bool sent =
        UpgradeFrameSend(line, step.command, step.data.data(), static_cast<uint32_t>(step.data.size()));
    lineFreeTick = host.serviceTick() + FrameLineMs(link.serialSettings, baud,
                                                    step.data.size() + UpgradeFrameHead(line.withAdr) + 2);
    // What the steps before changed is drawn while the frame crosses the line, not between a
    // reply and the next frame (drawing waits for the display server); or, when it is not due
    // yet, during the wait for the reply if that lasts.
    display.showBeforeReply(first, lineFreeTick);
    first = false;
    if (!sent) {
      step = run.sendFailed();
      display.take();
      continue;
    }
    int lengthPos = 0;
    const int count = UpgradeReplyRead(line, step.command, reply, lengthPos, breaks);
    if (count > 0)
      display.replied(lineFreeTick);
    step = run.replied(reply, count, lengthPos);
    display.take();
  }
  display.show(true);
  host.serviceReopen(settings.appBaud);
  view.TimeConsumeDisp(run.startTick());
  view.Draw();
  return step.succeeded;
}
