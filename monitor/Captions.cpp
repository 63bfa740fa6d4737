// Caption tables of the main window in both languages.
#include "Captions.h"

namespace {

// One row per tab, in the order BuildWindow adds the tabs to PageCtrl_Config.
const CaptionRow kTabs[] = {
    {"TabSheet_Config", "配置信息", "ConfigInfo"},
    {"TabSheet_BatInfo", "电池信息", "BatInfo"},
    {"TabSheet_SetPar", "参数设置", "ParameterSetting"},
    {"TabSheet_HistroyData", "历史数据", "HistoricalData"},
    {"TabSheet_CalibrationData", " 配置", "Config"},
    {"TabSheet_ProgramUpgrade", "程序升级", "ProgramUpgrade"},
};

// Takes the row count from the array's own length, so adding a row needs no count kept by hand.
template <int N> constexpr int countOf(const CaptionRow (&)[N]) {
  return N;
}

} // namespace

const CaptionTable kCaptionTables[] = {
    {"tabs", kTabs, countOf(kTabs)},
};
// Follows the array's length, so a new table is counted without further change.
const int kCaptionTableCount = sizeof(kCaptionTables) / sizeof(kCaptionTables[0]);

// Indexed by the saved battery type, which ConfigFileRead keeps within 0..2. All three rows name
// the same combo box, so only a row's position tells them apart.
const CaptionRow kBatTypeNames[3] = {
    {"CBox_BatType", "磷酸铁锂电池", "LiFePO4 battery"},
    {"CBox_BatType", "钛酸锂电池 (锰系)", "Li4Ti5O12 battery (Manganese)"},
    {"CBox_BatType", "钛酸锂电池 (三元系)", "Li4Ti5O12 battery (Ternary)"},
};
