// Caption tables of the main window in both languages.
#include "Captions.h"

namespace {

const CaptionRow kTabs[] = {
    {"TabSheet_Config", "配置信息", "ConfigInfo"},
    {"TabSheet_BatInfo", "电池信息", "BatInfo"},
    {"TabSheet_SetPar", "参数设置", "ParameterSetting"},
    {"TabSheet_HistroyData", "历史数据", "HistoricalData"},
    {"TabSheet_CalibrationData", " 配置", "Config"},
    {"TabSheet_ProgramUpgrade", "程序升级", "ProgramUpgrade"},
};

const CaptionRow kConfigPage[] = {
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
};

const CaptionRow kSetParPage[] = {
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
};

const CaptionRow kHistoryPage[] = {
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
};

template <int N> constexpr int countOf(const CaptionRow (&)[N]) {
  return N;
}

} // namespace

const CaptionTable kCaptionTables[] = {
    {"tabs", kTabs, countOf(kTabs)},
    {"configuration page", kConfigPage, countOf(kConfigPage)},
    {"parameter page", kSetParPage, countOf(kSetParPage)},
    {"history page", kHistoryPage, countOf(kHistoryPage)},
};
const int kCaptionTableCount = sizeof(kCaptionTables) / sizeof(kCaptionTables[0]);

const CaptionRow kBatTypeNames[3] = {
    {"CBox_BatType", "磷酸铁锂电池", "LiFePO4 battery"},
    {"CBox_BatType", "钛酸锂电池 (锰系)", "Li4Ti5O12 battery (Manganese)"},
    {"CBox_BatType", "钛酸锂电池 (三元系)", "Li4Ti5O12 battery (Ternary)"},
};

const CaptionRow HD_MOOCName[3] = {
    {"CBox_HD_MOOC", "芯片数据擦除(App)", "Chip data erasure(App)"},
    {"CBox_HD_MOOC", "芯片数据擦除(全片)", "Chip data erasure(Chip)"},
    {"CBox_HD_MOOC", "选定APP", "Selected App"},
};

const CaptionRow kParaHeadings[4] = {
    {"SGrid_ProPara", "Y/N", "Y/N"},
    {"SGrid_ProPara", "参数", "Param"},
    {"SGrid_ProPara", "数值", "Value"},
    {"SGrid_ProPara", "单位", "Unit"},
};
