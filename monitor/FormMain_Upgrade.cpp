// Upgrade page: the signals, the unlock box, the Hex/Bin choice and the elapsed-time label.
#include "FormMain_Upgrade.h"

#include "UnlockPassword.h"
#include "UpgradePackets.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

void TForm_Main::UpgradePageDeleter::operator()(UpgradePage *s) const {
  delete s;
}

// A fresh UpgradePage is made before the handlers are connected, so every handler finds Upgrade
// set; an earlier page and its loaded file are dropped.
void TForm_Main::UpgradeSignalsConnect() {
  Upgrade.reset(new UpgradePage);
  connect(But_SaveFileErrPr, &QPushButton::clicked, this, [this] { But_SaveFileErrPrClick(); });
  connect(But_FileLoad, &QPushButton::clicked, this, [this] { But_FileLoadClick(); });
  connect(CBox_Type, &QCheckBox::clicked, this, [this] { CBox_TypeClick(); });
  // Connected to textChanged, so every change of the box's text, typed or pasted, checks the
  // password again.
  connect(Edit_PrUpPwd, &QLineEdit::textChanged, this, [this] { Edit_PrUpPwdKeyUp(); });
  connect(But_GetBootPar, &QPushButton::clicked, this, [this] { But_GetBootParClick(); });
  connect(But_Update, &QPushButton::clicked, this, [this] { But_UpdateClick(); });
  connect(But_StopUpdate, &QPushButton::clicked, this, [this] { But_StopUpdateClick(); });
}

// Empties the loaded file and zeroes its size, which marks the buffer as holding no file; the page
// object itself stays.
void TForm_Main::UpgradeStateFree() {
  if (Upgrade) {
    Upgrade->UpgradeFileBuf.clear();
    Upgrade->plan.UpgradeFileSize = 0;
  }
}

void TForm_Main::CBox_TypeClick() {
  // Checked means HEX input, the same reading But_SaveFileErrPrClick takes from this box.
  CBox_Type->setText(CBox_Type->isChecked() ? Tr("Hex 文件", "Hex file") : Tr("Bin 文件", "Bin file"));
}

// Shows the creation group only while the box holds the unlock password.
void TForm_Main::Edit_PrUpPwdKeyUp() {
  GBox_FileCreate->setVisible(UnlockPassword::matches(ProgramDir(), Edit_PrUpPwd->text()));
}

void TForm_Main::TimeConsumeDisp() {
  // Unsigned subtraction keeps the result right across a tick wrap: start 0xFFFFFF00 and now 0x100
  // give 0x200, 512 ms.
  const uint32_t elapsedMs = ServiceTick() - Upgrade->UpgradeStartTick;
  Label_TimeConsume->setText(TimeConsumeText(elapsedMs, LanguageFlg));
}

void UpgradePlanLabelsDisp(TForm_Main &w, const UpgradePlan &plan) {
  const UpgradePlanTexts texts = UpgradePlanLabels(plan, w.LanguageFlg);
  w.Label_BootFileSize->setText(texts.fileSize);
  w.Label_TotalPkt->setText(texts.totalPkt);
  w.Label_CurrentPkt->setText(texts.currentPkt);
  w.Label_PktByteCnt->setText(texts.pktByteCnt);
}
