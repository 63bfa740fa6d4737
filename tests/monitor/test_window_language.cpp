// Language switch: every caption by control name in both languages, the texts that
// follow a state, the lists and grids refilled, and the inputs placed after their labels.
#include "window_fixture.h"

#include "AnsiCodec.h"
#include "BatInfoPage.h"
#include "DevicePage.h"
#include "HistoryPage.h"
#include "ParTables.h"
#include "ParamPage.h"
#include "UpgradePage.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <gtest/gtest.h>

namespace {

// Reads the caption the way each kind of control shows it. QAbstractButton also covers check boxes
// and radio buttons, which is how the ChBox_ and RBut_ rows are read.
QString captionOf(QWidget *w) {
  if (auto *l = qobject_cast<QLabel *>(w))
    return l->text();
  if (auto *b = qobject_cast<QAbstractButton *>(w))
    return b->text();
  if (auto *g = qobject_cast<QGroupBox *>(w))
    return g->title();
  // A tab page's parent is the tab widget's internal stack, so its grandparent is the QTabWidget
  // whose tab text holds the caption.
  if (auto *tabs = qobject_cast<QTabWidget *>(w->parentWidget()->parentWidget()))
    return tabs->tabText(tabs->indexOf(w));
  // A control of none of these kinds yields a text that no table row holds, so the mismatch shows
  // up in the failure output.
  return QStringLiteral("<no caption>");
}

// Sets the language combo (1 for Chinese, 0 for English) and then calls the change handler itself,
// so the switch does not rely on the combo's signal.
void switchTo(TForm_Main &w, bool chinese) {
  w.Page_Config->CBox_Language->setCurrentIndex(chinese ? 1 : 0);
  w.Page_Config->CBox_LanguageChange();
}

// Every caption that follows the language, by control name: Chinese, English. Written here
// from the texts the window must show, not taken from the product's own tables.
struct ExpectedCaption {
  // Looked up by objectName anywhere in the window. Both texts are UTF-8 and compared exactly,
  // spaces and colons included.
  const char *control;
  const char *zh;
  const char *en;
};
// Grouped by page. Several rows hold the same texts (Read, Write, Password:) because each control
// carries its own copy. The Chinese caption of TabSheet_CalibrationData starts with a space, and
// it must match with that space.
const ExpectedCaption kExpectedCaptions[] = {
    // Window and page tabs
    {"TabSheet_Config", "配置信息", "ConfigInfo"},
    {"TabSheet_BatInfo", "电池信息", "BatInfo"},
    {"TabSheet_SetPar", "参数设置", "ParameterSetting"},
    {"TabSheet_HistroyData", "历史数据", "HistoricalData"},
    {"TabSheet_CalibrationData", " 配置", "Config"},
    {"TabSheet_ProgramUpgrade", "程序升级", "ProgramUpgrade"},
    {"TabSheet_SinglePack", "单组信息", "SinglePack"},
    {"TabSheet_MultiPacks", "多组信息", "MultiPacks"},
    {"TabSheet_Record", "记录", "Record"},
    // Configuration page (TabSheet_Config)
    {"GBox_ShowCommFrame", "显示通讯帧", "Show communication frame"},
    {"GBox_Comm", "端口设置", "Port Settings"},
    {"Label_Port", "端口号:", "Port Number:"},
    {"Label_Baud", "App 波特率:", "App BaudRate:"},
    {"Label_BootBaud", "Boot 波特率:", "Boot BaudRate:"},
    {"Label_DataBit", "数据位:", "Data Bits:"},
    {"Label_Verify", "校验:", "Parity:"},
    {"Label_StopBit", "停止位:", "Stop Bits:"},
    {"Label_ByteInt", "字节间隔:", "Byte Interval:"},
    {"But_Refresh", "端口刷新", "PortRefresh"},
    {"GBox_SRC", "保存记录配置", "Save record configuration"},
    {"ChBox_AutoSaveEn", "自动保存", "Auto save"},
    {"Label_NumOfRF", "重新创建文件条数:", "Number of recreated files:"},
    {"GBox_BatType", "选择电池类型", "Select battery type"},
    // Battery-information page (TabSheet_BatInfo)
    {"Label_CurAdrName", "当前地址:", "Address of display information:"},
    {"Label_PacksNumber", "电池包数量:", "Packs Number:"},
    {"Label_StartAdr", "起始地址:", "Start Adr:"},
    {"But_SingleAddition", "单个添加", "Single Addition"},
    {"But_MultiAddition", "添加地址到序列", "Add address to sequence"},
    {"But_ClearSeq", "清空序列", "Clear sequence"},
    {"Label_AdrTest", "测试地址:", "Address for testing:"},
    {"Label_BmsSN", "SN: ", "SN: "},
    {"GBox_MOSState", "CMOS/DMOS 状态", "CMOS/DMOS state"},
    {"Label_CMOS", "CMOS: ", "CMOS: "},
    {"Label_DMOS", "DMOS: ", "DMOS: "},
    {"Label_Run", "状态: ", "State: "},
    // Parameter page (TabSheet_SetPar)
    {"GBox_ProPara", "保护参数", "Protection parameters"},
    {"GBox_AlarmPara", "报警参数", "Alarm parameters"},
    {"Label_SetParPassword", "密码:", "Password:"},
    {"Label_TgtAdrPar", "目标地址:", "Target Adr:"},
    {"GBox_ParOprSingle", "参数操作(单个)", "Param Operation(Single)"},
    {"Label_SetItem", "设置项:", "Set Item:"},
    {"Label_SetValue", "设置值:", "Set Value:"},
    {"But_ParOprSingleRead", "读", "Read"},
    {"But_ParOprSingleWrite", "写", "Write"},
    {"GBox_ProtectPar", "保护参数操作(全部)", "Protect Params Operation(Whole)"},
    {"But_ProtectParWholeRead", "读", "Read"},
    {"But_ProtectParWholeWrite", "写", "Write"},
    {"GBox_AlarmPar", "报警参数操作(全部)", "Alarm Params Operation(Whole)"},
    {"But_AlarmParWholeRead", "读", "Read"},
    {"But_AlarmParWholeWrite", "写", "Write"},
    {"GBox_ParImpExp", "参数文件导入/导出", "Parameters file import / export"},
    {"But_ParImport", "导入", "Import"},
    {"But_ParExport", "导出", "Export"},
    {"But_ResFacSet", "恢复出厂设置", "Restore factory settings"},
    // History page (TabSheet_HistroyData)
    {"Label_HisDataPwd", "密码:", "Password:"},
    {"RBut_FromDev", "来自设备", "From device"},
    {"RBut_FromFile", "来自文件", "From file"},
    {"But_HD_OpenHDFile", "打开历史数据文件", "Open historical data file"},
    {"Label_HD_DispSection", "RTDS 显示区间:", "RTDS display section:"},
    {"ChBox_RtdsWithAdr", "RTDS 带地址通讯", "RTDS Communication with address"},
    {"Label_TargetAdrH", "目标地址:", "Target Adr:"},
    {"GBox_HD_Cfg", "参数配置", "Parameter configuration"},
    {"Label_HD_CfgFile", "配置文件:", "Configuration file:"},
    {"But_HD_OpenCfgFile", "打开", "Open"},
    {"GBox_HDSaveInfo", "存储信息", "Store information"},
    {"Label_AppTQ", "App 总数量:", "App Total quantity:"},
    {"Label_HD_CSApp", "当前选定 App:", "Currently selected App:"},
    {"Label_HD_SLS", "存储锁定状态:", "Storage lock status:"},
    {"Label_HD_DTS", "数据传输状态:", "Data transmission status:"},
    {"Label_HD_CES", "芯片擦除状态:", "Chip erase status:"},
    {"Label_HD_NOVE", "有效条目数:", "Number of valid entries:"},
    {"Label_HD_ADL", "App 数据长度(含参数):", "App data length(including parameter):"},
    {"Label_HD_MNOE", "最大条目数:", "Maximum number of entries:"},
    {"GBox_HD_EntryRead", "按条目读取", "Read by entry"},
    {"Label_HD_EF", "从条目:", "Entries from:"},
    {"Label_HD_TO", "到:", "to:"},
    {"Label_HD_NOECR", "当前已读取的条目数:", "Number of entries currently read:"},
    {"Label_HD_ERP", "读取进度:", "Read progress:"},
    {"Label_HD_ConsumeTime", "耗时: 0.000 s", "Time consuming: 0.000 s"},
    {"But_HD_RBEStart", "开始", "Start"},
    {"GBox_HD_MOODT", "数据传输手动操作", "Manual operation of data transmission"},
    {"Label_HD_MOOC", "操作命令:", "Operation command:"},
    {"Label_HD_MO_TO", "到:", "to:"},
    {"But_HD_OCExecute", "执行", "Execute"},
    // Configuration page of the service commands (TabSheet_CalibrationData), general and first row of groups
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
    // Configuration page of the service commands, further groups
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
    // Upgrade page (TabSheet_ProgramUpgrade)
    {"Label_PrUpPwd", "密码:", "Password:"},
    {"Label_UpProgress", "升级进度:", "Upgrade progress:"},
    {"Label_TimeConsume", "时间消耗:", "Time consuming:"},
    {"Label_File", "文件:", "File:"},
    {"But_FileLoad", "加载升级程序", "Load upgrade program"},
    {"GBox_BootFileInfo", "升级文件信息", "Upgrade file information"},
    {"Label_BootFileSize", "文件大小:", "File size:"},
    {"Label_PktByteCnt", "每包字节数:", "Number of bytes per packet:"},
    {"Label_ProjNum", "项目细分号:", "Project subdivision number:"},
    {"Label_HwVer", "硬件版本号:", "Hardware version number:"},
    {"Label_TotalPkt", "总包数:", "Total packet number:"},
    {"Label_CurrentPkt", "当前包号:", "Current package number:"},
    {"GBox_Update", "升级操作", "Upgrade operation"},
    {"Label_DevType", "设备类型:", "Device Type:"},
    {"ChBox_DevAdr", "设备地址:", "Device address:"},
    {"But_Update", "开始升级", "Upgrade start"},
    {"But_StopUpdate", "停止升级", "Stop upgrading"},
    {"GBox_BootInfo", "Boot 信息", "Boot information"},
    {"Label_GetBootVer", "Boot 版本号:", "Boot version number:"},
    {"Label_GetHwVer", "硬件版本号:", "Hardware version number:"},
    {"Label_GetProjNum", "项目细分号:", "Project subdivision number:"},
    {"But_GetBootPar", "获取Boot信息", "Get Boot information"},
    {"GBox_FileCreate", "升级原始文件加密", "Encryption of upgraded original file"},
    {"Label_ProjNumErrPr", "项目细分号:", "Project subdivision number:"},
    {"Label_HwVerErrPr", "硬件版本号:", "Hardware version number:"},
    {"LabelSaveNameErrPr", "更新文件名:", "Update file name:"},
    {"But_SaveFileErrPr", "确定加密", "Confirm encryption"},
};

// Checks every row in one language. ASSERT_NE returns from this helper at the first missing
// control, as gtest's fatal assertions leave the enclosing void function, so the rest of the table
// then goes unchecked.
void expectAllCaptions(TForm_Main &w, bool chinese) {
  for (const ExpectedCaption &row : kExpectedCaptions) {
    // findChild searches all descendants by object name, so a duplicated name would match only its
    // first occurrence.
    QWidget *control = w.findChild<QWidget *>(QString::fromLatin1(row.control));
    ASSERT_NE(control, nullptr) << row.control;
    EXPECT_EQ(captionOf(control), QString::fromUtf8(chinese ? row.zh : row.en)) << row.control;
  }
}

} // namespace

