// Service configuration page: password and target address, then three columns of command
// groups, and the page's captions in both languages.
#include "DevicePage.h"

#include "Captions.h"
#include "FormBuild.h"
#include "PageLayout.h"

#include <QScrollArea>
#include <QVBoxLayout>
#include <iterator>

using namespace formbuild;

namespace {
const CaptionRow kDevicePageCaptions[] = {
    {"Label_CalDataPwd", "密码:", "Password:"},
    {"Label_TargetIDC", "目标地址:", "Target Adr:"},
    {"But_Sleep", "强制休眠", "Sleep"},
    {"But_SysReboot", "系统重启", "System Reboot"},
    {"GBox_CfgCap", "配置容量", "Config Capacity"},
    {"Label_FullCapacity", "总容量:", "Full Capacity:"},
    {"Label_RemainCapacity", "剩余容量:", "Remain Capacity:"},
    {"Label_NominalCapacity", "标称容量:", "Nominal Capacity:"},
    {"But_WriteFullCap", "写", "Write"},
    {"But_WriteRemainCap", "写", "Write"},
    {"But_WriteNominalCap", "写", "Write"},
    {"But_ReadNominalCap", "读", "Read"},
    {"GBox_SnCode", "SN", "SN"},
    {"Label_SnCode", "SN 编码:", "SN Code:"},
    {"But_WriteSN", "写", "Write"},
    {"But_ReadSN", "读", "Read"},
    {"GBox_PcbBarCode", "PCB 条码", "PCB Bar code"},
    {"Label_PcbBarCode", "PCB 条码:", "PCB Bar code:"},
    {"But_WritePcbBarCode", "写", "Write"},
    {"But_ReadPcbBarCode", "读", "Read"},
    {"GBox_MosCtrl", "MOS 控制", "MOS Control"},
    {"But_DMosOn", "DMOS 闭合", "DMOS On"},
    {"But_DMosOff", "DMOS 断开", "DMOS Off"},
    {"But_CMosOn", "CMOS 闭合", "CMOS On"},
    {"But_CMosOff", "CMOS 断开", "CMOS Off"},
    {"GBox_Buzz", "蜂鸣器", "Buzz"},
    {"But_EnableBuzz", "使能蜂鸣器", "Enable Buzz"},
    {"But_DisableBuzz", "不使能蜂鸣器", "Disable Buzz"},
    {"GBox_Time", "时间", "Time"},
    {"But_WriteSysTime", "写系统时间", "Write system time"},
    {"But_ReadBmsTime", "读BMS时间", "Read BMS time"},
    {"GBox_CurSampCoeff", "电流采样系数", "Current sampling factor"},
    {"Label_CurSampCoeff", "系数:", "Factor:"},
    {"But_CurSampCoeffRead", "读取", "Read"},
    {"But_CurSampCoeffSet", "设置", "Set"},
    {"GBox_CellCntSet", "串数设置", "Cell count setting"},
    {"Label_CellCnt", "串数:", "Cell count:"},
    {"But_CellCntSet", "设置", "Set"},
    {"GBox_ShuntParCfg", "配置分流器参数", "Config shunt parameters"},
    {"Label_ShuntScale", "分流器量程:", "Shunt scale:"},
    {"Label_ShuntVoltage", "分流器电压:", "Shunt voltage:"},
    {"But_SetShuntPar", "设置", "Set"},
    {"But_ReadShuntPar", "读取", "Read"},
    {"GBox_HeatTempCtrl", "加热温度控制", "Heating temperature control"},
    {"Label_HeatOnTemp", "加热开启温度:", "Heating on temperature:"},
    {"Label_HeatOffTemp", "加热关闭温度:", "Heating off temperature:"},
    {"But_ReadHeadOnTemp", "读取", "Read"},
    {"But_SetHeatOnTemp", "设置", "Set"},
    {"But_ReadHeatOffTemp", "读取", "Read"},
    {"But_SetHeatOffTemp", "设置", "Set"},
    {"GBox_HeaterControl", "加热控制", "Heater control"},
    {"But_HeaterOn", "加热开启", "Heater On"},
    {"But_HeaterOff", "加热关闭", "Heater Off"},
    {"GBox_ZeroStatistics", "清零统计数据", "Zero statistics"},
    {"But_ZeroSta", "清零统计数据", "Zero statistics"},
    {"GBox_SaveData", "保存数据", "Save Data"},
    {"Bu_SaveData", "保存数据", "Save Data"},
    {"GBox_PcsCommPro", "PCS 通讯协议", "PCS communication protocol"},
    {"Label_PcsCommProt", "通讯协议:", "Protocol:"},
    {"But_SelPcsCommPro", "选择", "Select"},
    {"GBox_DevMaInfo", "设备厂商信息", "Equipment manufacturer information"},
    {"But_ReadDevMaInfo", "读", "Read"},
};
} // namespace

