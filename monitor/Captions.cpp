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
    {"TabSheet_SinglePack", "单组信息", "SinglePack"},
    {"TabSheet_Record", "记录", "Record"},
};

const CaptionRow kBatInfoPage[] = {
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
};

template <int N> constexpr int countOf(const CaptionRow (&)[N]) {
  return N;
}

} // namespace

const CaptionTable kCaptionTables[] = {
    {"tabs", kTabs, countOf(kTabs)},
    {"battery-information page", kBatInfoPage, countOf(kBatInfoPage)},
};
const int kCaptionTableCount = sizeof(kCaptionTables) / sizeof(kCaptionTables[0]);

const RecordGridColumn kRecordGridColumns[47] = {
    {"序号", "SN", 58},
    {"地址", "Addr", 0},
    {"通讯", "Rx/Tx", 0},
    {"PCB_BARCODE", "PCB_BARCODE", 0},
    {"PACK_BARCODE", "PACK_BARCODE", 0},
    {"时间", "DataTime", 163},
    {"单体数量", "Cell_Count", 0},
    {"Cell_1", "Cell_1", 0},
    {"Cell_2", "Cell_2", 0},
    {"Cell_3", "Cell_3", 0},
    {"Cell_4", "Cell_4", 0},
    {"Cell_5", "Cell_5", 0},
    {"Cell_6", "Cell_6", 0},
    {"Cell_7", "Cell_7", 0},
    {"Cell_8", "Cell_8", 0},
    {"Cell_9", "Cell_9", 0},
    {"Cell_10", "Cell_10", 0},
    {"Cell_11", "Cell_11", 0},
    {"Cell_12", "Cell_12", 0},
    {"Cell_13", "Cell_13", 0},
    {"Cell_14", "Cell_14", 0},
    {"Cell_15", "Cell_15", 0},
    {"Cell_16", "Cell_16", 0},
    {"最高单体(V)", "Max_Volt(V)", 0},
    {"最低单体(V)", "Min_Volt(V)", 0},
    {"总电压(V)", "Total_Volt(V)", 0},
    {"电流(A)", "Current(A)", 0},
    {"总容量(Ah)", "Full_Cap(Ah)", 0},
    {"剩余容量(Ah)", "Remain_Cap(Ah)", 0},
    {"总充电容量(Ah)", "Total_CHG_Cap(Ah)", 0},
    {"总放电容量(Ah)", "Total_DISC_Cap(Ah)", 0},
    {"总充电时间(s)", "Total_CHG_Time(s)", 0},
    {"总放电时间(s)", "Total_DISC_Time(s)", 0},
    {"总充电(kWh)", "Total_CHG(kWh)", 0},
    {"总放电(kWh)", "Total_DISC(kWh)", 0},
    {"SOC(%)", "SOC(%)", 0},
    {"SOH(%)", "SOH(%)", 0},
    {"温度数量", "Temp_Count", 0},
    {"Temp_1", "Temp_1", 0},
    {"Temp_2", "Temp_2", 0},
    {"Temp_3", "Temp_3", 0},
    {"Temp_4", "Temp_4", 0},
    {"MOS温度", "MOS_Temp", 0},
    {"环境温度", "ENV_Temp", 0},
    {"状态代码", "Status_Code", 0},
    {"保护记录", "Protect_Log", 0},
    {"命令日志", "Command_Log", 0},
};

const CaptionRow kBatTypeNames[3] = {
    {"CBox_BatType", "磷酸铁锂电池", "LiFePO4 battery"},
    {"CBox_BatType", "钛酸锂电池 (锰系)", "Li4Ti5O12 battery (Manganese)"},
    {"CBox_BatType", "钛酸锂电池 (三元系)", "Li4Ti5O12 battery (Ternary)"},
};

const CaptionRow kCellInfoHeadings[3] = {
    {"SGrid_CellInfo", "名称", "Name"},
    {"SGrid_CellInfo", "数值", "Value"},
    {"SGrid_CellInfo", "单位", "Unit"},
};
