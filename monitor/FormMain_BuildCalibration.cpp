// Service configuration page: password and target address, then three columns of command groups.
#include "FormMain_Build.h"
#include "MultiMonitor.h"

#include <QScrollArea>
#include <QVBoxLayout>

using namespace formbuild;

void TForm_Main::BuildCalibrationPage() {
  auto *lay = new QVBoxLayout(TabSheet_CalibrationData);
  // Zero margins let the scroll area fill the whole tab; the pane inside it holds the
  // fixed-position controls.
  lay->setContentsMargins(0, 0, 0, 0);
  auto *scroll = new QScrollArea(TabSheet_CalibrationData);
  scroll->setFrameShape(QFrame::NoFrame);
  lay->addWidget(scroll);
  FB_BOX(SBox_CalibrationData, scroll);
  // The minimum size follows from the layout below. Three 328 px columns start at x 4, 338 and
  // 672, so the last one ends at 1000. The tallest column ends at 552, where the device
  // information group at y 338 with height 214 stops. Because the widget is resizable, it
  // stretches to the viewport but never below this size, so scroll bars appear once the tab is
  // smaller.
  SBox_CalibrationData->setMinimumSize(1000, 560);
  scroll->setWidget(SBox_CalibrationData);
  scroll->setWidgetResizable(true);
  // Every control below is placed at absolute pixel coordinates relative to this pane.
  QWidget *p = SBox_CalibrationData;

  FB_LABEL(Label_CalDataPwd, p, 8, 8);
  FB_EDIT(Edit_CalDataPwd, p, 90, 8, 120);
  // Password echo hides the typed characters, and the 10-character limit cuts off anything longer.
  Edit_CalDataPwd->setEchoMode(QLineEdit::Password);
  Edit_CalDataPwd->setMaxLength(10);
  FB_LABEL(Label_TargetIDC, p, 230, 8);
  FB_COMBO(CBox_TargetAdrC, p, 320, 8, 70);
  FB_BUTTON(But_Sleep, p, 420, 6, 120);
  FB_BUTTON(But_SysReboot, p, 550, 6, 120);

  // Column 1.
  const int c1 = 4, c2 = 338, c3 = 672, w = 328;
  // Groups in each column are stacked with 6 px gaps: this one runs from y 42 to 166 and the next
  // starts at 172. In the first two columns the stack ends at 462.
  FB_GROUP(GBox_CfgCap, p, c1, 42, w, 124);
  FB_LABEL(Label_FullCapacity, GBox_CfgCap, 8, 22);
  FB_SPIN(CSEdit_FullCap, GBox_CfgCap, 130, 22, 90, 1, 655350, 100000);
  FB_BUTTON(But_WriteFullCap, GBox_CfgCap, 226, 20, 46);
  FB_LABEL(Label_RemainCapacity, GBox_CfgCap, 8, 54);
  FB_SPIN(CSEdit_RemainCapacity, GBox_CfgCap, 130, 54, 90, 1, 655350, 50000);
  FB_BUTTON(But_WriteRemainCap, GBox_CfgCap, 226, 52, 46);
  FB_LABEL(Label_NominalCapacity, GBox_CfgCap, 8, 86);
  FB_SPIN(CSEdit_NominalCapacity, GBox_CfgCap, 130, 86, 90, 1, 655350, 100000);
  FB_BUTTON(But_WriteNominalCap, GBox_CfgCap, 226, 84, 46);
  // The read button at x 276, 46 px wide, ends at 322, still inside the 328 px group width.
  FB_BUTTON(But_ReadNominalCap, GBox_CfgCap, 276, 84, 46);

  FB_GROUP(GBox_SnCode, p, c1, 172, w, 60);
  FB_LABEL(Label_SnCode, GBox_SnCode, 8, 24);
  FB_EDIT(Edit_SnCode, GBox_SnCode, 90, 24, 130);
  // The serial number is capped at 30 characters and the PCB bar code below at 18.
  Edit_SnCode->setMaxLength(30);
  FB_BUTTON(But_WriteSN, GBox_SnCode, 226, 22, 46);
  FB_BUTTON(But_ReadSN, GBox_SnCode, 276, 22, 46);

  FB_GROUP(GBox_PcbBarCode, p, c1, 238, w, 60);
  FB_LABEL(Label_PcbBarCode, GBox_PcbBarCode, 8, 24);
  FB_EDIT(Edit_PcbBarCode, GBox_PcbBarCode, 110, 24, 110);
  Edit_PcbBarCode->setMaxLength(18);
  FB_BUTTON(But_WritePcbBarCode, GBox_PcbBarCode, 226, 22, 46);
  FB_BUTTON(But_ReadPcbBarCode, GBox_PcbBarCode, 276, 22, 46);

  FB_GROUP(GBox_MosCtrl, p, c1, 304, w, 92);
  FB_BUTTON(But_DMosOn, GBox_MosCtrl, 10, 22, 150);
  FB_BUTTON(But_DMosOff, GBox_MosCtrl, 170, 22, 150);
  FB_BUTTON(But_CMosOn, GBox_MosCtrl, 10, 56, 150);
  FB_BUTTON(But_CMosOff, GBox_MosCtrl, 170, 56, 150);

  FB_GROUP(GBox_Buzz, p, c1, 402, w, 60);
  FB_BUTTON(But_EnableBuzz, GBox_Buzz, 10, 22, 150);
  FB_BUTTON(But_DisableBuzz, GBox_Buzz, 170, 22, 150);

  // Column 2.
  FB_GROUP(GBox_Time, p, c2, 42, w, 92);
  FB_LABEL(Label_BmsTime, GBox_Time, 10, 22);
  // The pattern text plus adjustSize gives the label room for the date and time later written
  // there.
  Label_BmsTime->setText(QStringLiteral("YYYY-MM-DD hh:mm:ss"));
  Label_BmsTime->adjustSize();
  FB_BUTTON(But_WriteSysTime, GBox_Time, 10, 54, 150);
  FB_BUTTON(But_ReadBmsTime, GBox_Time, 170, 54, 150);

  FB_GROUP(GBox_CurSampCoeff, p, c2, 140, w, 60);
  FB_LABEL(Label_CurSampCoeff, GBox_CurSampCoeff, 8, 24);
  FB_EDIT(Edit_CurSampCoeff, GBox_CurSampCoeff, 70, 24, 90);
  Edit_CurSampCoeff->setMaxLength(8);
  // The default coefficient is five characters long, within the 8-character limit.
  Edit_CurSampCoeff->setText(QStringLiteral("1.000"));
  FB_BUTTON(But_CurSampCoeffRead, GBox_CurSampCoeff, 176, 22, 70);
  FB_BUTTON(But_CurSampCoeffSet, GBox_CurSampCoeff, 252, 22, 70);

  FB_GROUP(GBox_CellCntSet, p, c2, 206, w, 60);
  FB_LABEL(Label_CellCnt, GBox_CellCntSet, 8, 24);
  FB_COMBO(CBox_CellCnt, GBox_CellCntSet, 100, 24, 70);
  FB_BUTTON(But_CellCntSet, GBox_CellCntSet, 252, 22, 70);

  FB_GROUP(GBox_ShuntParCfg, p, c2, 272, w, 92);
  FB_LABEL(Label_ShuntScale, GBox_ShuntParCfg, 8, 22);
  FB_SPIN(CSEdit_ShuntScale, GBox_ShuntParCfg, 120, 22, 90, 0, 65535, 10);
  FB_LABEL(Label_ShuntVoltage, GBox_ShuntParCfg, 8, 56);
  FB_SPIN(CSEdit_ShuntVolt, GBox_ShuntParCfg, 120, 56, 90, 0, 65535, 5000);
  FB_BUTTON(But_SetShuntPar, GBox_ShuntParCfg, 252, 20, 70);
  FB_BUTTON(But_ReadShuntPar, GBox_ShuntParCfg, 252, 54, 70);

  FB_GROUP(GBox_HeatTempCtrl, p, c2, 370, w, 92);
  FB_LABEL(Label_HeatOnTemp, GBox_HeatTempCtrl, 8, 22);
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
  FB_SPIN(CSEdit_PcsProt, GBox_PcsCommPro, 90, 56, 80, 0, 255, 0);
  FB_BUTTON(But_SelPcsCommPro, GBox_PcsCommPro, 256, 20, 66);
  FB_GROUP(GBox_DevMaInfo, p, c3, 338, w, 214);
  FB_BUTTON(But_ReadDevMaInfo, GBox_DevMaInfo, 10, 22, 100);
  FB_PANE(REdit_DevMaInfo, GBox_DevMaInfo);
  // w - 20 leaves 10 px on each side inside the group, and 56 + 148 = 204 stays within its 214 px
  // height.
  REdit_DevMaInfo->setGeometry(10, 56, w - 20, 148);
}
