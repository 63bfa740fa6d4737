#pragma once
// Drives a boot-loader run from start to end on the calling thread: the library check, the
// command gate, the port's reopening at the rates the run asks for, the frames, and at the end,
// on every path, the port back at the application rate. Every wait is inside the Comm library, so
// the thread never runs the event loop and no handler can re-enter.
#include "BootRun.h"
#include "DisplayPace.h"

class ServiceHost;
struct UpgradeLine;

// What the page shows while a run goes on. The display calls set what is shown; Draw() then puts
// it on screen (the thread runs no event loop that would).
class BootRunView {
public:
  virtual ~BootRunView() = default;
  virtual void TimeConsumeDisp(uint32_t startTick) = 0;
  virtual void PlanDisp(const UpgradePlan &plan) = 0;     // file information labels
  virtual void ProgressDisp(const UpgradePlan &plan) = 0; // current packet and progress bar
  virtual void BootInfoDisp(const BootInfoData &info) = 0;
  virtual void Draw() = 0;
};

// Runs `run` over `line` and returns its verdict. Messages go to the upgrade log at once; the
// view is drawn at the start, with every message and at the end; other changes at `pace`: at most
// every interval, and at most an interval after they were made. They are drawn after the next
// frame was written (while it crosses the line), or, when not due then, during the wait for its
// reply once they would otherwise be late (the wait is broken for it).
bool BootRunExecute(ServiceHost &host, BootRunView &view, UpgradeLine &line, BootRun &run,
                    const BootRunSettings &settings, const UpgradePlan &plan, DisplayPace &pace);
