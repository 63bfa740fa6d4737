// Upgrade page: construction, the signals, the language, the placement of its inputs, the unlock
// box, the Hex/Bin choice and the elapsed-time label.
#include "UpgradePage.h"

#include "AnsiCodec.h"
#include "PageLayout.h"
#include "UnlockPassword.h"
#include "UpgradeFileTexts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>

UpgradePage::UpgradePage(PageHost &host, const UpgradePageHooks &hooks, QWidget *parent)
    : QWidget(parent), host_(host), hooks_(hooks) {}

QString UpgradePage::Tr(const char *zh, const char *en) const {
  return ServiceText(host_, zh, en);
}

void UpgradePage::Log(const QString &text, bool good) {
  host_.serviceReport(MsgPane::ProUpgrade, text, good ? MsgKind::Green : MsgKind::Red);
}

void UpgradePage::Build() {
  if (built_)
    return;
  built_ = true;
  OpenDlg_Create = OpenDlg_Load = OpenDlg_Main = host_.serviceFolder();
  BuildControls();
  SignalsConnect();
  // Device type 10 and address 1; the item index is the number.
  PageNumberList(CBox_DevType, 0, 255, 10);
  PageNumberList(CBox_DevAdr, 0, 255, 1);
  GBox_FileCreate->hide(); // until the unlock password is typed
  LanguageChange();
  LogResize();
}

void UpgradePage::SignalsConnect() {
  connect(But_SaveFileErrPr, &QPushButton::clicked, this, [this] { But_SaveFileErrPrClick(); });
  connect(But_FileLoad, &QPushButton::clicked, this, [this] { But_FileLoadClick(); });
  connect(CBox_Type, &QCheckBox::clicked, this, [this] { CBox_TypeClick(); });
  connect(Edit_PrUpPwd, &QLineEdit::textChanged, this, [this] { Edit_PrUpPwdKeyUp(); });
  connect(But_GetBootPar, &QPushButton::clicked, this, [this] { But_GetBootParClick(); });
  connect(But_Update, &QPushButton::clicked, this, [this] { But_UpdateClick(); });
  connect(But_StopUpdate, &QPushButton::clicked, this, [this] { But_StopUpdateClick(); });
}

void UpgradePage::LanguageChange() {
  if (!built_)
    return;
  CaptionsApply();
  CBox_TypeClick();
  CtrlPosAdj();
}

// Inputs after their labels' captions (each input is its label's buddy), the labels that later
// show values as wide as their box, the elapsed time with room for its value, and the address
// list after its check box.
void UpgradePage::CtrlPosAdj() {
  PlaceInputsAfterLabels(this, Codec());
  GrowToBoxEdge({Label_BootFileSize, Label_TotalPkt, Label_PktByteCnt, Label_CurrentPkt, Label_ProjNum,
                 Label_HwVer, Label_GetBootVer, Label_GetHwVer, Label_GetProjNum});
  Label_TimeConsume->resize(qMax(Label_TimeConsume->sizeHint().width(), 360), Label_TimeConsume->height());
  CBox_DevAdr->move(InputLeftAfterCheckBox(ChBox_DevAdr, Codec()), CBox_DevAdr->y());
}

void UpgradePage::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  LogResize();
}

void UpgradePage::LogResize() {
  if (!built_)
    return;
  const int upTop = REdit_ProUpgrade->y();
  REdit_ProUpgrade->resize(width() - 8, qMax(40, height() - upTop - 4));
}

void UpgradePage::UpgradeStateFree() {
  Upgrade.UpgradeFileBuf.clear();
  Upgrade.plan.fileSizeBytes = 0;
}

void UpgradePage::CBox_TypeClick() {
  CBox_Type->setText(CBox_Type->isChecked() ? Tr("Hex 文件", "Hex file") : Tr("Bin 文件", "Bin file"));
}

// Shows the creation group only while the box holds the unlock password.
void UpgradePage::Edit_PrUpPwdKeyUp() {
  GBox_FileCreate->setVisible(UnlockPassword::matches(host_.serviceFolder(), Edit_PrUpPwd->text()));
}

void UpgradePage::TimeConsumeDisp() {
  const uint32_t elapsedMs = host_.serviceTick() - Upgrade.UpgradeStartTick;
  Label_TimeConsume->setText(TimeConsumeText(elapsedMs, host_.serviceChinese()));
}

void UpgradePage::UpgradePlanLabelsDisp(const UpgradePlan &plan) {
  const UpgradePlanTexts texts = UpgradePlanLabels(plan, host_.serviceChinese());
  Label_BootFileSize->setText(texts.fileSize);
  Label_TotalPkt->setText(texts.totalPkt);
  Label_CurrentPkt->setText(texts.currentPkt);
  Label_PktByteCnt->setText(texts.pktByteCnt);
}
