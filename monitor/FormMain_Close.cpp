// Closing: the question while the monitor runs, and what is saved and released at the end.
#include "MultiMonitor.h"

#include "DevicePage.h"
#include "DllLoad.h"

#include <QTimer>

bool TForm_Main::FormClose() {
  if (!BatInfoActive)
    return true;
  Timer_BatInfo->stop();
  RecvForbidFlg = true;
  if (CommDllOk)
    Link.commApi->CommRecForceExit();
  const QMessageBox::StandardButton answer = ShowMessageBox(
      QMessageBox::Warning, Tr("警告", "Warning"),
      Tr("确定关闭程序?", "Are you sure you want to close the program?"), QMessageBox::Yes | QMessageBox::No);
  if (answer == QMessageBox::Yes)
    return true;
  RecvForbidFlg = false;
  if (BatInfoActive)
    Timer_BatInfo->start();
  return false;
}

void TForm_Main::FormDestroy() {
  if (destroyed_)
    return;
  destroyed_ = true;
  for (QTimer *t : {Timer_Start, Timer_Hint, Timer_HintStamp, Timer_Time, Timer_BatInfo, Timer_ClrBatInfo})
    t->stop();
  ConfigFileWrite();
  if (CommConnected && Link.commApi) {
    Link.commApi->CloseComm();
    CommConnected = false;
  }
  if (CommDllOk && CommDll)
    CommDll->freeDll();
  ServiceStateFree();
  Page_Device->DevCmdStateFree();
}
