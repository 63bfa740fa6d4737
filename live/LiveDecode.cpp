/*
 * Turns the INFO bytes of the analog and alarm replies into rows of PackDecode. decodeAnalog must
 * run first: it restarts the row list and records in rowInfo the counts and row positions that
 * decodeAlarm checks and marks with prefixes such as "(UV) ". decodeAlarm then appends the alarm
 * and protection rows. Both check every length their counts imply before writing anything.
 * decodeVersion and loadTelemetryCustom are separate helpers; the latter supplies the extra rows
 * that decodeAnalog appends.
 */
#include "LiveDecode.h"

#include "ProfileIni.h"

#include <QDir>
#include <QTextCodec>

namespace live {

namespace {

const QChar kCR(0x0D);

uint16_t be16(const uint8_t *p) {
  return uint16_t((p[0] << 8) | p[1]);
}

// Temperatures carry an offset of 273.1 K in tenths; signed so values below 0 °C stay negative.
double tempOf(const uint8_t *p) {
  // Example: 2981 gives (2981 - 2731) / 10 = 25.0, and 2700 gives -3.1.
  return (int(be16(p)) - 2731) / 10.0;
}

QString f1(double v) {
  return QString::asprintf("%.1f", v);
}
QString f2(double v) {
  return QString::asprintf("%.2f", v);
}
QString f3(double v) {
  return QString::asprintf("%.3f", v);
}

void putRow(PackDecode &p, const QString &cn, const QString &en, const QString &value, const QString &unit) {
  // Alarm replies without an analog reply between them (an address added to a running sequence
  // starts with its alarm request) append to the same rows: stop at the work grid's end.
  if (p.packRowCnt >= kWorkGridRows)
    return;
  WorkRow &r = p.rows[p.packRowCnt];
  r.cn = cn;
  r.en = en;
  r.value = value;
  r.unit = unit;
  ++p.packRowCnt;
}

void mark(PackDecode &p, int row, const char *prefix) {
  // Only rows already written in this decode can be marked; any other row number is ignored.
  if (row >= 0 && row < p.packRowCnt)
    p.rows[row].value.prepend(QLatin1String(prefix));
}

// Temperature and total-voltage codes: 1 low, 2 high.
void markCode(PackDecode &p, int row, uint8_t code, const char *low, const char *high) {
  if (code == 1)
    mark(p, row, low);
  else if (code == 2)
    mark(p, row, high);
}

// Each entry names a flag byte (1..7) and a bit of the alarm reply, and whether its text joins the
// protection list or the alarm list. decodeAlarm walks the table in this order, which sets the
// order of the joined texts.
const AlarmBitText kAlarmBits[] = {
    {1, 1, true, "AFE fault", "AFE 故障"},
    {1, 2, true, "NTC fault", "NTC 故障"},
    {1, 4, false, "Cell voltage difference alarm", "电芯压差告警"},
    {1, 5, false, "Charging MOS fault alarm", "充电MOS故障告警"},
    {1, 6, false, "Discharge MOS fault alarm", "放电MOS故障告警"},
    {1, 7, true, "Reverse connection fault", "反接故障"},
    {2, 0, false, "Cell overvoltage alarm", "单体过压告警"},
    {2, 1, true, "Cell overvoltage protection", "单体过压保护"},
    {2, 2, false, "Cell undervoltage alarm", "单体欠压告警"},
    {2, 3, true, "Cell undervoltage protection", "单体欠压保护"},
    {2, 4, false, "Total voltage overvoltage alarm", "总压过压告警"},
    {2, 5, true, "Total voltage overvoltage protection", "总压过压保护"},
    {2, 6, false, "Total voltage undervoltage alarm", "总压欠压告警"},
    {2, 7, true, "Total voltage undervoltage protection", "总压欠压保护"},
    {4, 0, false, "Charging high temperature alarm", "充电高温告警"},
    {4, 1, true, "Charging over temperature protection", "充电过温保护"},
    {4, 2, false, "Charging low temperature alarm", "充电低温告警"},
    {4, 3, true, "Charging under temperature protection", "充电欠温保护"},
    {4, 4, false, "Discharge high temperature alarm", "放电高温告警"},
    {4, 5, true, "Discharge over temperature protection", "放电过温保护"},
    {4, 6, false, "Discharge low temperature alarm", "放电低温告警"},
    {4, 7, true, "Discharge under temperature protection", "放电欠温保护"},
    {3, 0, false, "Environmental high temperature alarm", "环境高温告警"},
    {3, 1, true, "Environmental over temperature protection", "环境过温保护"},
    {3, 2, false, "Environmental low temperature alarm", "环境低温告警"},
    {3, 3, true, "Environmental under temperature protection", "环境欠温保护"},
    {3, 4, true, "Power over temperature protection", "功率过温保护"},
    {3, 5, false, "Fire alarm event", "消防告警事件"},
    {5, 0, false, "Charging current alarm", "充电电流告警"},
    {5, 1, true, "Charging overcurrent protection", "充电过流保护"},
    {5, 2, false, "Discharge current alarm", "放电电流告警"},
    {5, 3, true, "Discharge overcurrent protection", "放电过流保护"},
    {5, 4, true, "Secondary overcurrent protection", "二级过流保护"},
    {5, 5, true, "Output short circuit protection", "输出短路保护"},
    {5, 6, true, "Secondary overcurrent locking", "二级过流锁定"},
    {5, 7, true, "Output short circuit locking", "输出短路锁定"},
    {6, 0, false, "SOC low alarm", "剩余容量告警"},
    {7, 4, true, "Secondary protection on", "二级保护开启"},
    {7, 5, true, "Communication failure of interface board", "接口板通信失败"},
    {7, 6, true, "Parallel pack heating MOS fault", "并机pack加热MOS故障"},
};

} // namespace

QString JoinWithCR(const QString &a, const QString &b) {
  return a.isEmpty() ? b : a + kCR + b;
}

int StringLineCnt(const QString &text) {
  // An empty text still counts as one line; "a" CR "b" gives 2.
  return 1 + text.count(kCR);
}

QString degreeUnit(bool englishOs) {
  // 0xB0 read as Latin-1 is the degree sign, followed here by C.
  return englishOs ? QString::fromLatin1("\xB0"
                                         "C")
                   : QString::fromUtf8("℃");
}

const AlarmBitText *alarmBitTexts(int *count) {
  if (count)
    *count = int(sizeof kAlarmBits / sizeof kAlarmBits[0]);
  return kAlarmBits;
}

DecodeStatus decodeAnalog(const uint8_t *info, int len, uint8_t adr, const TelemetryCustom &custom,
                          bool englishOs, PackDecode &pack) {
  // Bound every position by the counts the reply declares before anything is written.
  if (len < 3)
    return DecodeStatus::TooShort;
  // The INFO layout read here: byte 2 is the cell count M, then M 16-bit cell voltages, the
  // temperature count K, K temperatures, 14 bytes of fixed values, then the custom count P and its
  // values.
  const int m = info[2];
  const int kPos = 3 + 2 * m;
  if (len < kPos + 1)
    return DecodeStatus::TooShort;
  const int k = info[kPos];
  // The 14 fixed bytes are seven 16-bit values: environment and MOS temperature, current, total
  // voltage, remaining and full capacity, and cycles. Example: M = 16 puts K at 35, and K = 4 puts
  // P at 35 + 1 + 8 + 14 = 58, so at least 59 bytes are needed.
  const int pPos = kPos + 1 + 2 * k + 14;
  if (len < pPos + 1)
    return DecodeStatus::TooShort;
  const int p = info[pPos];
  const int e = custom.count();
  // Custom rows appear only when the reply carries at least as many values as the ini has
  // sections. Extra values are ignored; fewer values drop all custom rows.
  const bool withCustom = e != 0 && p >= e;
  if (withCustom && len < pPos + 1 + 2 * e)
    return DecodeStatus::TooShort;
  // The analog decode adds M + K + 12 rows and decodeAlarm adds 2 more, hence the 14. For example,
  // 16 cells and 4 temperatures with no custom rows need 34 of the 94 rows.
  if (m + k + (withCustom ? e : 0) + 14 > kMaxPackRows)
    return DecodeStatus::TooManyRows;

  // Rows restart at 0; rows past the new count keep their old text but are no longer counted, so
  // mark and the row loops never reach them.
  pack.packRowCnt = 0;
  pack.rowInfo = PackRowInfo{};
  pack.curPackAdr = adr;
  // lowest starts at 10.0, which no 13-bit millivolt value (at most 8.191 V) reaches, so the first
  // cell always replaces it.
  double highest = 0.0, lowest = 10.0, sum = 0.0;
  pack.maxCellRow = 1;
  pack.minCellRow = 2;

  const QString volt = QStringLiteral("V");
  pack.rowInfo.cellCnt = uint8_t(m);
  pack.rowInfo.firstCellRow = pack.packRowCnt;
  const uint8_t *q = info + 3;
  for (int i = 0; i < m; ++i, q += 2) {
    const double v = (be16(q) & 0x1FFF) / 1000.0; // low 13 bits are millivolts
    const int row = pack.packRowCnt;
    // Strict comparison keeps the first of equal cells; the stored rows are display rows, work row
    // + 1.
    if (v > highest) {
      highest = v;
      pack.maxCellRow = row + 1;
    }
    if (v < lowest) {
      lowest = v;
      pack.minCellRow = row + 1;
    }
    sum += v;
    const QString n = QString::number(i + 1);
    putRow(pack, QString::fromUtf8("采样单体") + n, QStringLiteral("Cell_") + n, f3(v), volt);
  }
  if (m == 0) // no cell: nothing to compare, show zeros rather than the search's start values
    highest = lowest = 0.0;
  pack.summary[kSumMaxCell] = highest;
  pack.summary[kSumMinCell] = lowest;
  pack.summary[kSumCellDiff] = highest - lowest;
  putRow(pack, QString::fromUtf8("平均电压"), QStringLiteral("Avg_Volt"), f3(m ? sum / m : 0.0), volt);
  putRow(pack, QString::fromUtf8("最大压差"), QStringLiteral("Max_Diff"), f3(highest - lowest), volt);
  putRow(pack, QString::fromUtf8("最高单体"), QStringLiteral("Max_Volt"), f3(highest), volt);
  putRow(pack, QString::fromUtf8("最低单体"), QStringLiteral("Min_Volt"), f3(lowest), volt);

  const QString deg = degreeUnit(englishOs);
  q = info + kPos + 1;
  pack.rowInfo.tempCnt = uint8_t(k);
  pack.rowInfo.firstTempRow = pack.packRowCnt;
  double tHigh = 0.0, tLow = 0.0;
  for (int i = 0; i < k; ++i, q += 2) {
    const double t = tempOf(q);
    // The first temperature seeds both extremes, so temperatures below zero are found too; with K
    // = 0 both stay 0.
    if (i == 0 || t > tHigh)
      tHigh = t;
    if (i == 0 || t < tLow)
      tLow = t;
    const QString n = QStringLiteral("Temp_") + QString::number(i + 1);
    putRow(pack, n, n, f1(t), deg);
  }
  pack.summary[kSumMaxTemp] = tHigh;
  pack.summary[kSumMinTemp] = tLow;

  // q now points just past the K temperatures, at the 14-byte block of fixed values.
  const double env = tempOf(q);
  pack.rowInfo.envTempRow = pack.packRowCnt;
  putRow(pack, QString::fromUtf8("环境温度"), QStringLiteral("ENV_Temp"), f1(env), deg);
  pack.summary[kSumEnvTemp] = env;
  q += 2;
  const double mos = tempOf(q);
  pack.rowInfo.mosTempRow = pack.packRowCnt;
  putRow(pack, QString::fromUtf8("MOS温度"), QStringLiteral("MOS_Temp"), f1(mos), deg);
  pack.summary[kSumMosTemp] = mos;
  q += 2;

  // Signed hundredths of an ampere: 0xFF38 is -200, shown as -2.00 A.
  const double current = int16_t(be16(q)) / 100.0;
  pack.rowInfo.currentRow = pack.packRowCnt;
  putRow(pack, QString::fromUtf8("电流"), QStringLiteral("Current"), f2(current), QStringLiteral("A"));
  pack.summary[kSumCurrent] = current;
  pack.summary[kSumRunCurrent] = current;
  q += 2;

  const double total = be16(q) / 100.0;
  pack.rowInfo.totalVoltRow = pack.packRowCnt;
  putRow(pack, QString::fromUtf8("总电压"), QStringLiteral("Total_Volt"), f2(total), volt);
  pack.summary[kSumTotalVolt] = total;
  q += 2;

  const double remain = be16(q) / 100.0;
  putRow(pack, QString::fromUtf8("电池剩余容量"), QStringLiteral("Remain_Bat_Cap"), f2(remain),
         QStringLiteral("Ah"));
  q += 2;
  const double full = be16(q) / 100.0;
  putRow(pack, QString::fromUtf8("电池满容量"), QStringLiteral("Full_Bat_Cap"), f2(full),
         QStringLiteral("Ah"));
  q += 2;
  putRow(pack, QString::fromUtf8("循环次数"), QStringLiteral("Cycles"), QString::number(be16(q)),
         QStringLiteral("N"));

  // Remaining over full capacity in percent; a full capacity of 0 gives 0 instead of dividing by
  // zero.
  const double soc = full == 0.0 ? 0.0 : remain * 100.0 / full;
  putRow(pack, QStringLiteral("SOC"), QStringLiteral("SOC"), f2(soc), QStringLiteral("%"));
  pack.summary[kSumSoc] = soc;

  if (withCustom) {
    q = info + pPos + 1;
    for (int i = 0; i < e; ++i, q += 2)
      putRow(pack, custom.cnNames.at(i), custom.enNames.at(i), QString::number(be16(q)), custom.units.at(i));
  }
  return DecodeStatus::Ok;
}

DecodeStatus decodeAlarm(const uint8_t *info, int len, bool chinese, PackDecode &pack) {
  // A fresh start for every reply: a dropped or cut-short decode never shows the last pack's state.
  pack.alarmInfoText.clear();
  pack.protectInfoText.clear();
  pack.mosStatus = 0;

  if (len < 3)
    return DecodeStatus::TooShort;
  const int m = info[2];
  // rowInfo must describe the same pack; on a mismatch the function returns before any row is
  // marked.
  if (m != pack.rowInfo.cellCnt)
    return DecodeStatus::CellCountMismatch;
  if (len < 4 + m)
    return DecodeStatus::TooShort;
  const int k = info[3 + m];
  // The 22 counts 3 leading bytes and K itself, then environment, MOS, current, total voltage, one
  // unread byte, seven flag bytes, one unread byte, four balance bytes and one last byte. The M
  // cell codes and K temperature codes come on top.
  if (len < 22 + m + k)
    return DecodeStatus::TooShort;

  const PackRowInfo &ri = pack.rowInfo;
  const uint8_t *q = info + 3;
  for (int i = 0; i < m; ++i, ++q) {
    // Code 1 marks undervoltage and code 2 overvoltage; other codes leave the row unmarked.
    if (*q == 1)
      mark(pack, ri.firstCellRow + i, "(UV) ");
    else if (*q == 2)
      mark(pack, ri.firstCellRow + i, "(OV) ");
  }
  // This is checked after the cell marks, so a temperature-count mismatch still leaves the cells
  // marked.
  if (k != ri.tempCnt)
    return DecodeStatus::TempCountMismatch;
  ++q; // K
  for (int i = 0; i < k; ++i, ++q)
    markCode(pack, ri.firstTempRow + i, *q, "(UT) ", "(OT) ");
  markCode(pack, ri.envTempRow, *q++, "(UT) ", "(OT) ");
  markCode(pack, ri.mosTempRow, *q++, "(UT) ", "(OT) ");
  ++q; // current code: not shown
  markCode(pack, ri.totalVoltRow, *q++, "(UV) ", "(OV) ");
  ++q;                      // not read
  const uint8_t *flags = q; // flag bytes 1..7 at flags[0..6]
  q += 7;
  for (const AlarmBitText &t : kAlarmBits) {
    // flagByte is 1-based; the entry's bit in that byte selects its text.
    if (!(flags[t.flagByte - 1] & (1u << t.bit)))
      continue;
    const QString text = chinese ? QString::fromUtf8(t.cn) : QString::fromLatin1(t.en);
    QString &list = t.protection ? pack.protectInfoText : pack.alarmInfoText;
    list = JoinWithCR(list, text);
  }
  // Flag byte 7 is also kept whole as the MOS state bits, besides the texts its bits 4 to 6
  // produce.
  pack.mosStatus = flags[6];
  ++q; // not read
  // Big-endian 32-bit mask: bit i marks cell i + 1, so only the first 32 cells can show "(Bal) ".
  // mark prepends, so a balancing cell also marked low reads "(Bal) (UV) 2.800".
  const uint32_t balance = (uint32_t(q[0]) << 24) | (uint32_t(q[1]) << 16) | (uint32_t(q[2]) << 8) | q[3];
  q += 4;
  for (int i = 0; i < m && i < 32; ++i)
    if (balance & (1u << i))
      mark(pack, ri.firstCellRow + i, "(Bal) ");
  // Bit 0 of the byte after the mask adds the internal-resistance alarm at the end of the alarm
  // list.
  if (*q & 0x01)
    pack.alarmInfoText =
        JoinWithCR(pack.alarmInfoText, chinese ? QString::fromUtf8("电池内阻告警")
                                               : QStringLiteral("Battery internal resistance alarm"));

  // These two rows follow the analog rows; putRow drops them once 100 rows are written.
  putRow(pack, QString::fromUtf8("告警状态"), QStringLiteral("Alarm_status"), pack.alarmInfoText, QString());
  putRow(pack, QString::fromUtf8("保护状态"), QStringLiteral("Protection_status"), pack.protectInfoText,
         QString());
  return DecodeStatus::Ok;
}

uint8_t runStateOfCurrent(double current) {
  if (current > 0)
    return 1;
  if (current < 0)
    return 2;
  return 0;
}

QString decodeVersion(const uint8_t *payload, int len, QTextCodec *codec) {
  // At most 255 bytes, so a zero always ends the text as in a 256-byte zeroed buffer.
  int n = 0;
  // Nothing past len is read, and a zero byte ends the text earlier.
  const int cap = len < 255 ? len : 255;
  while (n < cap && payload[n] != 0)
    ++n;
  const char *bytes = reinterpret_cast<const char *>(payload);
  // Without a codec, each byte maps to the Latin-1 character of the same code.
  return codec ? codec->toUnicode(bytes, n) : QString::fromLatin1(bytes, n);
}

bool loadTelemetryCustom(const QString &folder, const AnsiCodec &codec, TelemetryCustom &out,
                         SafeFileStatus *status) {
  out = TelemetryCustom{};
  const QString path = QDir(folder).filePath(QStringLiteral("TelemetryCustom.ini"));
  const ProfileIni ini(path, codec);
  // Presence is checked apart from the read, so status can say NotFound for an absent file and
  // give the ini's own status otherwise.
  const bool present = SafeFileLookUp(path) != SafeFileStatus::NotFound;
  const QStringList sections = ini.readSections();
  if (status)
    *status = present ? ini.status() : SafeFileStatus::NotFound;
  if (!present || ini.status() != SafeFileStatus::Ok)
    return false;
  for (const QString &section : sections) {
    const QStringList lines = ini.readSectionValues(section);
    // A section without a key line shows its own name and no unit.
    QString en = section, unit;
    if (!lines.isEmpty()) {
      // A first line without '=' gives -1, so left(-1) and mid(0) both return the whole line, as
      // the name and as the unit.
      const int eq = lines.first().indexOf(QChar('='));
      en = lines.first().left(eq);
      unit = lines.first().mid(eq + 1);
    }
    // The section name is the Chinese name; the three lists grow together, so one index picks one
    // row.
    out.cnNames << section;
    out.enNames << en;
    out.units << unit;
  }
  return true;
}

} // namespace live