// The window opens in English, so the first pass checks the startup captions. A switch to Chinese
// and back must then restore every one of them.
TEST(WindowLanguage, EveryCaptionFollowsTheLanguageBothWays) {
  WindowEnv env;
  auto w = env.window();
  expectAllCaptions(*w, false);
  switchTo(*w, true);
  // LanguageFlg records the choice in the shared context once the switch has run.
  EXPECT_TRUE(w->Context->LanguageFlg);
  expectAllCaptions(*w, true);
  // State-following texts show their starting state here: frame display hidden, port not
  // connected, Bin file type.
  EXPECT_EQ(w->Page_Config->CBox_ShowCommFrame->text(), QString::fromUtf8("隐藏"));
  EXPECT_EQ(w->Page_Config->But_Connect->text(), QString::fromUtf8("连接"));
  EXPECT_EQ(w->Page_Upgrade->CBox_Type->text(), QString::fromUtf8("Bin 文件"));
  // Tool tips follow the language as well as captions.
  EXPECT_EQ(w->Page_Device->Label_ShuntScale->toolTip(), QString::fromUtf8("单位: A"));
  // List items and grid headings are refilled in the new language too, not only the control
  // captions.
  EXPECT_EQ(w->Page_Config->CBox_BatType->itemText(1), QString::fromUtf8("钛酸锂电池 (锰系)"));
  EXPECT_EQ(w->Page_History->CBox_HD_MOOC->itemText(1), QString::fromUtf8("芯片数据擦除(全片)"));
  EXPECT_EQ(w->Page_BatInfo->SGrid_CellInfo->item(0, 1)->text(), QString::fromUtf8("数值"));
  EXPECT_EQ(w->Page_BatInfo->SGrid_Record->item(0, 5)->text(), QString::fromUtf8("时间"));
  switchTo(*w, false);
  expectAllCaptions(*w, false);
  EXPECT_EQ(w->windowTitle(), "Orvane_V2.7.3");
  // A few captions outside the table are checked in English only, after the round trip.
  EXPECT_EQ(w->Page_Config->GBox_Language->title(), "Language");
  EXPECT_EQ(w->Page_Device->Label_ShuntVoltage->toolTip(), "Unit: mV");
  EXPECT_EQ(w->Page_History->CBox_HD_MOOC->itemText(2), "Selected App");
  EXPECT_EQ(w->Page_Param->SGrid_ProPara->item(0, 1)->text(), "Param");
  EXPECT_EQ(w->Page_BatInfo->SGrid_Record->item(0, 0)->text(), "SN");
  // The record grid's column widths hold after two switches: 58 for the first column and 40 for
  // the second.
  EXPECT_EQ(w->Page_BatInfo->SGrid_Record->columnWidth(0), 58);
  EXPECT_EQ(w->Page_BatInfo->SGrid_Record->columnWidth(1), 40) << "width 0: 10 px per character";
  // Row 100's first cell holds its own number, so the numbering column is intact after two
  // switches.
  EXPECT_EQ(w->Page_BatInfo->SGrid_Record->item(100, 0)->text(), "100");
}

