// Configuration page: the device service commands over both frames, the password box that shows
// them, and the PCS protocol list. Each handler runs its row of the command table.
#include "FormMain_DevCmd.h"
#include "MultiMonitor.h"

#include "UnlockPassword.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

void TForm_Main::DevCmdStateDeleter::operator()(DevCmdState *s) const {
  delete s;
}

void TForm_Main::DevCmdSignalsConnect() {
  DevCmds.reset(new DevCmdState);
  const std::pair<QPushButton *, void (TForm_Main::*)()> buttons[] = {
      {But_WriteFullCap, &TForm_Main::But_WriteFullCapClick},
      {But_WriteRemainCap, &TForm_Main::But_WriteRemainCapClick},
      {But_ReadNominalCap, &TForm_Main::But_ReadNominalCapClick},
      {But_WriteNominalCap, &TForm_Main::But_WriteNominalCapClick},
      {But_WriteSysTime, &TForm_Main::But_WriteSysTimeClick},
      {But_ReadBmsTime, &TForm_Main::But_ReadBmsTimeClick},
      {But_WriteSN, &TForm_Main::But_WriteSNClick},
      {But_ReadSN, &TForm_Main::But_ReadSNClick},
      {But_WritePcbBarCode, &TForm_Main::But_WritePcbBarCodeClick},
      {But_ReadPcbBarCode, &TForm_Main::But_ReadPcbBarCodeClick},
      {But_DMosOff, &TForm_Main::But_DMosOffClick},
      {But_CMosOff, &TForm_Main::But_CMosOffClick},
      {But_DMosOn, &TForm_Main::But_DMosOnClick},
      {But_CMosOn, &TForm_Main::But_CMosOnClick},
      {But_EnableBuzz, &TForm_Main::But_EnableBuzzClick},
      {But_DisableBuzz, &TForm_Main::But_DisableBuzzClick},
      {But_Sleep, &TForm_Main::But_SleepClick},
      {But_CurSampCoeffSet, &TForm_Main::But_CurSampCoeffSetClick},
      {But_CurSampCoeffRead, &TForm_Main::But_CurSampCoeffReadClick},
      {But_CellCntSet, &TForm_Main::But_CellCntSetClick},
      {But_ReadShuntPar, &TForm_Main::But_ReadShuntParClick},
      {But_SetShuntPar, &TForm_Main::But_SetShuntParClick},
      {But_ReadHeadOnTemp, &TForm_Main::But_ReadHeadOnTempClick},
      {But_SetHeatOnTemp, &TForm_Main::But_SetHeatOnTempClick},
      {But_ReadHeatOffTemp, &TForm_Main::But_ReadHeatOffTempClick},
      {But_SetHeatOffTemp, &TForm_Main::But_SetHeatOffTempClick},
      {But_ReadDevMaInfo, &TForm_Main::But_ReadDevMaInfoClick},
      {But_HeaterOn, &TForm_Main::But_HeaterOnClick},
      {But_HeaterOff, &TForm_Main::But_HeaterOffClick},
      {But_ZeroSta, &TForm_Main::But_ZeroStaClick},
      {Bu_SaveData, &TForm_Main::Bu_SaveDataClick},
      {But_SelPcsCommPro, &TForm_Main::But_SelPcsCommProClick},
      {But_SysReboot, &TForm_Main::But_SysRebootClick},
  };
  for (const auto &b : buttons)
    connect(b.first, &QPushButton::clicked, this, b.second);
  connect(Edit_CalDataPwd, &QLineEdit::textChanged, this, &TForm_Main::Edit_CalDataPwdKeyUp);
  connect(CBox_PcsCommProt, QOverload<int>::of(&QComboBox::activated), this,
          &TForm_Main::CBox_PcsCommProtChange);
}

