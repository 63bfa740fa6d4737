/*
 * Holds the two built-in parameter tables, protection and alarm, and the conversions between a
 * row's raw 16-bit device number and its shown text. ParRow gives bounds-checked access to either
 * table by its ParTable tag. The name, unit and default accessors only wrap a row's UTF-8 literals
 * as QString. ParRawToText and ParTextToRaw both apply a row's offset and scale, and both pass the
 * result through truncateTowardZero, so a product that lands a hair below a whole number is not
 * cut one unit short. Text is parsed by leadingNumber, a locale-independent reader of the leading
 * decimal number.
 */
#include "ParTables.h"

#include <QByteArray>

#include <algorithm>
#include <cmath>

namespace {
// Short names of the row kinds, for the tables below.
constexpr ParRowKind kHead = ParRowKind::Heading;
constexpr ParRowKind kPar = ParRowKind::Parameter;
} // namespace

// Fields: kind, indexed, Chinese name, English name, unit, whole-read id, write command, write
// sub-index, read command, read sub-index, scale, offset, default text. A heading row carries only
// its names (scale 1).
// clang-format off
const ParDescriptor kProParaTab[kProParaCount] = {
    {kHead, false, "单体电压保护", "CELL_Vol_Protect", "", 0, 0x00, 0x00, 0x00, 0x00, 1, 0, ""}, // 0
    {kPar, false, "单体过充开启", "CELL_OV_Start", "V", 0, 0x65, 0x00, 0x06, 0x00, 1000, 0, "3.800"}, // 1
    {kPar, false, "单体过充延时", "CELL_OV_Delay", "ms", 1, 0x67, 0x00, 0x08, 0x00, 1, 0, "1000"}, // 2
    {kPar, false, "单体过充停止", "CELL_OV_Stop", "V", 2, 0x66, 0x00, 0x07, 0x00, 1000, 0, "3.340"}, // 3
    {kPar, false, "单体过放开启", "CELL_UV_Start", "V", 3, 0x68, 0x00, 0x09, 0x00, 1000, 0, "2.500"}, // 4
    {kPar, false, "单体过放延时", "CELL_UV_Delay", "ms", 4, 0x6A, 0x00, 0x0B, 0x00, 1, 0, "1000"}, // 5
    {kPar, false, "单体过放停止", "CELL_UV_Stop", "V", 5, 0x69, 0x00, 0x0A, 0x00, 1000, 0, "2.900"}, // 6
    {kHead, false, "总体电压保护", "PACK_Vol_Protect", "", 0, 0x00, 0x00, 0x00, 0x00, 1, 0, ""}, // 7
    {kPar, false, "总体过充开启", "PACK_OV_Start", "V", 6, 0x88, 0x00, 0x2A, 0x00, 100, 0, "57.60"}, // 8
    {kPar, false, "总体过充延时", "PACK_OV_Delay", "ms", 7, 0x8A, 0x00, 0x2C, 0x00, 1, 0, "1000"}, // 9
    {kPar, false, "总体过充停止", "PACK_OV_Stop", "V", 8, 0x89, 0x00, 0x2B, 0x00, 100, 0, "56.60"}, // 10
    {kPar, false, "总体过放开启", "PACK_UV_Start", "V", 9, 0x8C, 0x00, 0x2E, 0x00, 100, 0, "43.20"}, // 11
    {kPar, false, "总体过放延时", "PACK_UV_Delay", "ms", 10, 0x8E, 0x00, 0x30, 0x00, 1, 0, "1000"}, // 12
    {kPar, false, "总体过放停止", "PACK_UV_Stop", "V", 11, 0x8D, 0x00, 0x2F, 0x00, 100, 0, "51.20"}, // 13
    {kPar, false, "恒压值", "Const_Pack_V", "V", 12, 0x91, 0x00, 0x35, 0x00, 100, 0, "56.00"}, // 14
    {kPar, false, "恒流值", "Const_Current", "mA", 13, 0x8B, 0x00, 0x2D, 0x00, 1, 0, "2000"}, // 15
    {kHead, false, "电流保护", "Current_Protect", "", 0, 0x00, 0x00, 0x00, 0x00, 1, 0, ""}, // 16
    {kPar, false, "充电过流保护1开启", "CHG_OC1_Start", "A", 14, 0x6D, 0x00, 0x0E, 0x00, 100, 0, "105.00"}, // 17
    {kPar, false, "充电过流保护1延时", "CHG_OC1_Delay", "ms", 15, 0x6E, 0x00, 0x0F, 0x00, 1, 0, "4000"}, // 18
    {kPar, false, "放电过流保护1开启", "DISC_OC1_Start", "A", 16, 0x71, 0x00, 0x12, 0x00, 100, 0, "105.00"}, // 19
    {kPar, false, "放电过流保护1延时", "DISC_OC1_Delay", "ms", 17, 0x72, 0x00, 0x13, 0x00, 1, 0, "5000"}, // 20
    {kPar, false, "充电过流保护2开启", "CHG_OC2_Start", "A", 18, 0x6F, 0x00, 0x10, 0x00, 100, 0, "125.00"}, // 21
    {kPar, false, "充电过流保护2延时", "CHG_OC2_Delay", "ms", 19, 0x70, 0x00, 0x11, 0x00, 1, 0, "500"}, // 22
    {kPar, false, "放电过流保护2开启", "DISC_OC2_Start", "A", 20, 0x73, 0x00, 0x14, 0x00, 100, 0, "150.00"}, // 23
    {kPar, false, "放电过流保护2延时", "DISC_OC2_Delay", "ms", 21, 0x74, 0x00, 0x15, 0x00, 1, 0, "500"}, // 24
    {kHead, false, "温度保护", "Temp_Protect", "", 0, 0x00, 0x00, 0x00, 0x00, 1, 0, ""}, // 25
    {kPar, false, "充电高温开启", "CHG_OT_Start", "℃", 22, 0x75, 0x00, 0x16, 0x00, 1, 50, "65"}, // 26
    {kPar, false, "充电高温延时", "CHG_OT_Delay", "ms", 23, 0x77, 0x00, 0x18, 0x00, 1, 0, "4000"}, // 27
    {kPar, false, "充电高温停止", "CHG_OT_Stop", "℃", 24, 0x76, 0x00, 0x17, 0x00, 1, 50, "50"}, // 28
    {kPar, false, "放电高温开启", "DISC_OT_Start", "℃", 25, 0x7B, 0x00, 0x1C, 0x00, 1, 50, "65"}, // 29
    {kPar, false, "放电高温延时", "DISC_OT_Delay", "ms", 26, 0x7D, 0x00, 0x1E, 0x00, 1, 0, "4000"}, // 30
    {kPar, false, "放电高温停止", "DISC_OT_Stop", "℃", 27, 0x7C, 0x00, 0x1D, 0x00, 1, 50, "50"}, // 31
    {kPar, false, "充电低温开启", "CHG_UT_Start", "℃", 28, 0x78, 0x00, 0x19, 0x00, 1, 50, "0"}, // 32
    {kPar, false, "充电低温延时", "CHG_UT_Delay", "ms", 29, 0x7A, 0x00, 0x1B, 0x00, 1, 0, "4000"}, // 33
    {kPar, false, "充电低温停止", "CHG_UT_Stop", "℃", 30, 0x79, 0x00, 0x1A, 0x00, 1, 50, "5"}, // 34
    {kPar, false, "放电低温开启", "DISC_UT_Start", "℃", 31, 0x7E, 0x00, 0x1F, 0x00, 1, 50, "-10"}, // 35
    {kPar, false, "放电低温延时", "DISC_UT_Delay", "ms", 32, 0x80, 0x00, 0x21, 0x00, 1, 0, "4000"}, // 36
    {kPar, false, "放电低温停止", "DISC_UT_Stop", "℃", 33, 0x7F, 0x00, 0x20, 0x00, 1, 50, "0"}, // 37
    {kPar, false, "MOS高温开启", "MOS_OT_Start", "℃", 34, 0xEB, 0x00, 0xE8, 0x00, 1, 50, "110"}, // 38
    {kPar, false, "MOS高温延时", "MOS_OT_Delay", "ms", 35, 0xED, 0x00, 0xEA, 0x00, 1, 0, "4000"}, // 39
    {kPar, false, "MOS高温停止", "MOS_OT_Stop", "℃", 36, 0xEC, 0x00, 0xE9, 0x00, 1, 50, "100"}, // 40
    {kPar, true, "环境高温开启", "ENV_OT_Start", "℃", 37, 0xDB, 0x1F, 0xDB, 0x20, 1, 50, "60"}, // 41
    {kPar, true, "环境高温延时", "ENV_OT_Delay", "ms", 38, 0xDB, 0x23, 0xDB, 0x24, 1, 0, "4000"}, // 42
    {kPar, true, "环境高温停止", "ENV_OT_Stop", "℃", 39, 0xDB, 0x21, 0xDB, 0x22, 1, 50, "55"}, // 43
    {kPar, true, "环境低温开启", "ENV_UT_Start", "℃", 40, 0xDB, 0x25, 0xDB, 0x26, 1, 50, "-15"}, // 44
    {kPar, true, "环境低温延时", "ENV_UT_Delay", "ms", 41, 0xDB, 0x29, 0xDB, 0x2A, 1, 0, "4000"}, // 45
    {kPar, true, "环境低温停止", "ENV_UT_Stop", "℃", 42, 0xDB, 0x27, 0xDB, 0x28, 1, 50, "-10"}, // 46
    {kHead, false, "其它", "Others", "", 0, 0x00, 0x00, 0x00, 0x00, 1, 0, ""}, // 47
    {kPar, false, "均衡开启电压", "Bal_Start_Volt", "V", 43, 0x6B, 0x00, 0x0C, 0x00, 1000, 0, "3.500"}, // 48
    {kPar, false, "均衡开启压差", "Bal_Start_Diff", "mV", 44, 0x6C, 0x00, 0x0D, 0x00, 1, 0, "20"}, // 49
    {kPar, false, "单体休眠电压", "Sleep_Cell_Vol", "V", 45, 0x90, 0x00, 0x32, 0x00, 1000, 0, "3.300"}, // 50
    {kPar, false, "短路延时", "ShortCircuit_Delay", "us", 46, 0x82, 0x00, 0x24, 0x00, 0.1, 0, "500"}, // 51
    {kPar, false, "待机时间", "Standby_Time", "min", 47, 0x94, 0x00, 0x38, 0x00, 1, 0, "7200"}, // 52
    {kPar, false, "欠压OFF间隔", "UV_OFF_Time", "s", 48, 0x9A, 0x00, 0x3E, 0x00, 1, 0, "120"}, // 53
    {kPar, false, "限流模式", "LC_Style", "", 49, 0x83, 0x00, 0x25, 0x00, 1, 0, "4"}, // 54
    {kPar, false, "休眠时间", "Sleep_Time", "min", 50, 0x64, 0x00, 0x50, 0x00, 1, 0, "60"}, // 55
};

