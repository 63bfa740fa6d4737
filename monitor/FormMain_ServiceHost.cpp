// The window as the service operations' host: the line, the command gate, the language, the
// status line and panes, the clocks, the program's folder.
#include "MultiMonitor.h"

#include "LinePath.h"
#include "Tick.h"

CommLink &TForm_Main::ServiceLink() {
  return Link;
}

void TForm_Main::ServiceGate() {
  StopBatInfoReopenComm();
}

bool TForm_Main::ServiceReopen(uint32_t baud) {
  if (!CommDllOk)
    return false;
  LineReopen(Link, baud);
  But_ConnectStateDisp();
  return CommConnected;
}

bool TForm_Main::ServiceChinese() const {
  return LanguageFlg;
}

void TForm_Main::ServiceReport(MsgPane pane, const QString &text, MsgKind kind) {
  const int k = static_cast<int>(kind);
  switch (pane) {
  case MsgPane::Status:
    HintInfoDisp(text, k);
    break;
  case MsgPane::SetPar:
    REditSetParDisp(text, k);
    break;
  case MsgPane::DevMaInfo:
    REditDevMaInfoDisp(text, k);
    break;
  case MsgPane::ProUpgrade:
    REditProUpgradeDisp(text, k);
    break;
  case MsgPane::HDInfo:
    REditHDInfoDisp(text, k);
    break;
  }
}

uint32_t TForm_Main::ServiceTick() const {
  return GetTickCnt();
}

QDateTime TForm_Main::ServiceNow() const {
  return Now();
}

QString TForm_Main::ServiceFolder() const {
  return ProgramDir();
}
