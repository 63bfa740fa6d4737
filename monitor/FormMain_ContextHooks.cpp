// What the window does for the program's context: the status line and panes, and the frame log.
#include "MultiMonitor.h"

#include "HistoryPage.h"
#include "UpgradePage.h"

void TForm_Main::ContextHooksSet() {
  Context->DialogParent = this;
  Context->Hooks.report = [this](MsgPane pane, const QString &text, MsgKind kind) {
    PaneReport(pane, text, kind);
  };
  // Frames go to the frame log (the link calls this only while the log is switched on).
  Context->Link.frameLogSink = [this](const uint8_t *bytes, int count, bool isTx) {
    REditCommFrameDisp(FrameLogText(bytes, count, isTx), FrameLogKind(isTx));
  };
}

void TForm_Main::PaneReport(MsgPane pane, const QString &text, MsgKind kind) {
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
