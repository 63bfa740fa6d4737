// Upgrade page: "Get Boot information" and "Upgrade start". Each run holds the window thread from
// the click to its end (the waits are inside the Comm library, no event loop runs, so no handler
// re-enters); the labels, the progress bar, the elapsed time and the log are drawn at a display
// rate, at most 50 ms after they changed (also while the run waits for a reply), and at once at
// the start, at the end and with every message. Input that arrived meanwhile is thrown away at the
// end, never carried out afterwards.
#include "UpgradePage.h"

#include "AnsiCodec.h"
#include "BootRunDriver.h"
#include "CommLink.h"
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

namespace {
class UpgradePageView : public BootRunView {
public:
  UpgradePageView(UpgradePage &w, const AnsiCodec &codec, bool chinese)
      : w_(w), codec_(codec), zh_(chinese) {}

  void TimeConsumeDisp(uint32_t startTick) override {
    w_.Upgrade.UpgradeStartTick = startTick;
    w_.TimeConsumeDisp();
  }
  void PlanDisp(const UpgradePlan &plan) override { w_.UpgradePlanLabelsDisp(plan); }
  void ProgressDisp(const UpgradePlan &plan) override {
    w_.Label_CurrentPkt->setText(UpgradeCurrentPktText(plan, zh_));
    // A progress bar repaints itself at once on a new value, a transfer to the screen of its own;
    // here it is painted with the rest in Draw().
    QProgressBar *bar = w_.PrcBar_Update;
    bar->setUpdatesEnabled(false);
    bar->setValue(UpgradeProgressPercent(plan));
    bar->setUpdatesEnabled(true);
  }
  void BootInfoDisp(const BootInfoData &info) override {
    const bool zh = zh_;
    w_.Label_GetBootVer->setText(UpgradeBootVerText(info.bootVersion, zh));
    w_.Label_GetHwVer->setText(UpgradeHwVerText(info.hardwareVersion, zh));
    w_.Label_GetProjNum->setText(
        UpgradeProjNumText(codec_.decode(info.projNum), codec_.isShowable(info.projNum), zh));
  }
  // Paints what changed since the last drawing (labels, bar, log, and whatever else of the window
  // asked for it) in one pass and one transfer to the screen. Only the window's pending paint
  // request is handled: queued input stays queued.
  void Draw() override { QCoreApplication::sendPostedEvents(w_.window(), QEvent::UpdateRequest); }

private:
  UpgradePage &w_;
  const AnsiCodec &codec_;
  const bool zh_;
};
} // namespace

// Runs one boot-loader run with the page's settings; the hourglass shows while it holds the window.
void UpgradePage::BootRunOnPage(BootRunKind kind) {
  UpgradeState &st = Upgrade;
  CommLink &link = host_.serviceLink();
  BootRunSettings settings;
  settings.kind = kind;
  settings.chinese = host_.serviceChinese();
  settings.portSet = link.portChosen;
  settings.appBaud = link.serialSettings.appBaudRate;
  settings.bootBaud = link.serialSettings.bootBaudRate;
  settings.withAdr = ChBox_DevAdr->isChecked();

  UpgradeLine line;
  line.link = &link;
  line.devType = static_cast<uint8_t>(CBox_DevType->currentIndex());
  line.devAdr = static_cast<uint8_t>(CBox_DevAdr->currentIndex());
  line.withAdr = settings.withAdr;
  line.replyWaitMs = st.replyWaitMs;
  line.frameLog = hooks_.frameLog;

  UpgradePageView view(*this, Codec(), settings.chinese);
  BootRun run(settings, st.plan, st.UpgradeFileBuf);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  BootRunExecute(host_, view, line, run, settings, st.plan, st.displayPace);
  DiscardQueuedInput();
  QApplication::restoreOverrideCursor();
}

void UpgradePage::But_GetBootParClick() {
  BootRunOnPage(BootRunKind::BootInfo);
}

void UpgradePage::But_UpdateClick() {
  PrcBar_Update->setValue(0);
  QWidget *const locked[] = {But_Update, ChBox_DevAdr, CBox_DevAdr, CBox_DevType};
  for (QWidget *control : locked)
    control->setEnabled(false);
  BootRunOnPage(BootRunKind::Upgrade);
  for (QWidget *control : locked)
    control->setEnabled(true);
}

// The hidden "Stop upgrading" button: passes the gate and closes the port.
void UpgradePage::But_StopUpdateClick() {
  host_.serviceGate();
  CommLink &link = host_.serviceLink();
  if (!link.portConnected)
    return;
  link.commApi->CloseComm();
  link.portConnected = false;
  host_.pageConnectionChanged();
}
