#include "BootRunDriver.h"

#include "CommLink.h"
#include "DllLoad.h"
#include "ServiceHost.h"
#include "UpgradeFrame.h"

namespace {
void show(ServiceHost &host, BootRunView &view, BootRun &run, const UpgradePlan &plan) {
  const BootRunEvents events = run.takeEvents();
  if (events.planLabels)
    view.PlanDisp(plan);
  if (events.bootInfo)
    view.BootInfoDisp(run.bootInfo());
  if (events.progress)
    view.ProgressDisp(plan);
  for (const auto &message : events.messages)
    host.serviceReport(MsgPane::ProUpgrade, message.first, message.second);
  if (events.timeConsume)
    view.TimeConsumeDisp(run.startTick());
}
} // namespace

bool BootRunExecute(ServiceHost &host, BootRunView &view, UpgradeLine &line, BootRun &run,
                    const BootRunSettings &settings, const UpgradePlan &plan) {
  CommLink &link = *line.link;
  const uint32_t startTick = host.serviceTick();
  if (!link.commApiOk || !link.commApi) {
    // No library: nothing may reach it, not even the closing reopen.
    run.refuseNoLibrary(startTick);
    show(host, view, run, plan);
    return false;
  }
  // The gate stops the live poll; the run then opens the port itself at each rate.
  host.serviceGate();
  link.commApi->CloseComm();
  link.portConnected = false;
  BootRunStep step = run.start(startTick);

  uint8_t reply[kUpgradeFrameMax];
  while (step.kind != BootRunStep::Kind::End) {
    show(host, view, run, plan);
    if (step.kind == BootRunStep::Kind::Reopen) {
      step = run.reopened(host.serviceReopen(step.baud));
      continue;
    }
    if (!UpgradeFrameSend(line, step.command, step.data.data(), static_cast<uint32_t>(step.data.size()))) {
      step = run.sendFailed();
      continue;
    }
    int lengthPos = 0;
    const int count = UpgradeReplyRead(line, step.command, reply, lengthPos);
    step = run.replied(reply, count, lengthPos);
  }
  show(host, view, run, plan);
  host.serviceReopen(settings.appBaud);
  view.TimeConsumeDisp(run.startTick());
  return step.succeeded;
}
