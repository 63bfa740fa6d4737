// What the window does for the program's context: the status line and the frame log.
#include "MultiMonitor.h"

void TForm_Main::ContextHooksSet() {
  Context->DialogParent = this;
  Context->Hooks.status = [this](const QString &text, MsgKind kind) { HintInfoDisp(text, kind); };
  Context->Hooks.statusFits = [this](const QString &text) { return HintFits(text); };
  Context->Hooks.statusTip = [this](const QString &tip) { HintTipSet(tip); };
  // Frames go to the frame log (the link calls this only while the log is switched on).
  Context->Link.frameLogSink = [this](const uint8_t *bytes, int count, bool isTx) {
    REditCommFrameDisp(FrameLogText(bytes, count, isTx), FrameLogKind(isTx));
  };
}
