// Upgrade page: "Get Boot information" and "Upgrade start". Each run holds the window thread from
// the click to its end (the waits are inside the Comm library, no event loop runs, so no handler
// re-enters); the labels, the progress bar and the log are repainted after each step. Input that
// arrived meanwhile is thrown away at the end, never carried out afterwards.
#include "FormMain_Upgrade.h"

#include "AnsiCodec.h"
#include "BootRunDriver.h"
#include "DllLoad.h"
#include "HeldRunInput.h"
#include "UpgradeFileTexts.h"
#include "UpgradeFrame.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTextDocument>
#include <QTextEdit>

namespace {
class UpgradePageView : public BootRunView {
public:
  explicit UpgradePageView(TForm_Main &w) : w_(w) {
    logChanged_ = QObject::connect(w_.REdit_ProUpgrade->document(), &QTextDocument::contentsChanged,
                                   [this] { logDirty_ = true; });
  }
  ~UpgradePageView() override { QObject::disconnect(logChanged_); }
  UpgradePageView(const UpgradePageView &) = delete;
  UpgradePageView &operator=(const UpgradePageView &) = delete;

  void TimeConsumeDisp(uint32_t startTick) override {
    w_.Upgrade->UpgradeStartTick = startTick;
    w_.TimeConsumeDisp();
    w_.Label_TimeConsume->repaint();
    // The log is repainted only when a message was added; most packets add none.
    if (logDirty_) {
      logDirty_ = false;
      w_.REdit_ProUpgrade->viewport()->repaint();
    }
  }
  void PlanDisp(const UpgradePlan &plan) override {
    UpgradePlanLabelsDisp(w_, plan);
    for (QLabel *label : {w_.Label_BootFileSize, w_.Label_TotalPkt, w_.Label_CurrentPkt, w_.Label_PktByteCnt})
      label->repaint();
  }
  void ProgressDisp(const UpgradePlan &plan) override {
    w_.Label_CurrentPkt->setText(UpgradeCurrentPktText(plan, w_.LanguageFlg));
    w_.PrcBar_Update->setValue(UpgradeProgressPercent(plan));
    w_.Label_CurrentPkt->repaint();
    w_.PrcBar_Update->repaint();
  }
  void BootInfoDisp(const BootInfoData &info) override {
    const bool zh = w_.LanguageFlg;
    w_.Label_GetBootVer->setText(UpgradeBootVerText(info.bootVersion, zh));
    w_.Label_GetHwVer->setText(UpgradeHwVerText(info.hardwareVersion, zh));
    w_.Label_GetProjNum->setText(
        UpgradeProjNumText(w_.Codec().decode(info.projNum), w_.Codec().isShowable(info.projNum), zh));
  }

private:
  TForm_Main &w_;
  QMetaObject::Connection logChanged_;
  bool logDirty_ = true;
};

// Runs one boot-loader run with the page's settings; the hourglass shows while it holds the window.
void bootRunOnPage(TForm_Main &w, BootRunKind kind) {
  UpgradePage &st = *w.Upgrade;
  BootRunSettings settings;
  settings.kind = kind;
  settings.chinese = w.LanguageFlg;
  settings.portSet = w.PortSetFlg;
  settings.appBaud = w.AppBaud;
  settings.bootBaud = w.BootBaud;
  settings.withAdr = w.ChBox_DevAdr->isChecked();

  UpgradeLine line;
  line.link = &w.Link;
  line.devType = static_cast<uint8_t>(w.CBox_DevType->currentIndex());
  line.devAdr = static_cast<uint8_t>(w.CBox_DevAdr->currentIndex());
  line.withAdr = settings.withAdr;
  line.replyWaitMs = st.replyWaitMs;
  line.frameLog = [&w](const QString &text, MsgKind logKind) { w.REditCommFrameDisp(text, logKind); };

  UpgradePageView view(w);
  BootRun run(settings, st.plan, st.UpgradeFileBuf);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  BootRunExecute(w, view, line, run, settings, st.plan);
  DiscardQueuedInput();
  QApplication::restoreOverrideCursor();
}
} // namespace

void TForm_Main::But_GetBootParClick() {
  bootRunOnPage(*this, BootRunKind::BootInfo);
}

void TForm_Main::But_UpdateClick() {
  PrcBar_Update->setValue(0);
  QWidget *const locked[] = {But_Update, ChBox_DevAdr, CBox_DevAdr, CBox_DevType};
  for (QWidget *control : locked)
    control->setEnabled(false);
  bootRunOnPage(*this, BootRunKind::Upgrade);
  for (QWidget *control : locked)
    control->setEnabled(true);
}

// The hidden "Stop upgrading" button: passes the gate and closes the port.
void TForm_Main::But_StopUpdateClick() {
  ServiceGate();
  if (!CommConnected)
    return;
  Link.CommDll->CloseComm();
  CommConnected = false;
  But_ConnectStateDisp();
}
