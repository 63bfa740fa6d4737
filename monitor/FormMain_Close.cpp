// Closing: the question while the monitor runs, and what is saved and released at the end.
#include "MultiMonitor.h"

#include "ConfigPage.h"
#include "DevicePage.h"
#include "DllLoad.h"

#include <QTimer>

bool TForm_Main::FormClose() {
  live::LiveMonitor &monitor = *Context->Monitor;
  // With the monitor inactive, closing goes ahead without asking.
  if (!monitor.active())
    return true;
  CommLink &link = Context->Link;
  // Monitoring is paused, reads are barred and a running receive is forced to exit, all before the
  // modal question appears.
  monitor.hold();
  link.readsForbidden = true;
  if (link.commApiOk)
    link.commApi->CommRecForceExit();
  const QMessageBox::StandardButton answer = ShowMessageBox(
      QMessageBox::Warning, Tr("警告", "Warning"),
      Tr("确定关闭程序?", "Are you sure you want to close the program?"), QMessageBox::Yes | QMessageBox::No);
  if (answer == QMessageBox::Yes)
    return true;
  // On No, reads are allowed again, and the monitor resumes only if it is still active.
  link.readsForbidden = false;
  if (monitor.active())
    monitor.resume();
  return false;
}

void TForm_Main::FormDestroy() {
  // The flag turns any later call into a no-op, so the settings are saved and the resources
  // released just once.
  if (destroyed_)
    return;
  destroyed_ = true;
  for (QTimer *t : {Page_Config->Timer_Start, Timer_Hint, Timer_HintStamp, Timer_Time})
    t->stop();
  Context->Monitor->timersStop();
  ConfigChoices choices = Page_Config->Choices();
  choices.RtdsWithAdrFlg = RtdsWithAdrFlg;
  Context->ConfigFileWrite(choices);
  Context->CommRelease();
  ServiceStateFree();
  Page_Device->DevCmdStateFree();
}