// In both tables the whole-read ids of the parameter rows run 0, 1, 2, ... in row order without a
// gap, and heading rows carry id 0. In this table every parameter row is indexed under command
// 0x9B for both read and write. Its sub-index equals its whole-read id, so its single write takes
// the [04, sub, 02, hi, lo] form.
const ParDescriptor kAlarmParaTab[kAlarmParaCount] = {
    {kHead, false, "单体电压告警", "CELL_Vol_Alarm", "", 0, 0x00, 0x00, 0x00, 0x00, 1, 0, ""}, // 0
    {kPar, true, "单体过充开启", "CELL_OV_Start", "V", 0, 0x9B, 0x00, 0x9B, 0x00, 1000, 0, "3.600"}, // 1
    {kPar, true, "单体过充延时", "CELL_OV_Delay", "ms", 1, 0x9B, 0x01, 0x9B, 0x01, 1, 0, "2000"}, // 2
    {kPar, true, "单体过充停止", "CELL_OV_Stop", "V", 2, 0x9B, 0x02, 0x9B, 0x02, 1000, 0, "3.400"}, // 3
    {kPar, true, "单体过放开启", "CELL_UV_Start", "V", 3, 0x9B, 0x03, 0x9B, 0x03, 1000, 0, "2.700"}, // 4
    {kPar, true, "单体过放延时", "CELL_UV_Delay", "ms", 4, 0x9B, 0x04, 0x9B, 0x04, 1, 0, "2000"}, // 5
    {kPar, true, "单体过放停止", "CELL_UV_Stop", "V", 5, 0x9B, 0x05, 0x9B, 0x05, 1000, 0, "3.000"}, // 6
    {kHead, false, "总体电压告警", "PACK_Vol_Alarm", "", 0, 0x00, 0x00, 0x00, 0x00, 1, 0, ""}, // 7
    {kPar, true, "总体过充开启", "PACK_OV_Start", "V", 6, 0x9B, 0x06, 0x9B, 0x06, 100, 0, "57.60"}, // 8
    {kPar, true, "总体过充延时", "PACK_OV_Delay", "ms", 7, 0x9B, 0x07, 0x9B, 0x07, 1, 0, "1000"}, // 9
    {kPar, true, "总体过充停止", "PACK_OV_Stop", "V", 8, 0x9B, 0x08, 0x9B, 0x08, 100, 0, "55.20"}, // 10
    {kPar, true, "总体过放开启", "PACK_UV_Start", "V", 9, 0x9B, 0x09, 0x9B, 0x09, 100, 0, "43.20"}, // 11
    {kPar, true, "总体过放延时", "PACK_UV_Delay", "ms", 10, 0x9B, 0x0A, 0x9B, 0x0A, 1, 0, "1000"}, // 12
    {kPar, true, "总体过放停止", "PACK_UV_Stop", "V", 11, 0x9B, 0x0B, 0x9B, 0x0B, 100, 0, "48.00"}, // 13
    {kHead, false, "电流告警", "Current_Alarm", "", 0, 0x00, 0x00, 0x00, 0x00, 1, 0, ""}, // 14
    {kPar, true, "充电过流开启", "CHG_OC_Start", "A", 12, 0x9B, 0x0C, 0x9B, 0x0C, 100, 0, "100.00"}, // 15
    {kPar, true, "充电过流延时", "CHG_OC_Delay", "ms", 13, 0x9B, 0x0D, 0x9B, 0x0D, 1, 0, "1000"}, // 16
    {kPar, true, "充电过流停止", "CHG_OC_Stop", "A", 14, 0x9B, 0x0E, 0x9B, 0x0E, 100, 0, "90.00"}, // 17
    {kPar, true, "放电过流开启", "DISC_OC_Start", "A", 15, 0x9B, 0x0F, 0x9B, 0x0F, 100, 0, "100.00"}, // 18
    {kPar, true, "放电过流延时", "DISC_OC_Delay", "ms", 16, 0x9B, 0x10, 0x9B, 0x10, 1, 0, "1000"}, // 19
    {kPar, true, "放电过流停止", "DISC_OC_Stop", "A", 17, 0x9B, 0x11, 0x9B, 0x11, 100, 0, "90.00"}, // 20
    {kHead, false, "温度告警", "Temp_Alarm", "", 0, 0x00, 0x00, 0x00, 0x00, 1, 0, ""}, // 21
    {kPar, true, "电池高温开启", "PACK_OT_Start", "℃", 18, 0x9B, 0x12, 0x9B, 0x12, 1, 50, "50"}, // 22
    {kPar, true, "电池高温延时", "PACK_OT_Delay", "ms", 19, 0x9B, 0x13, 0x9B, 0x13, 1, 0, "4000"}, // 23
    {kPar, true, "电池高温停止", "PACK_OT_Stop", "℃", 20, 0x9B, 0x14, 0x9B, 0x14, 1, 50, "45"}, // 24
    {kPar, true, "电池低温开启", "PACK_UT_Start", "℃", 21, 0x9B, 0x15, 0x9B, 0x15, 1, 50, "0"}, // 25
    {kPar, true, "电池低温延时", "PACK_UT_Delay", "ms", 22, 0x9B, 0x16, 0x9B, 0x16, 1, 0, "4000"}, // 26
    {kPar, true, "电池低温停止", "PACK_UT_Stop", "℃", 23, 0x9B, 0x17, 0x9B, 0x17, 1, 50, "5"}, // 27
    {kPar, true, "环境高温开启", "ENV_OT_Start", "℃", 24, 0x9B, 0x18, 0x9B, 0x18, 1, 50, "55"}, // 28
    {kPar, true, "环境高温延时", "ENV_OT_Delay", "ms", 25, 0x9B, 0x19, 0x9B, 0x19, 1, 0, "4000"}, // 29
    {kPar, true, "环境高温停止", "ENV_OT_Stop", "℃", 26, 0x9B, 0x1A, 0x9B, 0x1A, 1, 50, "50"}, // 30
    {kPar, true, "环境低温开启", "ENV_UT_Start", "℃", 27, 0x9B, 0x1B, 0x9B, 0x1B, 1, 50, "-15"}, // 31
    {kPar, true, "环境低温延时", "ENV_UT_Delay", "ms", 28, 0x9B, 0x1C, 0x9B, 0x1C, 1, 0, "4000"}, // 32
    {kPar, true, "环境低温停止", "ENV_UT_Stop", "℃", 29, 0x9B, 0x1D, 0x9B, 0x1D, 1, 50, "-10"}, // 33
    {kPar, true, "MOS高温开启", "MOS_OT_Start", "℃", 30, 0x9B, 0x1E, 0x9B, 0x1E, 1, 50, "100"}, // 34
    {kPar, true, "MOS高温延时", "MOS_OT_Delay", "ms", 31, 0x9B, 0x1F, 0x9B, 0x1F, 1, 0, "4000"}, // 35
    {kPar, true, "MOS高温停止", "MOS_OT_Stop", "℃", 32, 0x9B, 0x20, 0x9B, 0x20, 1, 50, "90"}, // 36
    {kHead, false, "其它", "Others", "", 0, 0x00, 0x00, 0x00, 0x00, 1, 0, ""}, // 37
    {kPar, true, "容量过低开启", "Capacity_Low_Start", "%", 33, 0x9B, 0x21, 0x9B, 0x21, 1, 0, "20"}, // 38
    {kPar, true, "容量过低停止", "Capacity_Low_Stop", "%", 34, 0x9B, 0x22, 0x9B, 0x22, 1, 0, "25"}, // 39
    {kPar, true, "压差过大开启", "Vol_Diff_Start", "mV", 35, 0x9B, 0x23, 0x9B, 0x23, 1, 0, "1000"}, // 40
    {kPar, true, "压差过大停止", "Vol_Diff_Stop", "mV", 36, 0x9B, 0x24, 0x9B, 0x24, 1, 0, "500"}, // 41
};
// clang-format on