TEST(WindowLanguage, StateTextsFollowTheirStateAcrossSwitches) {
  WindowEnv env;
  // The window's comm interface points at a FakeComm and commApiOk is set true, so the connect
  // click opens without any serial line.
  FakeComm fake;
  auto w = env.window();
  w->Context->Link.commApi = &fake;
  w->Context->Link.commApiOk = true;
  w->Page_Config->But_ConnectClick();
  ASSERT_TRUE(w->Context->Link.portConnected);
  // Clicking the frame box and checking the file-type box change the states that the captions
  // report, so the switch must rebuild texts from the current state rather than the startup
  // defaults.
  w->Page_Config->CBox_ShowCommFrame->click();
  w->Page_Upgrade->CBox_Type->setChecked(true);
  switchTo(*w, true);
  // Under Chinese, the connected port shows its disconnect caption, the frame box its show state
  // and the type box Hex.
  EXPECT_EQ(w->Page_Config->But_Connect->text(), QString::fromUtf8("断开"));
  EXPECT_EQ(w->Page_Config->CBox_ShowCommFrame->text(), QString::fromUtf8("显示"));
  EXPECT_EQ(w->Page_Upgrade->CBox_Type->text(), QString::fromUtf8("Hex 文件"));
  // Switching back keeps the same states, now in English.
  switchTo(*w, false);
  EXPECT_EQ(w->Page_Config->But_Connect->text(), "Disconnect");
  EXPECT_EQ(w->Page_Upgrade->CBox_Type->text(), "Hex file");
}

