/*
 * Holds the command table and the helpers DevCmdRun uses with it. There is one row per DevCmd,
 * looked up by the enum's value, carrying what the command sends, how long it waits, what counts
 * as its answer and what it shows. DevAccept::accepts is the one length and status test between a
 * received payload and the effect that reads it. DevCmdContext::field hands builders their inputs.
 * The capacity warning texts fill the box DevCmdRun shows for rows with capacityWarning set.
 */
#include "DevCmdTable.h"

#include "ServiceHost.h"

#include <algorithm>

using namespace devcmd;

// A field missing from the map reads as an empty text, which the whole-number builders refuse
// rather than send as zero.
QString DevCmdContext::field(DevField f) const {
  const auto it = in.find(f);
  return it == in.end() ? QString() : it->second;
}

// Example, the nominal capacity read's rule {4, 0, true, 0x14}: n must be exactly 4, byte 0 must
// be 0 and byte 1 must be 0x14, which leaves bytes 2 and 3 for nominalCapEffect's value.
bool DevAccept::accepts(const uint8_t *bytes, int n) const {
  // A count of -1 skips this test, as in the SN and PCB bar code reads, whose texts have no fixed
  // length.
  if (count >= 0 && n != count)
    return false;
  // This is the length needed before any byte is looked at: the effect's minimum, one byte for the
  // status, two for the sub-index. For the SN read's {-1, 2, true, 0x06} that is 2, so a one-byte
  // payload is refused before bytes[1] is read.
  const int needed = std::max({minCount, status ? 1 : 0, subIndex >= 0 ? 2 : 0});
  if (n < needed)
    return false;
  // A nonzero status byte rejects the reply even when its length is right.
  if (status && bytes[0] != 0)
    return false;
  // Without a sub-index the test passes here. kNoInfo rows thus accept only an empty INFO, as
  // their count of 0 asks.
  return subIndex < 0 || bytes[1] == subIndex;
}

// DevCmdRun shows these in a modal box before it reads the inputs of rows with capacityWarning
// set, here the full and nominal capacity writes.
QString DevCapacityWarningTitle(bool chinese) {
  return ServiceText(chinese, "警告", "Warning");
}

QString DevCapacityWarningText(bool chinese) {
  return ServiceText(chinese, "总容量和标称容量最好设成一样!",
                     "It is best to set the total capacity and nominal capacity to be the same!");
}

