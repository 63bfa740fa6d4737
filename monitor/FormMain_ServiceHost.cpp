// The window as the service operations' host: the line, the command gate, the language, the
// status line and panes, the clocks, the program's folder.
#include "MultiMonitor.h"

#include "HistoryPage.h"
#include "LinePath.h"
#include "Tick.h"

#include <QTextEdit>

CommLink &TForm_Main::serviceLink() {
  return Link;
}

void TForm_Main::serviceGate() {
  StopBatInfoReopenComm();
}

bool TForm_Main::serviceReopen(uint32_t baud) {
  if (!CommDllOk)
    return false;
  LineReopen(Link, baud);
  But_ConnectStateDisp();
  return CommConnected;
}

bool TForm_Main::serviceChinese() const {
  return LanguageFlg;
}

void TForm_Main::serviceReport(MsgPane pane, const QString &text, MsgKind kind) {
  switch (pane) {
  case MsgPane::Status:
    HintInfoDisp(text, kind);
    break;
  case MsgPane::SetPar:
    REditSetParDisp(text, kind);
    break;
  case MsgPane::DevMaInfo:
    REditDevMaInfoDisp(text, kind);
    break;
  case MsgPane::ProUpgrade:
    REditProUpgradeDisp(text, kind);
    break;
  case MsgPane::HDInfo:
    PaneLineAdd(Page_History->REdit_HD_Info, text, kind);
    break;
  }
}

uint32_t TForm_Main::serviceTick() const {
  return GetTickCnt();
}

QDateTime TForm_Main::serviceNow() const {
  return Now();
}

QString TForm_Main::serviceFolder() const {
  return ProgramDir();
}