namespace {

// Truncation toward zero that does not lose a whole unit to binary floating point: a product such
// as 0.29 * 100 = 28.999999999999996 is taken as 29, while a real fraction (28.9) still gives 28.
double truncateTowardZero(double x) {
  // Rounds first and keeps the nearest whole number when x lies within a relative 1e-9 of it. The
  // tolerance is an absolute 1e-9 for |x| below 1 and grows with x, for example to 0.1 at x = 1e8.
  const double nearest = std::round(x);
  if (std::fabs(x - nearest) <= 1e-9 * std::max(1.0, std::fabs(x)))
    return nearest;
  // Otherwise plain truncation: -2.5 gives -2 and 57.6 gives 57.
  return std::trunc(x);
}

// The leading decimal number of a text as the C library's atof reads it in the C locale (blanks,
// sign, digits with one decimal point, optional exponent). False when there is none.
bool leadingNumber(const QString &text, double *value) {
  // Under toLatin1, characters outside Latin-1 become '?', which ends the scan like any other
  // non-numeric byte.
  const QByteArray bytes = text.toLatin1();
  int pos = 0;
  const int size = bytes.size();
  auto isDigit = [&](int i) { return i < size && bytes[i] >= '0' && bytes[i] <= '9'; };
  // Skips the bytes that C's isspace counts as blanks in the C locale: the space, and tab through
  // carriage return.
  while (pos < size && (bytes[pos] == ' ' || (bytes[pos] >= '\t' && bytes[pos] <= '\r')))
    ++pos;
  const int start = pos;
  if (pos < size && (bytes[pos] == '+' || bytes[pos] == '-'))
    ++pos;
  // Digits are counted across the integer and the fraction parts, so "5." and ".5" are numbers
  // while "." alone is not.
  int digits = 0;
  while (isDigit(pos)) {
    ++pos;
    ++digits;
  }
  if (pos < size && bytes[pos] == '.') {
    ++pos;
    while (isDigit(pos)) {
      ++pos;
      ++digits;
    }
  }
  if (digits == 0)
    return false;
  // An exponent is consumed only when a digit follows the e and its optional sign, so "2e" and
  // "2e+" both read as 2.
  if (pos < size && (bytes[pos] == 'e' || bytes[pos] == 'E')) {
    int exp = pos + 1;
    if (exp < size && (bytes[exp] == '+' || bytes[exp] == '-'))
      ++exp;
    if (isDigit(exp)) {
      while (isDigit(exp))
        ++exp;
      pos = exp;
    }
  }
  bool ok = false;
  *value = bytes.mid(start, pos - start).toDouble(&ok); // C locale
  // Only the scanned prefix is converted, so trailing text such as a unit ("3.8V") is ignored. A
  // result that comes back infinite is kept even when the conversion flags failure, and
  // ParTextToRaw then reports it as OutOfRange.
  return ok || std::isinf(*value);
}

} // namespace

