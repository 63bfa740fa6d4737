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
