// Service configuration page: the device commands' handlers. Each runs its row of the command
// table with the page's controls as its inputs and outputs: each field is one control, read and
// written as text; the warning box goes through the window's message-box seam.
#include "DevicePage.h"

#include "DevCmdRun.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTextEdit>

// clang-format off
void DevicePage::But_WriteFullCapClick() { DevCmdClick(DevCmd::WriteFullCap); }
// Each handler only names its command; DevCmdClick does the work. But_ReadHeadOnTempClick maps to
// DevCmd::ReadHeatOnTemp despite the spelling of its name.
void DevicePage::But_WriteRemainCapClick() { DevCmdClick(DevCmd::WriteRemainCap); }
void DevicePage::But_ReadNominalCapClick() { DevCmdClick(DevCmd::ReadNominalCap); }
void DevicePage::But_WriteNominalCapClick() { DevCmdClick(DevCmd::WriteNominalCap); }
void DevicePage::But_WriteSysTimeClick() { DevCmdClick(DevCmd::WriteSysTime); }
void DevicePage::But_ReadBmsTimeClick() { DevCmdClick(DevCmd::ReadBmsTime); }
void DevicePage::But_WriteSNClick() { DevCmdClick(DevCmd::WriteSN); }
void DevicePage::But_ReadSNClick() { DevCmdClick(DevCmd::ReadSN); }
void DevicePage::But_WritePcbBarCodeClick() { DevCmdClick(DevCmd::WritePcbBarCode); }
void DevicePage::But_ReadPcbBarCodeClick() { DevCmdClick(DevCmd::ReadPcbBarCode); }
void DevicePage::But_DMosOffClick() { DevCmdClick(DevCmd::DMosOff); }
void DevicePage::But_CMosOffClick() { DevCmdClick(DevCmd::CMosOff); }
void DevicePage::But_DMosOnClick() { DevCmdClick(DevCmd::DMosOn); }
void DevicePage::But_CMosOnClick() { DevCmdClick(DevCmd::CMosOn); }
void DevicePage::But_EnableBuzzClick() { DevCmdClick(DevCmd::EnableBuzz); }
void DevicePage::But_DisableBuzzClick() { DevCmdClick(DevCmd::DisableBuzz); }
void DevicePage::But_SleepClick() { DevCmdClick(DevCmd::Sleep); }
void DevicePage::But_CurSampCoeffSetClick() { DevCmdClick(DevCmd::CurSampCoeffSet); }
void DevicePage::But_CurSampCoeffReadClick() { DevCmdClick(DevCmd::CurSampCoeffRead); }
void DevicePage::But_CellCntSetClick() { DevCmdClick(DevCmd::CellCntSet); }
void DevicePage::But_ReadShuntParClick() { DevCmdClick(DevCmd::ReadShuntPar); }
void DevicePage::But_SetShuntParClick() { DevCmdClick(DevCmd::SetShuntPar); }
void DevicePage::But_ReadHeadOnTempClick() { DevCmdClick(DevCmd::ReadHeatOnTemp); }
void DevicePage::But_SetHeatOnTempClick() { DevCmdClick(DevCmd::SetHeatOnTemp); }
void DevicePage::But_ReadHeatOffTempClick() { DevCmdClick(DevCmd::ReadHeatOffTemp); }
void DevicePage::But_SetHeatOffTempClick() { DevCmdClick(DevCmd::SetHeatOffTemp); }
void DevicePage::But_ReadDevMaInfoClick() { DevCmdClick(DevCmd::ReadDevMaInfo); }
void DevicePage::But_HeaterOnClick() { DevCmdClick(DevCmd::HeaterOn); }
void DevicePage::But_HeaterOffClick() { DevCmdClick(DevCmd::HeaterOff); }
void DevicePage::But_ZeroStaClick() { DevCmdClick(DevCmd::ZeroSta); }
void DevicePage::Bu_SaveDataClick() { DevCmdClick(DevCmd::SaveData); }
void DevicePage::But_SelPcsCommProClick() { DevCmdClick(DevCmd::SelPcsCommPro); }
void DevicePage::But_SysRebootClick() { DevCmdClick(DevCmd::SysReboot); }
// clang-format on