// CaptionsApplyTo gets the row count from std::size, so adding or removing a row needs no count
// change; host_.serviceChinese() picks between each row's two captions.
void DevicePage::CaptionsApply() {
  CaptionsApplyTo(this, kDevicePageCaptions, static_cast<int>(std::size(kDevicePageCaptions)),
                  host_.serviceChinese());
}

// The page holds a zero-margin vertical layout with one frameless scroll area. The scroll area's
// content, SBox_CalibrationData, is the parent of every control, and each control is placed at a
// fixed pixel position.
void DevicePage::BuildControls() {
  auto *lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  auto *scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  lay->addWidget(scroll);
  FB_BOX(SBox_CalibrationData, scroll);
  // 1000 × 560 is the extent of the three columns: the third column ends at 672 + 328 = 1000, and
  // the device-information group ends at 338 + 214 = 552, which stays under 560. When the page is
  // smaller than this, the scroll area shows scroll bars instead of clipping the controls.
  SBox_CalibrationData->setMinimumSize(1000, 560);
  scroll->setWidget(SBox_CalibrationData);
  // The scroll area may stretch the box past its minimum when the page is larger. setMinimumSize
  // still keeps it from shrinking below 1000 × 560.
  scroll->setWidgetResizable(true);
  // Every control in the top row is parented to p.
  QWidget *p = SBox_CalibrationData;

  // label() takes the row's top, here 8, and centres its own height on a 24-pixel row, so it lines
  // up with the edit at y 8.
  FB_LABEL(Label_CalDataPwd, p, 8, 8);
  FB_EDIT(Edit_CalDataPwd, p, 90, 8, 120);
  // The password is masked while typed and is limited to 10 characters.
  Edit_CalDataPwd->setEchoMode(QLineEdit::Password);
  Edit_CalDataPwd->setMaxLength(10);
  FB_LABEL(Label_TargetIDC, p, 230, 8);
  FB_COMBO(CBox_TargetAdrC, p, 320, 8, 70);
  // Buttons are 28 pixels high against a 24-pixel row, so they start 2 pixels higher (6 against 8)
  // to share the row's middle. The groups below use the same offset, with edits at 22 and buttons
  // at 20.
  FB_BUTTON(But_Sleep, p, 420, 6, 120);
  FB_BUTTON(But_SysReboot, p, 550, 6, 120);

  // Column 1.
  const int c1 = 4, c2 = 338, c3 = 672, w = 328;
  // The columns start at 4, 338 and 672 and are 328 wide each, which leaves a 6-pixel gap (4 + 328
  // = 332, then 338). Every group in a column uses the same x and width, so changing c1, c2, c3 or
  // w moves a whole column.
  FB_GROUP(GBox_CfgCap, p, c1, 42, w, 124);
  FB_LABEL(Label_FullCapacity, GBox_CfgCap, 8, 22);
  // The capacity spins accept 1 to 655350 and start at 100000, 50000 and 100000. A value the
  // command table writes back is clamped to this range by FieldWrite.
  FB_SPIN(CSEdit_FullCap, GBox_CfgCap, 130, 22, 90, 1, 655350, 100000);
  FB_BUTTON(But_WriteFullCap, GBox_CfgCap, 226, 20, 46);
  FB_LABEL(Label_RemainCapacity, GBox_CfgCap, 8, 54);
  FB_SPIN(CSEdit_RemainCapacity, GBox_CfgCap, 130, 54, 90, 1, 655350, 50000);
  FB_BUTTON(But_WriteRemainCap, GBox_CfgCap, 226, 52, 46);
  FB_LABEL(Label_NominalCapacity, GBox_CfgCap, 8, 86);
  FB_SPIN(CSEdit_NominalCapacity, GBox_CfgCap, 130, 86, 90, 1, 655350, 100000);
  FB_BUTTON(But_WriteNominalCap, GBox_CfgCap, 226, 84, 46);
  // Nominal capacity is the only capacity with a Read button; full and remaining capacity are
  // write-only here.
  FB_BUTTON(But_ReadNominalCap, GBox_CfgCap, 276, 84, 46);

  FB_GROUP(GBox_SnCode, p, c1, 172, w, 60);
  FB_LABEL(Label_SnCode, GBox_SnCode, 8, 24);
  FB_EDIT(Edit_SnCode, GBox_SnCode, 90, 24, 130);
  // The limit caps how many characters of SN a user can type.
  Edit_SnCode->setMaxLength(30);
  FB_BUTTON(But_WriteSN, GBox_SnCode, 226, 22, 46);
  FB_BUTTON(But_ReadSN, GBox_SnCode, 276, 22, 46);

  FB_GROUP(GBox_PcbBarCode, p, c1, 238, w, 60);
  FB_LABEL(Label_PcbBarCode, GBox_PcbBarCode, 8, 24);
  FB_EDIT(Edit_PcbBarCode, GBox_PcbBarCode, 110, 24, 110);
  // The PCB bar code edit accepts at most 18 characters, and its edit starts further right (110)
  // than the SN's (90) to leave room for the longer label.
  Edit_PcbBarCode->setMaxLength(18);
  FB_BUTTON(But_WritePcbBarCode, GBox_PcbBarCode, 226, 22, 46);
  FB_BUTTON(But_ReadPcbBarCode, GBox_PcbBarCode, 276, 22, 46);

  FB_GROUP(GBox_MosCtrl, p, c1, 304, w, 92);
  // The four MOS buttons form a 2 × 2 grid at x 10 and 170 and rows 22 and 56. They fill the
  // group's 92-pixel height.
  FB_BUTTON(But_DMosOn, GBox_MosCtrl, 10, 22, 150);
  FB_BUTTON(But_DMosOff, GBox_MosCtrl, 170, 22, 150);
  FB_BUTTON(But_CMosOn, GBox_MosCtrl, 10, 56, 150);
  FB_BUTTON(But_CMosOff, GBox_MosCtrl, 170, 56, 150);

  FB_GROUP(GBox_Buzz, p, c1, 402, w, 60);
  FB_BUTTON(But_EnableBuzz, GBox_Buzz, 10, 22, 150);
  FB_BUTTON(But_DisableBuzz, GBox_Buzz, 170, 22, 150);

  // Column 2.
  FB_GROUP(GBox_Time, p, c2, 42, w, 92);
  // Label_BmsTime has no caption row; its placeholder text is set here. adjustSize sizes the label
  // to that text, and FieldWrite resizes it again when a read time arrives.
  FB_LABEL(Label_BmsTime, GBox_Time, 10, 22);
  Label_BmsTime->setText(QStringLiteral("YYYY-MM-DD hh:mm:ss"));
  Label_BmsTime->adjustSize();
  FB_BUTTON(But_WriteSysTime, GBox_Time, 10, 54, 150);
  FB_BUTTON(But_ReadBmsTime, GBox_Time, 170, 54, 150);

  FB_GROUP(GBox_CurSampCoeff, p, c2, 140, w, 60);
  FB_LABEL(Label_CurSampCoeff, GBox_CurSampCoeff, 8, 24);
  FB_EDIT(Edit_CurSampCoeff, GBox_CurSampCoeff, 70, 24, 90);
  Edit_CurSampCoeff->setMaxLength(8);
  // The coefficient starts at "1.000" and is limited to 8 characters. It is read and written as
  // text, with no numeric range.
  Edit_CurSampCoeff->setText(QStringLiteral("1.000"));
  FB_BUTTON(But_CurSampCoeffRead, GBox_CurSampCoeff, 176, 22, 70);
  FB_BUTTON(But_CurSampCoeffSet, GBox_CurSampCoeff, 252, 22, 70);

  FB_GROUP(GBox_CellCntSet, p, c2, 206, w, 60);
  FB_LABEL(Label_CellCnt, GBox_CellCntSet, 8, 24);
  // The command table sees this list as its item index, not its text (FieldRead returns
  // currentIndex).
  FB_COMBO(CBox_CellCnt, GBox_CellCntSet, 100, 24, 70);
  FB_BUTTON(But_CellCntSet, GBox_CellCntSet, 252, 22, 70);

  FB_GROUP(GBox_ShuntParCfg, p, c2, 272, w, 92);
  FB_LABEL(Label_ShuntScale, GBox_ShuntParCfg, 8, 22);
  // The shunt spins accept 0 to 65535 and start at 10 for scale and 5000 for voltage.
  FB_SPIN(CSEdit_ShuntScale, GBox_ShuntParCfg, 120, 22, 90, 0, 65535, 10);
  FB_LABEL(Label_ShuntVoltage, GBox_ShuntParCfg, 8, 56);
  FB_SPIN(CSEdit_ShuntVolt, GBox_ShuntParCfg, 120, 56, 90, 0, 65535, 5000);
  FB_BUTTON(But_SetShuntPar, GBox_ShuntParCfg, 252, 20, 70);
  FB_BUTTON(But_ReadShuntPar, GBox_ShuntParCfg, 252, 54, 70);

  FB_GROUP(GBox_HeatTempCtrl, p, c2, 370, w, 92);
  FB_LABEL(Label_HeatOnTemp, GBox_HeatTempCtrl, 8, 22);
  // The heating temperatures are plain edits, so any text reaches the command table unchecked by a
  // range.
  FB_EDIT(Edit_HeatOnTemp, GBox_HeatTempCtrl, 180, 22, 44);
  FB_BUTTON(But_ReadHeadOnTemp, GBox_HeatTempCtrl, 230, 20, 46);
  FB_BUTTON(But_SetHeatOnTemp, GBox_HeatTempCtrl, 280, 20, 46);
  FB_LABEL(Label_HeatOffTemp, GBox_HeatTempCtrl, 8, 56);
  FB_EDIT(Edit_HeatOffTemp, GBox_HeatTempCtrl, 180, 56, 44);
  FB_BUTTON(But_ReadHeatOffTemp, GBox_HeatTempCtrl, 230, 54, 46);
  FB_BUTTON(But_SetHeatOffTemp, GBox_HeatTempCtrl, 280, 54, 46);

  // Column 3.
  FB_GROUP(GBox_HeaterControl, p, c3, 42, w, 60);
  FB_BUTTON(But_HeaterOn, GBox_HeaterControl, 10, 22, 150);
  FB_BUTTON(But_HeaterOff, GBox_HeaterControl, 170, 22, 150);
  FB_GROUP(GBox_ZeroStatistics, p, c3, 108, w, 60);
  FB_BUTTON(But_ZeroSta, GBox_ZeroStatistics, 10, 22, 200);
  FB_GROUP(GBox_SaveData, p, c3, 174, w, 60);
  FB_BUTTON(Bu_SaveData, GBox_SaveData, 10, 22, 200);
  FB_GROUP(GBox_PcsCommPro, p, c3, 240, w, 92);
  FB_LABEL(Label_PcsCommProt, GBox_PcsCommPro, 8, 22);
  FB_COMBO(CBox_PcsCommProt, GBox_PcsCommPro, 90, 22, 160);
  // CSEdit_PcsProt sits under the protocol list and has no label or buddy. It is the control
  // FieldRead uses for DevField::PcsProt, not CBox_PcsCommProt.
  FB_SPIN(CSEdit_PcsProt, GBox_PcsCommPro, 90, 56, 80, 0, 255, 0);
  FB_BUTTON(But_SelPcsCommPro, GBox_PcsCommPro, 256, 20, 66);
  FB_GROUP(GBox_DevMaInfo, p, c3, 338, w, 214);
  FB_BUTTON(But_ReadDevMaInfo, GBox_DevMaInfo, 10, 22, 100);
  FB_PANE(REdit_DevMaInfo, GBox_DevMaInfo);
  // The pane is registered with the host as the DevMaInfo message pane before its geometry is set.
  // DevCmdClick clears it through page.clearDevMaInfo.
  host_.pagePaneSet(MsgPane::DevMaInfo, REdit_DevMaInfo);
  // The pane is 308 wide (w − 20) and 148 high from y 56, so it ends at 204, inside the group's
  // 214.
  REdit_DevMaInfo->setGeometry(10, 56, w - 20, 148);

  // Each input is its label's buddy: the language switch places it after the label's text.
  Label_CalDataPwd->setBuddy(Edit_CalDataPwd);
  Label_TargetIDC->setBuddy(CBox_TargetAdrC);
  Label_FullCapacity->setBuddy(CSEdit_FullCap);
  Label_RemainCapacity->setBuddy(CSEdit_RemainCapacity);
  Label_NominalCapacity->setBuddy(CSEdit_NominalCapacity);
  Label_SnCode->setBuddy(Edit_SnCode);
  Label_PcbBarCode->setBuddy(Edit_PcbBarCode);
  Label_CellCnt->setBuddy(CBox_CellCnt);
  Label_ShuntScale->setBuddy(CSEdit_ShuntScale);
  Label_ShuntVoltage->setBuddy(CSEdit_ShuntVolt);
  Label_CurSampCoeff->setBuddy(Edit_CurSampCoeff);
  Label_HeatOnTemp->setBuddy(Edit_HeatOnTemp);
  Label_HeatOffTemp->setBuddy(Edit_HeatOffTemp);
  // Buddies are set only after every control exists, because each call needs both its label and
  // its input built.
  Label_PcsCommProt->setBuddy(CBox_PcsCommProt);
}
