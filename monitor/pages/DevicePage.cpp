// Service configuration page: construction, the signals, the language, the placement of its
// inputs, the password box and the PCS protocol list.
#include "DevicePage.h"

#include "AnsiCodec.h"
#include "PageLayout.h"
#include "UnlockPassword.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTextEdit>
#include <initializer_list>
#include <utility>

DevicePage::DevicePage(PageHost &host, QWidget *parent) : QWidget(parent), host_(host) {}

QString DevicePage::Tr(const char *zh, const char *en) const {
  return ServiceText(host_, zh, en);
}

void DevicePage::Build() {
  if (built_)
    return;
  built_ = true;
  BuildControls();
  SignalsConnect();
  // Address 1 and 12 cells; the item index is the address, the cell count is the index + 12.
  PageNumberList(CBox_TargetAdrC, 0, 15, 1);
  PageNumberList(CBox_CellCnt, 12, 24, 0);
  CommandGroupsShow(false); // until the unlock password is typed
  LanguageChange();
}

void DevicePage::SignalsConnect() {
  using Handler = void (DevicePage::*)();
  const std::pair<QPushButton *, Handler> buttons[] = {
      {But_WriteFullCap, &DevicePage::But_WriteFullCapClick},
      {But_WriteRemainCap, &DevicePage::But_WriteRemainCapClick},
      {But_ReadNominalCap, &DevicePage::But_ReadNominalCapClick},
      {But_WriteNominalCap, &DevicePage::But_WriteNominalCapClick},
      {But_WriteSysTime, &DevicePage::But_WriteSysTimeClick},
      {But_ReadBmsTime, &DevicePage::But_ReadBmsTimeClick},
      {But_WriteSN, &DevicePage::But_WriteSNClick},
      {But_ReadSN, &DevicePage::But_ReadSNClick},
      {But_WritePcbBarCode, &DevicePage::But_WritePcbBarCodeClick},
      {But_ReadPcbBarCode, &DevicePage::But_ReadPcbBarCodeClick},
      {But_DMosOff, &DevicePage::But_DMosOffClick},
      {But_CMosOff, &DevicePage::But_CMosOffClick},
      {But_DMosOn, &DevicePage::But_DMosOnClick},
      {But_CMosOn, &DevicePage::But_CMosOnClick},
      {But_EnableBuzz, &DevicePage::But_EnableBuzzClick},
      {But_DisableBuzz, &DevicePage::But_DisableBuzzClick},
      {But_Sleep, &DevicePage::But_SleepClick},
      {But_CurSampCoeffSet, &DevicePage::But_CurSampCoeffSetClick},
      {But_CurSampCoeffRead, &DevicePage::But_CurSampCoeffReadClick},
      {But_CellCntSet, &DevicePage::But_CellCntSetClick},
      {But_ReadShuntPar, &DevicePage::But_ReadShuntParClick},
      {But_SetShuntPar, &DevicePage::But_SetShuntParClick},
      {But_ReadHeadOnTemp, &DevicePage::But_ReadHeadOnTempClick},
      {But_SetHeatOnTemp, &DevicePage::But_SetHeatOnTempClick},
      {But_ReadHeatOffTemp, &DevicePage::But_ReadHeatOffTempClick},
      {But_SetHeatOffTemp, &DevicePage::But_SetHeatOffTempClick},
      {But_ReadDevMaInfo, &DevicePage::But_ReadDevMaInfoClick},
      {But_HeaterOn, &DevicePage::But_HeaterOnClick},
      {But_HeaterOff, &DevicePage::But_HeaterOffClick},
      {But_ZeroSta, &DevicePage::But_ZeroStaClick},
      {Bu_SaveData, &DevicePage::Bu_SaveDataClick},
      {But_SelPcsCommPro, &DevicePage::But_SelPcsCommProClick},
      {But_SysReboot, &DevicePage::But_SysRebootClick},
  };
  for (const auto &b : buttons) {
    const Handler handler = b.second;
    connect(b.first, &QPushButton::clicked, this, [this, handler] { (this->*handler)(); });
  }
  connect(Edit_CalDataPwd, &QLineEdit::textChanged, this, [this] { Edit_CalDataPwdKeyUp(); });
  connect(CBox_PcsCommProt, QOverload<int>::of(&QComboBox::activated), this,
          [this] { CBox_PcsCommProtChange(); });
}

void DevicePage::LanguageChange() {
  if (!built_)
    return;
  CaptionsApply();
  Label_ShuntScale->setToolTip(Tr("单位: A", "Unit: A"));
  Label_ShuntVoltage->setToolTip(Tr("单位: mV", "Unit: mV"));
  PcsCommProtListFill();
  CtrlPosAdj();
}

// The names in the list's order, the first selected; the id to send goes back to 0.
void DevicePage::PcsCommProtListFill() {
  CSEdit_PcsProt->setValue(0);
  const QSignalBlocker block(CBox_PcsCommProt);
  CBox_PcsCommProt->clear();
  for (const PcsCommProtRow &row : PcsCommProtList)
    CBox_PcsCommProt->addItem(row.name);
  CBox_PcsCommProt->setCurrentIndex(CBox_PcsCommProt->count() ? 0 : -1);
}

// Inputs after their labels' captions (each input is its label's buddy); the clock label as wide
// as its box, so a time read into it is not cut off.
void DevicePage::CtrlPosAdj() {
  PlaceInputsAfterLabels(this, Codec());
  GrowToBoxEdge({Label_BmsTime});
}

void DevicePage::DevCmdStateFree() {
  PcsCommProtList.clear();
}

// The chosen row's id goes into the spin edit; nothing is sent until "Select".
void DevicePage::CBox_PcsCommProtChange() {
  const int row = CBox_PcsCommProt->currentIndex();
  if (row >= 0 && row < PcsCommProtList.size())
    CSEdit_PcsProt->setValue(PcsCommProtList[row].id);
}

// The command groups show only while the box holds the unlock password (any text but six digits
// is rejected without the slow hash).
void DevicePage::Edit_CalDataPwdKeyUp() {
  CommandGroupsShow(UnlockPassword::matches(host_.serviceFolder(), Edit_CalDataPwd->text()));
}

// The sixteen controls the password box shows; the time group is not among them.
void DevicePage::CommandGroupsShow(bool shown) {
  for (QWidget *c : std::initializer_list<QWidget *>{
           GBox_CfgCap, GBox_SnCode, GBox_PcbBarCode, GBox_MosCtrl, GBox_Buzz, But_Sleep, GBox_CurSampCoeff,
           GBox_CellCntSet, GBox_ShuntParCfg, GBox_HeatTempCtrl, GBox_HeaterControl, GBox_ZeroStatistics,
           GBox_SaveData, GBox_PcsCommPro, GBox_DevMaInfo, But_SysReboot})
    c->setVisible(shown);
}