// clang-format off
void TForm_Main::But_WriteFullCapClick() { DevCmdClick(*this, DevCmd::WriteFullCap); }
void TForm_Main::But_WriteRemainCapClick() { DevCmdClick(*this, DevCmd::WriteRemainCap); }
void TForm_Main::But_ReadNominalCapClick() { DevCmdClick(*this, DevCmd::ReadNominalCap); }
void TForm_Main::But_WriteNominalCapClick() { DevCmdClick(*this, DevCmd::WriteNominalCap); }
void TForm_Main::But_WriteSysTimeClick() { DevCmdClick(*this, DevCmd::WriteSysTime); }
void TForm_Main::But_ReadBmsTimeClick() { DevCmdClick(*this, DevCmd::ReadBmsTime); }
void TForm_Main::But_WriteSNClick() { DevCmdClick(*this, DevCmd::WriteSN); }
void TForm_Main::But_ReadSNClick() { DevCmdClick(*this, DevCmd::ReadSN); }
void TForm_Main::But_WritePcbBarCodeClick() { DevCmdClick(*this, DevCmd::WritePcbBarCode); }
void TForm_Main::But_ReadPcbBarCodeClick() { DevCmdClick(*this, DevCmd::ReadPcbBarCode); }
void TForm_Main::But_DMosOffClick() { DevCmdClick(*this, DevCmd::DMosOff); }
void TForm_Main::But_CMosOffClick() { DevCmdClick(*this, DevCmd::CMosOff); }
void TForm_Main::But_DMosOnClick() { DevCmdClick(*this, DevCmd::DMosOn); }
void TForm_Main::But_CMosOnClick() { DevCmdClick(*this, DevCmd::CMosOn); }
void TForm_Main::But_EnableBuzzClick() { DevCmdClick(*this, DevCmd::EnableBuzz); }
void TForm_Main::But_DisableBuzzClick() { DevCmdClick(*this, DevCmd::DisableBuzz); }
void TForm_Main::But_SleepClick() { DevCmdClick(*this, DevCmd::Sleep); }
void TForm_Main::But_CurSampCoeffSetClick() { DevCmdClick(*this, DevCmd::CurSampCoeffSet); }
void TForm_Main::But_CurSampCoeffReadClick() { DevCmdClick(*this, DevCmd::CurSampCoeffRead); }
void TForm_Main::But_CellCntSetClick() { DevCmdClick(*this, DevCmd::CellCntSet); }
void TForm_Main::But_ReadShuntParClick() { DevCmdClick(*this, DevCmd::ReadShuntPar); }
void TForm_Main::But_SetShuntParClick() { DevCmdClick(*this, DevCmd::SetShuntPar); }
void TForm_Main::But_ReadHeadOnTempClick() { DevCmdClick(*this, DevCmd::ReadHeatOnTemp); }
void TForm_Main::But_SetHeatOnTempClick() { DevCmdClick(*this, DevCmd::SetHeatOnTemp); }
void TForm_Main::But_ReadHeatOffTempClick() { DevCmdClick(*this, DevCmd::ReadHeatOffTemp); }
void TForm_Main::But_SetHeatOffTempClick() { DevCmdClick(*this, DevCmd::SetHeatOffTemp); }
void TForm_Main::But_ReadDevMaInfoClick() { DevCmdClick(*this, DevCmd::ReadDevMaInfo); }
void TForm_Main::But_HeaterOnClick() { DevCmdClick(*this, DevCmd::HeaterOn); }
void TForm_Main::But_HeaterOffClick() { DevCmdClick(*this, DevCmd::HeaterOff); }
void TForm_Main::But_ZeroStaClick() { DevCmdClick(*this, DevCmd::ZeroSta); }
void TForm_Main::Bu_SaveDataClick() { DevCmdClick(*this, DevCmd::SaveData); }
void TForm_Main::But_SelPcsCommProClick() { DevCmdClick(*this, DevCmd::SelPcsCommPro); }
void TForm_Main::But_SysRebootClick() { DevCmdClick(*this, DevCmd::SysReboot); }
// clang-format on

// The chosen row's id goes into the spin edit; nothing is sent until "Select".
void TForm_Main::CBox_PcsCommProtChange() {
  const int row = CBox_PcsCommProt->currentIndex();
  if (row >= 0 && row < PcsCommProtList.size())
    CSEdit_PcsProt->setValue(PcsCommProtList[row].id);
}

// The command groups show only while the box holds the unlock password (any text but six digits
// is rejected without the slow hash).
void TForm_Main::Edit_CalDataPwdKeyUp() {
  const bool unlocked = UnlockPassword::matches(ProgramDir(), Edit_CalDataPwd->text());
  for (QWidget *c : std::initializer_list<QWidget *>{
           GBox_CfgCap, GBox_SnCode, GBox_PcbBarCode, GBox_MosCtrl, GBox_Buzz, But_Sleep, GBox_CurSampCoeff,
           GBox_CellCntSet, GBox_ShuntParCfg, GBox_HeatTempCtrl, GBox_HeaterControl, GBox_ZeroStatistics,
           GBox_SaveData, GBox_PcsCommPro, GBox_DevMaInfo, But_SysReboot})
    c->setVisible(unlocked);
}