// The status lists keep their items across a switch; their headings and "None" row follow it.
TEST(WindowLanguage, StatusListsKeepTheirItemsAndTakeTheNewHeadings) {
  WindowEnv env;
  auto w = env.window();
  // Two alarm items separated by a carriage return are fed in before the switch.
  w->Page_BatInfo->REditAlarmInfoDisp(QStringLiteral("Cell over voltage\rPack over voltage"));
  switchTo(*w, true);
  const auto row = [](QTableWidget *g, int r) {
    return QStringList{g->item(r, 0)->text(), g->item(r, 1)->text()}.join(QLatin1Char('|'));
  };
  // A heading plus two items gives three rows; the items keep their text and their numbering
  // through the switch.
  ASSERT_EQ(w->Page_BatInfo->SGrid_AlarmStatus->rowCount(), 3);
  EXPECT_EQ(row(w->Page_BatInfo->SGrid_AlarmStatus, 0), QString::fromUtf8("序号|报警状态"));
  EXPECT_EQ(row(w->Page_BatInfo->SGrid_AlarmStatus, 1), "1|Cell over voltage");
  EXPECT_EQ(row(w->Page_BatInfo->SGrid_AlarmStatus, 2), "2|Pack over voltage");
  // With no protection items the grid holds its heading and a single None row, two rows in all,
  // and that row is translated too.
  ASSERT_EQ(w->Page_BatInfo->SGrid_ProtectStatus->rowCount(), 2);
  EXPECT_EQ(row(w->Page_BatInfo->SGrid_ProtectStatus, 0), QString::fromUtf8("序号|保护状态"));
  EXPECT_EQ(row(w->Page_BatInfo->SGrid_ProtectStatus, 1), QString::fromUtf8("1|无"));
  switchTo(*w, false);
  // Back in English, the headings and the None row change again while the alarm items stay as fed.
  EXPECT_EQ(row(w->Page_BatInfo->SGrid_ProtectStatus, 0), "Num|Protection Status");
  EXPECT_EQ(row(w->Page_BatInfo->SGrid_ProtectStatus, 1), "1|None");
  EXPECT_EQ(row(w->Page_BatInfo->SGrid_AlarmStatus, 2), "2|Pack over voltage");
}

