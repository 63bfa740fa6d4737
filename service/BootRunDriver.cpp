#include "BootRunDriver.h"

#include "CommLink.h"
#include "DllLoad.h"
#include "ServiceHost.h"
#include "UpgradeFrame.h"

namespace {
// What the steps of a run changed, drawn at the pace's rate. Each step's log lines are reported at
// once, and draw everything with them: a line marks a start, an end or a failure.
class RunDisplay {
public:
  RunDisplay(ServiceHost &host, BootRunView &view, BootRun &run, const UpgradePlan &plan, DisplayPace &pace)
      : host_(host), view_(view), run_(run), plan_(plan), pace_(pace) {}

  void update(bool force) {
    const BootRunEvents events = run_.takeEvents();
    planLabels_ |= events.planLabels;
    bootInfo_ |= events.bootInfo;
    progress_ |= events.progress;
    timeConsume_ |= events.timeConsume;
    for (const auto &message : events.messages)
      host_.serviceReport(MsgPane::ProUpgrade, message.first, message.second);
    if (!pace_.due(host_.serviceTick(), force || !events.messages.empty()))
      return;
    if (planLabels_)
      view_.PlanDisp(plan_);
    if (bootInfo_)
      view_.BootInfoDisp(run_.bootInfo());
    if (progress_)
      view_.ProgressDisp(plan_);
    if (timeConsume_)
      view_.TimeConsumeDisp(run_.startTick());
    view_.Draw();
    planLabels_ = bootInfo_ = progress_ = timeConsume_ = false;
  }

private:
  ServiceHost &host_;
  BootRunView &view_;
  BootRun &run_;
  const UpgradePlan &plan_;
  DisplayPace &pace_;
  bool planLabels_ = false, bootInfo_ = false, progress_ = false, timeConsume_ = false;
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
    display.update(true);
    return false;
  }
  // The gate stops the live poll; the run then opens the port itself at each rate.
  host.serviceGate();
  link.commApi->CloseComm();
  link.portConnected = false;
  BootRunStep step = run.start(startTick);

  uint8_t reply[kUpgradeFrameMax];
  bool first = true;
  while (step.kind != BootRunStep::Kind::End) {
    if (step.kind == BootRunStep::Kind::Reopen) {
      display.update(first);
      first = false;
      step = run.reopened(host.serviceReopen(step.baud));
      continue;
    }
    const bool sent =
        UpgradeFrameSend(line, step.command, step.data.data(), static_cast<uint32_t>(step.data.size()));
    // What the steps before changed is drawn while the frame crosses the line, not between a
    // reply and the next frame: drawing waits for the display server.
    display.update(first);
    first = false;
    if (!sent) {
      step = run.sendFailed();
      continue;
    }
    int lengthPos = 0;
    const int count = UpgradeReplyRead(line, step.command, reply, lengthPos);
    step = run.replied(reply, count, lengthPos);
  }
  display.update(true);
  host.serviceReopen(settings.appBaud);
  view.TimeConsumeDisp(run.startTick());
  view.Draw();
  return step.succeeded;
}