void DevicePage::DevCmdClick(DevCmd cmd) {
  // A fresh DevCmdPage is filled on every click. Its callbacks capture this, so the command table
  // reads and writes fields through FieldRead and FieldWrite, and shows warnings through the
  // host's message box.
  DevCmdPage page;
  page.read = [this](DevField f) { return FieldRead(f); };
  page.write = [this](DevField f, const QString &text) { FieldWrite(f, text); };
  page.warn = [this](const QString &title, const QString &text) {
    host_.pageMessageBox(QMessageBox::Warning, title, text);
  };
  page.clearDevMaInfo = [this] { REdit_DevMaInfo->clear(); };
  page.codec = &Codec();
  // The wait cap comes from the page's DevCmds state on each click, so a changed value applies to
  // the next command.
  page.waitCapMs = DevCmds.waitCapMs;
  DevCmdRun(host_, cmd, page);
}

namespace {
// controlOf sets at most one of these pointers. FieldRead checks them in the order spin, edit,
// list, label.
struct FieldControl {
  QSpinBox *spin = nullptr;
  QLineEdit *edit = nullptr;
  // A list field is carried as its current item index in decimal text.
  QComboBox *list = nullptr; // item index
  QLabel *label = nullptr;
};

// The control of a field; none for the parameter page's address (the factory reset's).
FieldControl controlOf(const DevicePage &p, DevField f) {
  switch (f) {
  case DevField::TargetAdr:
    return {nullptr, nullptr, p.CBox_TargetAdrC, nullptr};
  // This field has no control on this page: reading it gives an empty string, and writing it does
  // nothing.
  case DevField::ParTargetAdr:
    return {};
  case DevField::FullCap:
    return {p.CSEdit_FullCap, nullptr, nullptr, nullptr};
  case DevField::RemainCap:
    return {p.CSEdit_RemainCapacity, nullptr, nullptr, nullptr};
  case DevField::NominalCap:
    return {p.CSEdit_NominalCapacity, nullptr, nullptr, nullptr};
  case DevField::SnCode:
    return {nullptr, p.Edit_SnCode, nullptr, nullptr};
  case DevField::PcbBarCode:
    return {nullptr, p.Edit_PcbBarCode, nullptr, nullptr};
  case DevField::CurSampCoeff:
    return {nullptr, p.Edit_CurSampCoeff, nullptr, nullptr};
  case DevField::BmsTime:
    // The BMS time is shown in a label, so it can be written but not typed.
    return {nullptr, nullptr, nullptr, p.Label_BmsTime};
  case DevField::CellCntIdx:
    return {nullptr, nullptr, p.CBox_CellCnt, nullptr};
  case DevField::ShuntScale:
    return {p.CSEdit_ShuntScale, nullptr, nullptr, nullptr};
  case DevField::ShuntVolt:
    return {p.CSEdit_ShuntVolt, nullptr, nullptr, nullptr};
  case DevField::HeatOnTemp:
    return {nullptr, p.Edit_HeatOnTemp, nullptr, nullptr};
  case DevField::HeatOffTemp:
    return {nullptr, p.Edit_HeatOffTemp, nullptr, nullptr};
  case DevField::PcsProt:
    return {p.CSEdit_PcsProt, nullptr, nullptr, nullptr};
  }
  // Any field value not listed above also gets an empty FieldControl.
  return {};
}
} // namespace

// Each kind of control is read as text. A spin gives its value in decimal (100000 gives "100000"),
// a list gives its index (the third item gives "2", an empty list "-1"), and a field with no
// control gives an empty string.
QString DevicePage::FieldRead(DevField f) const {
  const FieldControl c = controlOf(*this, f);
  if (c.spin)
    return QString::number(c.spin->value());
  if (c.edit)
    return c.edit->text();
  if (c.list)
    return QString::number(c.list->currentIndex());
  return c.label ? c.label->text() : QString();
}

// FieldWrite has no branch for lists, so writing a list-held field such as TargetAdr or CellCntIdx
// leaves it unchanged.
void DevicePage::FieldWrite(DevField f, const QString &text) {
  const FieldControl c = controlOf(*this, f);
  if (c.spin) {
    // toInt returns 0 for text that is not a number. For example, "abc" written to FullCap becomes
    // 0, and the spin then clamps it to its minimum, 1.
    c.spin->setValue(text.toInt()); // the spin edit keeps it within its range
  } else if (c.edit) {
    c.edit->setText(text);
  } else if (c.label) {
    c.label->setText(text);
    // adjustSize is called so a longer time string is not cut off at the label's previous width.
    c.label->adjustSize();
  }
}