TEST(WindowLanguage, ParameterGridsShowTablesAndASwitchResetsTheValues) {
  WindowEnv env;
  auto w = env.window();
  // Each grid has one heading row above its parameter rows, hence the counts plus one.
  ASSERT_EQ(w->Page_Param->SGrid_ProPara->rowCount(), kProParaCount + 1);
  ASSERT_EQ(w->Page_Param->SGrid_AlarmPara->rowCount(), kAlarmParaCount + 1);
  // Row 1 is a group heading, empty in the first column. Row 2 is the first parameter, marked Y,
  // with its default value and unit.
  EXPECT_EQ(w->Page_Param->SGrid_ProPara->item(1, 0)->text(), "") << "a group heading has no Y";
  EXPECT_EQ(w->Page_Param->SGrid_ProPara->item(1, 1)->text(), "CELL_Vol_Protect");
  EXPECT_EQ(w->Page_Param->SGrid_ProPara->item(2, 0)->text(), "Y");
  EXPECT_EQ(w->Page_Param->SGrid_ProPara->item(2, 1)->text(), "CELL_OV_Start");
  EXPECT_EQ(w->Page_Param->SGrid_ProPara->item(2, 2)->text(), "3.800");
  EXPECT_EQ(w->Page_Param->SGrid_ProPara->item(2, 3)->text(), "V");
  // With the default environment, row 27's unit is the single-character degree Celsius sign; an
  // English system gets "°C" instead.
  EXPECT_EQ(w->Page_Param->SGrid_ProPara->item(27, 3)->text(), QString::fromUtf8("℃"));
  EXPECT_EQ(w->Page_Param->SGrid_ProPara->columnWidth(1), 131);
  // The value vectors hold one entry per parameter, with no heading row.
  EXPECT_EQ(w->Page_Param->ProParaValue.size(), kProParaCount);
  EXPECT_EQ(w->Page_Param->AlarmParaValue.size(), kAlarmParaCount);

  // A cell edited as if read from a pack; the switch below refills the grid and drops this edit.
  w->Page_Param->SGrid_ProPara->item(2, 2)->setText("4.100"); // a value read from a pack
  switchTo(*w, true);
  // Parameter names in the second column are translated.
  EXPECT_EQ(w->Page_Param->SGrid_ProPara->item(2, 1)->text(), QString::fromUtf8("单体过充开启"));
  EXPECT_EQ(w->Page_Param->SGrid_ProPara->item(2, 2)->text(), "3.800")
      << "the switch shows the working values";
}