int ParRowCount(ParTable table) {
  // Any tag other than Protect selects the alarm table.
  return table == ParTable::Protect ? kProParaCount : kAlarmParaCount;
}

const ParDescriptor *ParRow(ParTable table, int row) {
  if (row < 0 || row >= ParRowCount(table))
    return nullptr;
  return table == ParTable::Protect ? &kProParaTab[row] : &kAlarmParaTab[row];
}

QString ParName(const ParDescriptor &row, bool chinese) {
  return chinese ? ParNameZh(row) : ParNameEn(row);
}

QString ParNameZh(const ParDescriptor &row) {
  return QString::fromUtf8(row.nameZh);
}

QString ParNameEn(const ParDescriptor &row) {
  return QString::fromUtf8(row.nameEn);
}

QString ParUnit(const ParDescriptor &row) {
  return QString::fromUtf8(row.unit);
}

QString ParDefaultText(const ParDescriptor &row) {
  return QString::fromUtf8(row.defaultText);
}

QString ParRawToText(quint32 raw, const ParDescriptor &row) {
  // The subtraction wraps in unsigned 32 bits, and only the scale 1 and 0.1 branch below turns a
  // wrapped value back into a negative; the fixed-point branches print it as a large positive
  // number. Example: raw 115 on a row with offset 50 and scale 1 gives a difference of 65 and the
  // text "65".
  const quint32 difference = raw - quint32(row.offset); // modulo 2^32
  const double q = double(difference) / row.scale;
  // The exact comparisons match because the tables store these scales as the same literals. Scale
  // 0.1 multiplies the value: raw 50 gives q near 500, which truncateTowardZero turns into 500
  // even if the division lands a hair below.
  if (row.scale == 1 || row.scale == 0.1) {
    // Printed as a signed 32-bit number, so a raw value below the offset shows negative.
    const qint64 whole = qint64(truncateTowardZero(q));
    // The truncated value keeps only its low 32 bits, read as signed, which undoes the unsigned
    // wrap of the subtraction.
    return QString::number(qint32(quint32(quint64(whole))));
  }
  // Fixed-point rows print as many decimals as the scale has zeros: raw 5760 at scale 100 gives
  // "57.60", and raw 3800 at scale 1000 gives "3.800".
  if (row.scale == 10)
    return QString::asprintf("%.1f", q);
  if (row.scale == 100)
    return QString::asprintf("%.2f", q);
  if (row.scale == 1000)
    return QString::asprintf("%.3f", q);
  return QString::asprintf("%f", q);
}