namespace {

// Short names keep each table row on a few lines. kAdr is the configuration page's address, which
// every row but the factory reset uses.
constexpr DevFrame kBin = DevFrame::Binary;
// kTt marks the ASCII-hex rows, whose replies go through TtExchange and are checked for the
// address with RTN 0.
constexpr DevFrame kTt = DevFrame::AsciiHex;
constexpr DevField kAdr = DevField::TargetAdr;

// Acceptance rules.
const DevAccept kStatusOnly{1, 0, true, -1};  // count 1, status 0
// Used by the current sampling factor and heating temperature reads, whose effects decode bytes 2
// and 3.
const DevAccept kStatusValue{4, 0, true, -1}; // count 4, status 0, the value at byte 2
// Used by the ASCII-hex rows that only report RTN. ReadDevMaInfo instead asks for exactly 46 INFO
// bytes, the count devMaInfoEffect reads up to b[45].
const DevAccept kNoInfo{0, 0, false, -1};     // ASCII-hex: RTN 0 and an empty INFO

// One row per command; the table is indexed by DevCmd, so rows stay in the enum's order.
// clang-format off
const DevCmdRow kRows[kDevCmdCount] = {
    {DevCmd::WriteFullCap, kBin, 0xC9, 500, true, kAdr, true, false, fullCapRequest, {}, kStatusOnly, nullptr,
     "写总容量成功!", "Write full Capacity successfully!", "写总容量失败!", "Write full Capacity failed!"},
    {DevCmd::WriteRemainCap, kBin, 0xCA, 500, true, kAdr, false, false, remainCapRequest, {}, kStatusOnly, nullptr,
     "写剩余容量成功!", "Write remain Capacity successfully!", "写剩余容量失败!", "Write remain Capacity failed!"},
    {DevCmd::ReadNominalCap, kBin, 0xDB, 1000, true, kAdr, false, false, nullptr, {0x03, 0x14, 0x00, 0x00},
     {4, 0, true, 0x14}, nominalCapEffect, "读标称容量成功!", "Read nominal Capacity successfully!",
     "读标称容量失败!", "Read nominal Capacity failed!"},
    {DevCmd::WriteNominalCap, kBin, 0xDB, 500, true, kAdr, true, false, nominalCapRequest, {}, {2, 0, true, 0x13},
     nullptr, "写标称容量成功!", "Write nominal Capacity successfully!", "写标称容量失败!",
     "Write nominal Capacity failed!"},
    {DevCmd::WriteSysTime, kBin, 0xCF, 500, true, kAdr, false, false, sysTimeRequest, {}, kStatusOnly, nullptr,
     "写系统时间成功!", "Write system time successfully!", "写系统时间失败!", "Write system time failed!"},
    {DevCmd::ReadBmsTime, kBin, 0x45, 1000, true, kAdr, false, false, nullptr, {0x00}, {6, 0, false, -1},
     bmsTimeEffect, "读BMS时间成功!", "Read BMS time successfully!", "读BMS时间失败!", "Read BMS time failed!"},
    {DevCmd::WriteSN, kBin, 0xDC, 500, true, kAdr, false, false, snRequest, {}, kStatusOnly, nullptr, "写序列号成功!",
     "Write SN Code successfully!", "写序列号失败!", "Write SN Code failed!"},
    // The count is not tested: the text runs up to its '^' (or the reply's end).
    {DevCmd::ReadSN, kBin, 0xDC, 1000, true, kAdr, false, false, nullptr, {0x03, 0x06, 0x00, 0x00},
     {-1, 2, true, 0x06}, snEffect, "读序列号成功!", "Read SN Code successfully!", "读序列号失败!",
     "Read SN Code failed!"},
    {DevCmd::WritePcbBarCode, kBin, 0xCE, 500, true, kAdr, false, false, pcbBarCodeRequest, {}, kStatusOnly, nullptr,
     "写PCB条码成功!", "Write PCB Bar code successfully!", "写PCB条码失败!", "Write PCB Bar code failed!"},
    {DevCmd::ReadPcbBarCode, kBin, 0x42, 1000, true, kAdr, false, false, nullptr, {0x00}, {-1, 0, false, -1},
     pcbBarCodeEffect, "读PCB条码成功!", "Read PCB Bar code successfully!", "读PCB条码失败!",
     "Read PCB Bar code failed!"},
    {DevCmd::DMosOff, kBin, 0xD3, 500, true, kAdr, false, false, nullptr, {0x01, 0x04}, kStatusOnly, nullptr,
     "DMOS 关闭成功!", "DMOS Off successfully!", "DMOS 关闭失败!", "DMOS Off failed!"},
    {DevCmd::CMosOff, kBin, 0xD3, 500, true, kAdr, false, false, nullptr, {0x01, 0x02}, kStatusOnly, nullptr,
     "CMOS 关闭成功!", "CMOS Off successfully!", "CMOS 关闭失败!", "CMOS Off failed!"},
    {DevCmd::DMosOn, kBin, 0xD3, 500, true, kAdr, false, false, nullptr, {0x01, 0x03}, kStatusOnly, nullptr,
     "DMOS 闭合成功!", "DMOS On successfully!", "DMOS 闭合失败!", "DMOS On failed!"},
    {DevCmd::CMosOn, kBin, 0xD3, 500, true, kAdr, false, false, nullptr, {0x01, 0x01}, kStatusOnly, nullptr,
     "CMOS 闭合成功!", "CMOS On successfully!", "CMOS 闭合失败!", "CMOS On failed!"},
    {DevCmd::EnableBuzz, kBin, 0xD1, 500, true, kAdr, false, false, nullptr, {0x02, 0x01, 0x01}, kStatusOnly, nullptr,
     "使能蜂鸣器成功!", "Enable Buzz successfully!", "使能蜂鸣器失败!", "Enable Buzz failed!"},
    {DevCmd::DisableBuzz, kBin, 0xD1, 500, true, kAdr, false, false, nullptr, {0x02, 0x01, 0x00}, kStatusOnly, nullptr,
     "不使能蜂鸣器成功!", "Disable Buzz successfully!", "不使能蜂鸣器失败!", "Disable Buzz failed!"},
    {DevCmd::Sleep, kBin, 0xCD, 500, true, kAdr, false, false, nullptr, {0x02, 0x00, 0x01}, kStatusOnly, nullptr,
     "强制休眠成功!", "Sleep successfully!", "强制休眠失败!", "Sleep failed!"},
    {DevCmd::CurSampCoeffSet, kBin, 0xF0, 500, true, kAdr, false, false, curSampCoeffRequest, {}, kStatusOnly, nullptr,
     "电流采样系数设置成功!", "Current sampling factor set successfully!", "电流采样系数设置失败!",
     "Current sampling factor set failed!"},
    {DevCmd::CurSampCoeffRead, kBin, 0xEF, 500, true, kAdr, false, false, nullptr, {0x00}, kStatusValue,
     curSampCoeffEffect, "电流采样系数读取成功!", "Current sampling factor read successfully!",
     "电流采样系数读取失败!", "Current sampling factor read failed!"},
    {DevCmd::CellCntSet, kBin, 0x92, 500, true, kAdr, false, false, cellCntRequest, {}, kStatusOnly, nullptr,
     "串数设置成功!", "Cell count set successfully!", "串数设置失败!", "Cell count set failed!"},
    {DevCmd::ReadShuntPar, kBin, 0x5F, 500, true, kAdr, false, false, nullptr, {0x00}, {4, 0, false, -1},
     shuntParEffect, "分流器配置参数读取成功!", "Shunt configuration parameters read successfully!",
     "分流器配置参数读取失败!", "Shunt configuration parameters read failed!"},
    {DevCmd::SetShuntPar, kBin, 0x5E, 500, true, kAdr, false, false, shuntParRequest, {}, kStatusOnly, nullptr,
     "分流器配置参数设置成功!", "Shunt configuration parameters set successfully!", "分流器配置参数设置失败!",
     "Shunt configuration parameters set failed!"},
    {DevCmd::ReadHeatOnTemp, kBin, 0xF1, 500, true, kAdr, false, false, nullptr, {0x00}, kStatusValue, heatOnTempEffect,
     "加热开启温度读取成功!", "Heating on temperature read successfully!", "加热开启温度读取失败!",
     "Heating on temperature read failed!"},
    {DevCmd::SetHeatOnTemp, kBin, 0xF2, 500, true, kAdr, false, false, heatOnTempRequest, {}, kStatusOnly, nullptr,
     "加热开启温度设置成功!", "Heating on temperature set successfully!", "加热开启温度设置失败!",
     "Heating on temperature set failed!"},
    {DevCmd::ReadHeatOffTemp, kBin, 0xF3, 500, true, kAdr, false, false, nullptr, {0x00}, kStatusValue,
     heatOffTempEffect, "加热关闭温度读取成功!", "Heating off temperature read successfully!",
     "加热关闭温度读取失败!", "Heating off temperature read failed!"},
    {DevCmd::SetHeatOffTemp, kBin, 0xF4, 500, true, kAdr, false, false, heatOffTempRequest, {}, kStatusOnly, nullptr,
     "加热关闭温度设置成功!", "Heating off temperature set successfully!", "加热关闭温度设置失败!",
     "Heating off temperature set failed!"},

    // The factory reset goes to the address beside its own button, on the parameter page.
    {DevCmd::ResFacSet, kTt, 0x45, 500, true, DevField::ParTargetAdr, false, false, nullptr, {0x05, 0x0F}, kNoInfo,
     nullptr, "恢复出厂设置成功!", "Factory settings restored successfully!", "恢复出厂设置失败!",
     "Factory settings restored failed!"},
    {DevCmd::ReadDevMaInfo, kTt, 0x51, 500, true, kAdr, false, true, nullptr, {}, {46, 46, false, -1},
     devMaInfoEffect, "获取设备厂商信息成功!", "Succeeded in obtaining the device manufacturer information!",
     "获取设备厂商信息失败!", "Failed to obtain the device manufacturer information!"},
    {DevCmd::HeaterOn, kTt, 0x45, 500, true, kAdr, false, false, nullptr, {0x03, 0x0F}, kNoInfo, nullptr,
     "开启加热成功!", "Heater trun on successfully!", "开启加热失败!", "Heater trun on failed!"},
    {DevCmd::HeaterOff, kTt, 0x45, 500, true, kAdr, false, false, nullptr, {0x03, 0x1F}, kNoInfo, nullptr,
     "关闭加热成功!", "Heater trun off successfully!", "关闭加热失败!", "Heater trun off failed!"},
    {DevCmd::ZeroSta, kTt, 0x49, 500, true, kAdr, false, false, nullptr, {0xD1, 0x00, 0x00}, kNoInfo, nullptr,
     "清零统计数据成功!", "Zero Statistics successfully!", "清零统计数据失败!", "Zero Statistics failed!"},
    {DevCmd::SaveData, kTt, 0x49, 500, true, kAdr, false, false, nullptr, {0xD2, 0x00, 0x00}, kNoInfo, nullptr,
     "保存数据成功!", "Data saved successfully!", "保存数据失败!", "Data saved failed!"},
    {DevCmd::SelPcsCommPro, kTt, 0x49, 500, true, kAdr, false, false, pcsProtRequest, {}, kNoInfo, nullptr,
     "PCS通讯协议设置成功!", "PCS communication protocol set successfully!", "PCS通讯协议设置失败!",
     "PCS communication protocol set failed!"},
    // The pack reboots: its answer is not awaited, a good send is the success.
    {DevCmd::SysReboot, kTt, 0x45, 0, false, kAdr, false, false, nullptr, {0x06, 0x0F}, kNoInfo, nullptr,
     "系统重启命令发送成功!", "The system reboot command was sent successfully!", "", ""},
};
// clang-format on

} // namespace

// Indexes kRows by the enum's value, with no bounds test and no comparison with the row's cmd, so
// cmd must be one of DevCmd's enumerators and the rows must stay in the enum's order. kRows has
// kDevCmdCount entries, SysReboot's value plus one. Moving an enumerator without moving its row
// hands DevCmdRun another command's bytes, rule and texts.
const DevCmdRow &DevCmdRowOf(DevCmd cmd) {
  return kRows[static_cast<int>(cmd)];
}