TEST(WindowLanguage, EnglishSystemShowsTheWesternDegreeSign) {
  WindowEnv env;
  // englishOs is set before the window is created.
  env.englishOs = 1;
  auto w = env.window();
  EXPECT_EQ(w->Page_Param->SGrid_ProPara->item(27, 3)->text(), QString::fromUtf8("°C"));
}

// Each input's x must clear two bounds: a byte-count estimate of its label's width, and the
// label's real drawn width.
TEST(WindowLanguage, InputsStartAfterTheirLabelsInBothLanguages) {
  WindowEnv env;
  auto w = env.window();
  const UpgradePage &up = *w->Page_Upgrade;
  // Label and input pairs from several pages; one input is a progress bar.
  const struct {
    QLabel *first;
    QWidget *second;
  } pairs[] = {{w->Page_Config->Label_Port, w->Page_Config->CBox_Port},
               {w->Page_Config->Label_BootBaud, w->Page_Config->CBox_BootBaud},
               {w->Page_Config->Label_NumOfRF, w->Page_Config->CBox_NumOfRF},
               {w->Page_History->Label_HD_ADL, w->Page_History->Edit_HD_ADL},
               {w->Page_History->Label_HD_NOECR, w->Page_History->Edit_HD_NOECR},
               {w->Page_Device->Label_HeatOffTemp, w->Page_Device->Edit_HeatOffTemp},
               {up.Label_ProjNumErrPr, up.Edit_ProjNumErrPr},
               {up.Label_UpProgress, up.PrcBar_Update}};
  // false, true, false checks English, then Chinese, then English again after a round trip.
  for (bool chinese : {false, true, false}) {
    switchTo(*w, chinese);
    for (const auto &p : pairs) {
      QLabel *label = p.first;
      // Label x, plus 7 px per byte of the label text in the window's codec, plus a 6 px gap. For
      // "Port Number:" (12 bytes) that is x + 90.
      const int formula = label->x() + 7 * w->Codec().byteLength(label->text()) + 6;
      EXPECT_GE(p.second->x(), formula) << label->objectName().toStdString();
      // sizeHint is the width the label really needs in its current font, which can exceed the
      // byte estimate.
      EXPECT_GE(p.second->x(), label->x() + label->sizeHint().width()) << label->objectName().toStdString();
    }
  }
  // The byte formula exactly, where the drawn text is narrower than 7 px per byte.
  switchTo(*w, false);
  // A 6-pixel font draws the text narrower than 7 px per byte, so the byte formula becomes the
  // larger bound and the input must sit exactly on it.
  QFont small = w->Page_Config->Label_Port->font();
  small.setPixelSize(6);
  w->Page_Config->Label_Port->setFont(small);
  w->Page_BatInfo->Label_CurAdrName->setFont(small);
  // Positions are recomputed after the font change.
  w->CtrlPosAdj();
  // "Port Number:" is 12 bytes: 7 * 12 + 6 = 90 px past the label's x.
  EXPECT_EQ(w->Page_Config->CBox_Port->x(), w->Page_Config->Label_Port->x() + 7 * 12 + 6);
  // "Address of display information:" is 31 bytes, giving 7 * 31 + 6 = 223 px, and this input sits
  // a further 8 px along.
  EXPECT_EQ(w->Page_BatInfo->Label_CurAdr->x(), w->Page_BatInfo->Label_CurAdrName->x() + 7 * 31 + 6 + 8);

  // A label drawn wider than its byte count: the input moves past its real right edge.
  QFont big = w->Page_Config->Label_Baud->font();
  // Tripling the point size makes the drawn text wider than 7 px per byte.
  big.setPointSize(big.pointSize() * 3);
  w->Page_Config->Label_Baud->setFont(big);
  w->CtrlPosAdj();
  EXPECT_GE(w->Page_Config->CBox_Baud->x(),
            w->Page_Config->Label_Baud->x() + w->Page_Config->Label_Baud->sizeHint().width());
  // "App BaudRate:" is 13 bytes, a formula of 97 px. The input lies beyond that, so the drawn
  // width decided its place.
  EXPECT_GT(w->Page_Config->CBox_Baud->x(), w->Page_Config->Label_Baud->x() + 7 * 13 + 6);
}