ParRawValue ParTextToRaw(const QString &text, const ParDescriptor &row) {
  double v = 0;
  const bool hasNumber = leadingNumber(text, &v);
  // The offset is added before scaling, the inverse of ParRawToText. "-10" on a row with offset 50
  // and scale 1 gives 40, "57.60" at scale 100 gives 5760, and "500" at scale 0.1 gives 50.
  const double raw = truncateTowardZero((v + row.offset) * row.scale);
  // This check comes before the integer casts below, because converting an infinity or NaN to an
  // integer has no defined result. Such input returns raw 0.
  if (!std::isfinite(raw))
    return {ParRawStatus::OutOfRange, 0};
  // fmod keeps the sign, and the casts reduce the value modulo 2^16: raw 70000 gives 4464, and raw
  // -1 gives 65535.
  const quint16 low16 = quint16(quint64(qint64(std::fmod(raw, 65536.0))));
  // NoNumber is tested before the range, so a text without a number never reports OutOfRange.
  if (!hasNumber)
    return {ParRawStatus::NoNumber, low16};
  // Example: "4.5" on a scale-1000 row gives 4500, which is in range; "70" gives 70000, which is
  // OutOfRange with raw 4464.
  if (raw < 0 || raw > 65535)
    return {ParRawStatus::OutOfRange, low16};
  return {ParRawStatus::Ok, low16};
}
