#pragma once
// The service configuration page: the one-shot device commands (capacities, SN code, PCB bar code,
// MOS switches, buzzer, sleep, clock, current sampling factor, cell count, shunt, heating, zero
// statistics, save data, PCS protocol, manufacturer information, reboot), the password box that
// shows them and the target address. The page is the tab's own widget; its controls are built on
// Build(), once, when the window builds its late pages. It reaches the rest of the program only
// through the page host.
#include "DevCmdTable.h"
#include "PageHost.h"
#include "PcsCommProt.h"

#include <QString>
#include <QVector>
#include <QWidget>
#include <cstdint>
#include <functional>

class AnsiCodec;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTextEdit;

// What the commands keep between clicks.
struct DevCmdState {
  int32_t waitCapMs = 0; // > 0: the commands wait no longer than this (tests)
};

class DevicePage : public QWidget {
public:
  explicit DevicePage(PageHost &host, QWidget *parent = nullptr);

  // Builds the controls in the current language, with FormCreate's settings, locked.
  void Build();
  bool Built() const { return built_; }
  // Captions, hints, the PCS protocol list and placement in the host's language (nothing before
  // Build()).
  void LanguageChange();
  // FormDestroy: the PCS protocol list goes.
  void DevCmdStateFree();

  // Handlers.
  void But_WriteFullCapClick();
  void But_WriteRemainCapClick();
  void But_ReadNominalCapClick();
  void But_WriteNominalCapClick();
  void But_WriteSysTimeClick();
  void But_ReadBmsTimeClick();
  void But_WriteSNClick();
  void But_ReadSNClick();
  void But_WritePcbBarCodeClick();
  void But_ReadPcbBarCodeClick();
  void But_DMosOffClick();
  void But_CMosOffClick();
  void But_DMosOnClick();
  void But_CMosOnClick();
  void But_EnableBuzzClick();
  void But_DisableBuzzClick();
  void But_SleepClick();
  void But_CurSampCoeffSetClick();
  void But_CurSampCoeffReadClick();
  void But_CellCntSetClick();
  void But_ReadShuntParClick();
  void But_SetShuntParClick();
  void But_ReadHeadOnTempClick();
  void But_SetHeatOnTempClick();
  void But_ReadHeatOffTempClick();
  void But_SetHeatOffTempClick();
  void But_ReadDevMaInfoClick();
  void But_HeaterOnClick();
  void But_HeaterOffClick();
  void But_ZeroStaClick();
  void Bu_SaveDataClick();
  void But_SelPcsCommProClick();
  void But_SysRebootClick();
  void CBox_PcsCommProtChange();
  void Edit_CalDataPwdKeyUp();

  DevCmdState DevCmds;
  // The PCS protocol list (names and ids), as "Config.zvini" gave it at start.
  QVector<PcsCommProtRow> PcsCommProtList;

  // ---- controls ----
  QWidget *SBox_CalibrationData = nullptr;
  QLabel *Label_CalDataPwd = nullptr, *Label_TargetIDC = nullptr;
  QLineEdit *Edit_CalDataPwd = nullptr;
  QComboBox *CBox_TargetAdrC = nullptr;
  QPushButton *But_Sleep = nullptr, *But_SysReboot = nullptr;
  QGroupBox *GBox_CfgCap = nullptr, *GBox_SnCode = nullptr, *GBox_PcbBarCode = nullptr,
            *GBox_MosCtrl = nullptr, *GBox_Buzz = nullptr, *GBox_Time = nullptr, *GBox_CurSampCoeff = nullptr,
            *GBox_CellCntSet = nullptr, *GBox_ShuntParCfg = nullptr, *GBox_HeatTempCtrl = nullptr,
            *GBox_HeaterControl = nullptr, *GBox_ZeroStatistics = nullptr, *GBox_SaveData = nullptr,
            *GBox_PcsCommPro = nullptr, *GBox_DevMaInfo = nullptr;
  QLabel *Label_FullCapacity = nullptr, *Label_RemainCapacity = nullptr, *Label_NominalCapacity = nullptr,
         *Label_SnCode = nullptr, *Label_PcbBarCode = nullptr, *Label_BmsTime = nullptr,
         *Label_CurSampCoeff = nullptr, *Label_CellCnt = nullptr, *Label_ShuntScale = nullptr,
         *Label_ShuntVoltage = nullptr, *Label_HeatOnTemp = nullptr, *Label_HeatOffTemp = nullptr,
         *Label_PcsCommProt = nullptr;
  QSpinBox *CSEdit_FullCap = nullptr, *CSEdit_RemainCapacity = nullptr, *CSEdit_NominalCapacity = nullptr,
           *CSEdit_ShuntScale = nullptr, *CSEdit_ShuntVolt = nullptr, *CSEdit_PcsProt = nullptr;
  QLineEdit *Edit_SnCode = nullptr, *Edit_PcbBarCode = nullptr, *Edit_CurSampCoeff = nullptr,
            *Edit_HeatOnTemp = nullptr, *Edit_HeatOffTemp = nullptr;
  QComboBox *CBox_CellCnt = nullptr, *CBox_PcsCommProt = nullptr;
  QPushButton *But_WriteFullCap = nullptr, *But_WriteRemainCap = nullptr, *But_WriteNominalCap = nullptr,
              *But_ReadNominalCap = nullptr, *But_WriteSN = nullptr, *But_ReadSN = nullptr,
              *But_WritePcbBarCode = nullptr, *But_ReadPcbBarCode = nullptr, *But_DMosOn = nullptr,
              *But_DMosOff = nullptr, *But_CMosOn = nullptr, *But_CMosOff = nullptr,
              *But_EnableBuzz = nullptr, *But_DisableBuzz = nullptr, *But_WriteSysTime = nullptr,
              *But_ReadBmsTime = nullptr, *But_CurSampCoeffRead = nullptr, *But_CurSampCoeffSet = nullptr,
              *But_CellCntSet = nullptr, *But_SetShuntPar = nullptr, *But_ReadShuntPar = nullptr,
              *But_ReadHeadOnTemp = nullptr, *But_SetHeatOnTemp = nullptr, *But_ReadHeatOffTemp = nullptr,
              *But_SetHeatOffTemp = nullptr, *But_HeaterOn = nullptr, *But_HeaterOff = nullptr,
              *But_ZeroSta = nullptr, *Bu_SaveData = nullptr, *But_SelPcsCommPro = nullptr,
              *But_ReadDevMaInfo = nullptr;
  QTextEdit *REdit_DevMaInfo = nullptr;

private:
  QString Tr(const char *zh, const char *en) const;
  const AnsiCodec &Codec() const { return host_.pageCodec(); }
  void BuildControls(); // DevicePageBuild.cpp
  void SignalsConnect();
  void CaptionsApply();
  void PcsCommProtListFill(); // the list's names, first selected, and id 0
  void CtrlPosAdj();          // inputs after their labels, the clock label to its box's edge
  void CommandGroupsShow(bool shown);
  // DevicePageCommands.cpp: runs one command with the page's controls as its inputs and outputs.
  void DevCmdClick(DevCmd cmd);
  QString FieldRead(DevField f) const;
  void FieldWrite(DevField f, const QString &text);

  PageHost &host_;
  bool built_ = false;
};
