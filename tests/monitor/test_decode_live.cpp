// Decoders of the analog, alarm and version replies, worked out by hand from the INFO layouts.
#include "AnsiCodec.h"
#include "LiveDecode.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextCodec>
#include <gtest/gtest.h>

#include <vector>

using namespace live;

namespace {

using Bytes = std::vector<uint8_t>;

// Appends v as two bytes, high byte first: 0x08F4 gives 0x08 then 0xF4, and -200 gives 0xFF then
// 0x38, the same as 0xFF38.
void put16(Bytes &b, int v) {
  b.push_back(uint8_t((v >> 8) & 0xFF));
  b.push_back(uint8_t(v & 0xFF));
}

// Builds an analog reply: 0x00 0x01, the cell count M and M 16-bit cells, the temperature count K
// and K temperatures, seven 16-bit values, the custom count P, then the custom values. The
// expectations below read temperatures as tenths above 273.1: 2981 gives 25.0, 2731 gives 0.0 and
// 2631 gives -10.0.
struct Analog {
  std::vector<int> cells{3300, 3310};
  std::vector<int> temps{2981, 2731, 2631};
  // Total 5280 reads as 52.80 V, remain 5000 as 50.00 Ah and full 10000 as 100.00 Ah, so SOC is
  // 5000 / 10000 = 50.00 %.
  int env = 2981, mos = 3031, current = 250, total = 5280, remain = 5000, full = 10000, cycles = 7;
  // Written apart from custom.size(), so a test can send a count that differs from the values
  // sent.
  int p = 0;
  std::vector<int> custom;
  Bytes bytes() const {
    Bytes b{0x00, 0x01, uint8_t(cells.size())};
    for (int c : cells)
      put16(b, c);
    b.push_back(uint8_t(temps.size()));
    for (int t : temps)
      put16(b, t);
    for (int v : {env, mos, current, total, remain, full, cycles})
      put16(b, v);
    b.push_back(uint8_t(p));
    for (int v : custom)
      put16(b, v);
    return b;
  }
};

// Builds an alarm reply of 22 + M + K bytes: 0x00 0x01, M and M cell codes, K and K temperature
// codes, the env, MOS, current and total codes, a zero byte, seven flag bytes, a zero byte, the
// 32-bit balance mask high byte first, and the last byte.
struct Alarm {
  std::vector<uint8_t> cellCodes{0, 0};
  std::vector<uint8_t> tempCodes{0, 0, 0};
  uint8_t env = 0, mos = 0, current = 0, total = 0;
  // The table numbers these bytes from 1, so flagByte n is flags[n - 1]; the seventh byte comes
  // back whole as mosStatus.
  uint8_t flags[7] = {0, 0, 0, 0, 0, 0, 0};
  // Bit i marks cell i + 1 as balancing; bits past the cell count mark nothing.
  uint32_t balance = 0;
  uint8_t last = 0;
  Bytes bytes() const {
    Bytes b{0x00, 0x01, uint8_t(cellCodes.size())};
    b.insert(b.end(), cellCodes.begin(), cellCodes.end());
    b.push_back(uint8_t(tempCodes.size()));
    b.insert(b.end(), tempCodes.begin(), tempCodes.end());
    for (uint8_t v : {env, mos, current, total, uint8_t(0)})
      b.push_back(v);
    b.insert(b.end(), flags, flags + 7);
    b.push_back(0);
    for (int s : {24, 16, 8, 0})
      b.push_back(uint8_t(balance >> s));
    b.push_back(last);
    return b;
  }
};

DecodeStatus analog(const Analog &a, PackDecode &p, const TelemetryCustom &c = {}, bool englishOs = false) {
  const Bytes b = a.bytes();
  // The address 5 passed here is what curPackAdr reports.
  return decodeAnalog(b.data(), int(b.size()), 5, c, englishOs, p);
}

DecodeStatus alarm(const Alarm &a, PackDecode &p, bool chinese = false) {
  const Bytes b = a.bytes();
  return decodeAlarm(b.data(), int(b.size()), chinese, p);
}

// The decoders join list entries with a carriage return alone.
const QString CR(QChar(0x0D));

} // namespace

TEST(DecodeAnalog, RowsValuesAndSummary) {
  Analog a;
  a.cells = {0xE8F4, 3310}; // only the low 13 bits are millivolts: 0x08F4 = 2292
  a.current = 0xFF38;       // -200 -> -2.00 A
  PackDecode p;
  ASSERT_EQ(analog(a, p), DecodeStatus::Ok);
  // 2 cells + 4 + 3 temps + 8 rows
  ASSERT_EQ(p.packRowCnt, 17);
  struct Row {
    int r;
    const char *en;
    const char *value;
    const char *unit;
  };
  // Avg_Volt is (2292 + 3310) / 2 = 2801 mV and Max_Diff is 3310 - 2292 = 1018 mV. The rows are
  // the cells, then Avg, Diff, Max and Min, the K temperatures, env, MOS, current, total, remain,
  // full, cycles and SOC.
  const Row rows[] = {
      {0, "Cell_1", "2.292", "V"},
      {1, "Cell_2", "3.310", "V"},
      {2, "Avg_Volt", "2.801", "V"},
      {3, "Max_Diff", "1.018", "V"},
      {4, "Max_Volt", "3.310", "V"},
      {5, "Min_Volt", "2.292", "V"},
      {6, "Temp_1", "25.0", "℃"},
      {7, "Temp_2", "0.0", "℃"},
      {8, "Temp_3", "-10.0", "℃"},
      {9, "ENV_Temp", "25.0", "℃"},
      {10, "MOS_Temp", "30.0", "℃"},
      {11, "Current", "-2.00", "A"},
      {12, "Total_Volt", "52.80", "V"},
      {13, "Remain_Bat_Cap", "50.00", "Ah"},
      {14, "Full_Bat_Cap", "100.00", "Ah"},
      {15, "Cycles", "7", "N"},
      {16, "SOC", "50.00", "%"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.en);
    EXPECT_EQ(p.rows[r.r].en, QString::fromUtf8(r.en));
    EXPECT_EQ(p.rows[r.r].value, QString::fromUtf8(r.value));
    EXPECT_EQ(p.rows[r.r].unit, QString::fromUtf8(r.unit));
  }
  EXPECT_EQ(p.rows[0].cn, QString::fromUtf8("采样单体1"));
  EXPECT_EQ(p.rows[12].cn, QString::fromUtf8("总电压"));
  // These are 1-based cell numbers, not row indexes: cell 2 (3310 mV) is the highest and cell 1
  // the lowest.
  EXPECT_EQ(p.maxCellRow, 2);
  EXPECT_EQ(p.minCellRow, 1);
  EXPECT_EQ(p.curPackAdr, 5);
  EXPECT_DOUBLE_EQ(p.summary[kSumTotalVolt], 52.80);
  EXPECT_DOUBLE_EQ(p.summary[kSumCurrent], -2.0);
  EXPECT_DOUBLE_EQ(p.summary[kSumRunCurrent], -2.0);
  // The maximum and minimum come from the cell temperatures only; the MOS temperature of 30.0 does
  // not raise the maximum.
  EXPECT_DOUBLE_EQ(p.summary[kSumMaxTemp], 25.0);
  EXPECT_DOUBLE_EQ(p.summary[kSumMinTemp], -10.0);
  EXPECT_DOUBLE_EQ(p.summary[kSumMosTemp], 30.0);
  EXPECT_DOUBLE_EQ(p.summary[kSumEnvTemp], 25.0);
  EXPECT_DOUBLE_EQ(p.summary[kSumSoc], 50.0);
  EXPECT_EQ(p.rowInfo.cellCnt, 2);
  EXPECT_EQ(p.rowInfo.tempCnt, 3);
  // The first temperature row is M + 4, after the cells and the four voltage summary rows.
  EXPECT_EQ(p.rowInfo.firstTempRow, 6);
  EXPECT_EQ(p.rowInfo.currentRow, 11);
  EXPECT_EQ(p.rowInfo.totalVoltRow, 12);
}

TEST(DecodeAnalog, EnglishSystemDegreeUnitIsWestern) {
  PackDecode p;
  ASSERT_EQ(analog(Analog{}, p, {}, true), DecodeStatus::Ok);
  // The unit is compared as bytes in each code page, so the western form and the Chinese
  // single-character form each have exactly one accepted encoding.
  EXPECT_EQ(QTextCodec::codecForName("Windows-1252")->fromUnicode(p.rows[6].unit), QByteArray("\xB0"
                                                                                              "C"));
  EXPECT_EQ(QTextCodec::codecForName("GBK")->fromUnicode(degreeUnit(false)), QByteArray("\xA1\xE6"));
}

TEST(DecodeAnalog, ExtremeCellAndEmptyCounts) {
  struct Case {
    const char *name;
    std::vector<int> cells;
    std::vector<int> temps;
    int full;
    int maxRow, minRow;
    const char *avg, *minVolt, *diff, *soc;
    double tMax, tMin;
  };
  // No cells and no temperatures must give 0.000 averages, 0.0 temperatures and no failure, and a
  // full capacity of 0 must give SOC 0.00 rather than a division by zero.
  const Case cases[] = {
      {"equal cells: first is max and min",
       {3200, 3200, 3200},
       {2981},
       10000,
       1,
       1,
       "3.200",
       "3.200",
       "0.000",
       "50.00",
       25.0,
       25.0},
      {"all cells at 0 V", {0, 0}, {2981}, 10000, 1, 1, "0.000", "0.000", "0.000", "50.00", 25.0, 25.0},
      {"no cells, no temperatures", {}, {}, 10000, 1, 2, "0.000", "0.000", "0.000", "50.00", 0.0, 0.0},
      {"full capacity 0", {3300}, {2981}, 0, 1, 1, "3.300", "3.300", "0.000", "0.00", 25.0, 25.0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Analog a;
    a.cells = c.cells;
    a.temps = c.temps;
    a.full = c.full;
    PackDecode p;
    p.summary.fill(99.0); // leftovers of another pack must not survive
    ASSERT_EQ(analog(a, p), DecodeStatus::Ok);
    // With m cells, SOC sits at m + 4 + K + 7 = m + 11 + K: for 3 cells and 1 temperature that is
    // row 15.
    const int m = int(c.cells.size());
    EXPECT_EQ(p.maxCellRow, c.maxRow);
    EXPECT_EQ(p.minCellRow, c.minRow);
    EXPECT_EQ(p.rows[m].value, c.avg);
    EXPECT_EQ(p.rows[m + 1].value, c.diff);
    EXPECT_EQ(p.rows[m + 3].value, c.minVolt);
    EXPECT_EQ(p.rows[m + 11 + int(c.temps.size())].value, c.soc);
    EXPECT_DOUBLE_EQ(p.summary[kSumMaxTemp], c.tMax);
    EXPECT_DOUBLE_EQ(p.summary[kSumMinTemp], c.tMin);
  }
}

// Custom rows follow the 17 fixed rows, and their values are shown as the raw integers, unscaled.
TEST(DecodeAnalog, CustomRowsOnlyWhenAllValuesAreDeclared) {
  TelemetryCustom custom;
  custom.cnNames = QStringList{QString::fromUtf8("单体压差"), QString::fromUtf8("功率")};
  custom.enNames = QStringList{"Cell_Diff", "Power"};
  custom.units = QStringList{"mV", "W"};
  Analog a;
  a.p = 2;
  a.custom = {12, 4800};
  PackDecode p;
  ASSERT_EQ(analog(a, p, custom), DecodeStatus::Ok);
  ASSERT_EQ(p.packRowCnt, 19);
  EXPECT_EQ(p.rows[17].cn, QString::fromUtf8("单体压差"));
  EXPECT_EQ(p.rows[17].en, "Cell_Diff");
  EXPECT_EQ(p.rows[17].value, "12");
  EXPECT_EQ(p.rows[17].unit, "mV");
  EXPECT_EQ(p.rows[18].value, "4800");

  a.p = 1; // fewer values than rows: none shown, the rest decoded
  a.custom = {12};
  ASSERT_EQ(analog(a, p, custom), DecodeStatus::Ok);
  EXPECT_EQ(p.packRowCnt, 17);
}

// The analog reply needs 19 + 2M + 2K + 2P bytes: 19 + 4 + 6 + 4 = 33 here. The lengths cut inside
// each section, and every rejection must leave the earlier rows and count as they were.
TEST(DecodeAnalog, ShortOrOversizedRepliesAreRejectedWithoutTouchingState) {
  TelemetryCustom custom;
  custom.cnNames = custom.enNames = custom.units = QStringList{"A", "B"};
  Analog good;
  good.p = 2;
  good.custom = {1, 2};
  const Bytes full = good.bytes(); // 19 + 2M + 2K + 2E bytes
  ASSERT_EQ(full.size(), size_t(19 + 4 + 6 + 4));
  for (size_t len : {size_t(0), size_t(2), size_t(3), size_t(6), size_t(7), full.size() - 5, full.size() - 4,
                     full.size() - 1}) {
    SCOPED_TRACE(len);
    PackDecode p;
    p.packRowCnt = 3;
    p.rows[0].value = "keep";
    EXPECT_EQ(decodeAnalog(full.data(), int(len), 1, custom, false, p), DecodeStatus::TooShort);
    EXPECT_EQ(p.packRowCnt, 3);
    EXPECT_EQ(p.rows[0].value, "keep");
  }
  PackDecode p;
  EXPECT_EQ(decodeAnalog(full.data(), int(full.size()), 1, custom, false, p), DecodeStatus::Ok);
  // Without custom rows the values after P are not needed.
  EXPECT_EQ(decodeAnalog(full.data(), int(full.size()) - 4, 1, TelemetryCustom{}, false, p),
            DecodeStatus::Ok);

  // M + K + E + 14 rows must fit 94.
  Analog big;
  big.cells.assign(78, 3300);
  big.temps = {2981, 2981};
  EXPECT_EQ(analog(big, p), DecodeStatus::Ok);
  // 78 + 2 + 4 + 8 = 92 rows, leaving room for the two alarm status rows within 94.
  EXPECT_EQ(p.packRowCnt, 92);
  big.temps.push_back(2981);
  PackDecode q;
  EXPECT_EQ(analog(big, q), DecodeStatus::TooManyRows);
  // Unlike TooShort, TooManyRows clears the row count.
  EXPECT_EQ(q.packRowCnt, 0);
  Analog withCustom = big;
  withCustom.temps.pop_back();
  withCustom.p = 2;
  withCustom.custom = {1, 2};
  EXPECT_EQ(analog(withCustom, q, custom), DecodeStatus::TooManyRows);
}

// With three cells, the temperatures are rows 7 to 9. Code 1 marks (UV) or (UT), code 2 marks (OV)
// or (OT), and code 3 adds no mark. The (Bal) mark from the balance mask comes before the limit
// mark.
TEST(DecodeAlarm, MarksListsMosAndStatusRows) {
  PackDecode p;
  Analog a;
  a.cells = {3300, 3300, 3300};
  ASSERT_EQ(analog(a, p), DecodeStatus::Ok);
  Alarm al;
  al.cellCodes = {1, 2, 3};
  al.tempCodes = {2, 1, 0};
  al.env = 1;
  al.mos = 2;
  al.total = 2;
  al.flags[0] = 0x06;           // AFE fault, NTC fault (protection)
  al.flags[2] = 0x01;           // third byte: environmental high temperature alarm
  al.flags[3] = 0x01;           // fourth byte: charging high temperature alarm, listed first
  al.flags[6] = 0x1B;           // MOS bits 0,1,3 and secondary protection on
  al.balance = 0x5 | (1u << 5); // cells 1 and 3; bit 5 has no cell
  al.last = 0x01;
  ASSERT_EQ(alarm(al, p), DecodeStatus::Ok);
  EXPECT_EQ(p.rows[0].value, "(Bal) (UV) 3.300");
  EXPECT_EQ(p.rows[1].value, "(OV) 3.300");
  EXPECT_EQ(p.rows[2].value, "(Bal) 3.300");
  EXPECT_EQ(p.rows[7].value, "(OT) 25.0");
  EXPECT_EQ(p.rows[8].value, "(UT) 0.0");
  EXPECT_EQ(p.rows[9].value, "-10.0");
  EXPECT_EQ(p.rows[p.rowInfo.envTempRow].value, "(UT) 25.0");
  EXPECT_EQ(p.rows[p.rowInfo.mosTempRow].value, "(OT) 30.0");
  EXPECT_EQ(p.rows[p.rowInfo.totalVoltRow].value, "(OV) 52.80");
  EXPECT_EQ(p.protectInfoText, "AFE fault" + CR + "NTC fault" + CR + "Secondary protection on");
  // The lists follow the table's order rather than the byte order: the fourth byte's alarm comes
  // out before the third byte's.
  EXPECT_EQ(p.alarmInfoText, "Charging high temperature alarm" + CR + "Environmental high temperature alarm" +
                                 CR + "Battery internal resistance alarm");
  EXPECT_EQ(p.mosStatus, 0x1B);
  // Three cells give 3 + 4 + 3 + 8 = 18 analog rows; the alarm reply adds the alarm-status and
  // protection-status rows, which carry the joined lists and no unit.
  ASSERT_EQ(p.packRowCnt, 18 + 2);
  EXPECT_EQ(p.rows[18].en, "Alarm_status");
  EXPECT_EQ(p.rows[18].value, p.alarmInfoText);
  EXPECT_EQ(p.rows[19].cn, QString::fromUtf8("保护状态"));
  EXPECT_EQ(p.rows[19].value, p.protectInfoText);
  EXPECT_TRUE(p.rows[19].unit.isEmpty());
}

// Each of the 40 table bits, set alone, must yield exactly its own text in its own list, in either
// language, and leave the other list empty.
TEST(DecodeAlarm, EveryTableBitInChineseAndEnglish) {
  int n = 0;
  const AlarmBitText *t = alarmBitTexts(&n);
  ASSERT_EQ(n, 40);
  for (int i = 0; i < n; ++i) {
    for (bool chinese : {false, true}) {
      SCOPED_TRACE(t[i].en);
      PackDecode p;
      ASSERT_EQ(analog(Analog{}, p), DecodeStatus::Ok);
      Alarm al;
      al.flags[t[i].flagByte - 1] = uint8_t(1u << t[i].bit);
      ASSERT_EQ(alarm(al, p, chinese), DecodeStatus::Ok);
      const QString text = chinese ? QString::fromUtf8(t[i].cn) : QString::fromLatin1(t[i].en);
      EXPECT_EQ(t[i].protection ? p.protectInfoText : p.alarmInfoText, text);
      EXPECT_TRUE((t[i].protection ? p.alarmInfoText : p.protectInfoText).isEmpty());
    }
  }
  // Bits without a text list nothing.
  PackDecode p;
  ASSERT_EQ(analog(Analog{}, p), DecodeStatus::Ok);
  Alarm al;
  // mosStatus keeps the whole seventh byte, including the bits that have no text.
  al.flags[0] = 0x09;
  al.flags[2] = 0xC0;
  al.flags[5] = 0xFE;
  al.flags[6] = 0x8F;
  ASSERT_EQ(alarm(al, p), DecodeStatus::Ok);
  EXPECT_TRUE(p.alarmInfoText.isEmpty());
  EXPECT_TRUE(p.protectInfoText.isEmpty());
  EXPECT_EQ(p.mosStatus, 0x8F);
}

TEST(DecodeAlarm, CountMismatchesAndShortReplies) {
  PackDecode p;
  ASSERT_EQ(analog(Analog{}, p), DecodeStatus::Ok);
  Alarm full;
  full.flags[0] = 0x02;
  full.flags[6] = 0x03;
  ASSERT_EQ(alarm(full, p), DecodeStatus::Ok);
  ASSERT_EQ(p.mosStatus, 3);

  // Another cell count: dropped, and nothing of the previous reply is left.
  ASSERT_EQ(analog(Analog{}, p), DecodeStatus::Ok);
  Alarm cells = full;
  cells.cellCodes = {1, 1, 1};
  // A cell count that differs from the analog reply stops decoding before any mark is placed, and
  // it clears the MOS state and both lists.
  EXPECT_EQ(alarm(cells, p), DecodeStatus::CellCountMismatch);
  EXPECT_EQ(p.mosStatus, 0);
  EXPECT_TRUE(p.protectInfoText.isEmpty());
  EXPECT_EQ(p.rows[0].value, "3.300");

  // Another temperature count: cell marks stay, lists and MOS states empty, no status rows.
  ASSERT_EQ(analog(Analog{}, p), DecodeStatus::Ok);
  ASSERT_EQ(alarm(full, p), DecodeStatus::Ok);
  ASSERT_EQ(analog(Analog{}, p), DecodeStatus::Ok);
  Alarm temps = full;
  temps.cellCodes = {1, 0};
  temps.tempCodes = {0, 0};
  EXPECT_EQ(alarm(temps, p), DecodeStatus::TempCountMismatch);
  // The cell codes are applied before the temperature count is checked, so the (UV) mark stays
  // while the lists, MOS state and status rows are dropped.
  EXPECT_EQ(p.rows[0].value, "(UV) 3.300");
  EXPECT_EQ(p.mosStatus, 0);
  EXPECT_TRUE(p.protectInfoText.isEmpty());
  EXPECT_EQ(p.packRowCnt, 17);

  // 22 + M + K bytes are needed; shorter replies change no row.
  ASSERT_EQ(analog(Analog{}, p), DecodeStatus::Ok);
  const Bytes b = full.bytes();
  // 22 + 2 cells + 3 temperatures.
  ASSERT_EQ(b.size(), size_t(22 + 2 + 3));
  for (size_t len : {size_t(2), size_t(5), b.size() - 1}) {
    SCOPED_TRACE(len);
    EXPECT_EQ(decodeAlarm(b.data(), int(len), false, p), DecodeStatus::TooShort);
    EXPECT_EQ(p.packRowCnt, 17);
  }
}

// Repeated alarm replies must replace the two status rows, not append them again, so six replies
// in a row leave the count at kWorkGridRows.
TEST(DecodeAlarm, RepliesWithoutAnalogBetweenStayWithinTheWorkGrid) {
  Analog big; // 78 cells and 2 temperatures: 92 rows, the most that fit with the status rows
  big.cells.assign(78, 3300);
  big.temps = {2981, 2981};
  PackDecode p;
  ASSERT_EQ(analog(big, p), DecodeStatus::Ok);
  Alarm al;
  al.cellCodes.assign(78, 0);
  al.tempCodes = {0, 0};
  for (int i = 0; i < 6; ++i)
    ASSERT_EQ(alarm(al, p), DecodeStatus::Ok);
  EXPECT_EQ(p.packRowCnt, kWorkGridRows);
}

// The text stops at the first zero byte and is decoded with the given codec. A 300-byte run comes
// back as 255 characters, and a length of 0 gives an empty string.
TEST(DecodeVersion, TextUpToFirstZero) {
  QTextCodec *gbk = QTextCodec::codecForName("GBK");
  const Bytes v{'V', '2', '.', '1', 0, 'x', 'y'};
  EXPECT_EQ(decodeVersion(v.data(), int(v.size()), gbk), "V2.1");
  const Bytes cn{0xB0, 0xE6, 'A'}; // GBK "版" + A
  EXPECT_EQ(decodeVersion(cn.data(), int(cn.size()), gbk), QString::fromUtf8("版A"));
  const Bytes longText(300, 'a');
  EXPECT_EQ(decodeVersion(longText.data(), int(longText.size()), gbk).size(), 255);
  EXPECT_EQ(decodeVersion(v.data(), 0, gbk), "");
}

// The rows of "TelemetryCustom.ini" as the profile-file rules read it, in the system's code page.
TEST(TelemetryCustom, SectionsInFileOrderWithProfileRules) {
  QTemporaryDir dir;
  const AnsiCodec gbk(false);
  TelemetryCustom c;
  c.cnNames << "stale";
  // A missing file returns false and also clears the names left from an earlier load.
  EXPECT_FALSE(loadTelemetryCustom(dir.path(), gbk, c));
  EXPECT_EQ(c.count(), 0);

  QFile f(QDir(dir.path()).filePath("TelemetryCustom.ini"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // Each section name becomes a Chinese name, and the section's first key and its value become the
  // English name and the unit. Later keys are ignored, a key without '=' gives an empty unit, and
  // an empty section reuses its own name. Spaces and quotes are trimmed, the value is split only
  // at the first '=', and "[noUNIT]" repeats "[NoUnit]" regardless of case, so it is dropped.
  f.write(
      gbk.encode(QString::fromUtf8("; extra rows\r\n[单体压差]\r\nCell_Diff=mV\r\nIgnored=x\r\n\r\n"
                                   "[NoUnit]\r\n; comment\r\nBare\r\n[Empty]\r\n[ Spaced ]\r\n"
                                   "  Key = \"Unit\"  \r\n[noUNIT]\r\nSecond=y\r\n[Eq]\r\nRatio=a=b\r\n")));
  f.close();
  EXPECT_TRUE(loadTelemetryCustom(dir.path(), gbk, c));
  ASSERT_EQ(c.count(), 5);
  EXPECT_EQ(c.cnNames, QStringList({QString::fromUtf8("单体压差"), "NoUnit", "Empty", "Spaced", "Eq"}));
  EXPECT_EQ(c.enNames, QStringList({"Cell_Diff", "Bare", "Empty", "Key", "Ratio"}));
  EXPECT_EQ(c.units, QStringList({"mV", "", "", "Unit", "a=b"}));
}

// An empty first part joins to the second alone, and the line count is the number of CRs plus one,
// so an empty string counts as 1.
TEST(JoinAndLineCount, CrSeparated) {
  EXPECT_EQ(JoinWithCR("", "b"), "b");
  EXPECT_EQ(JoinWithCR("a", "b"), "a" + CR + "b");
  EXPECT_EQ(StringLineCnt(""), 1);
  EXPECT_EQ(StringLineCnt("a" + CR + CR + "b"), 3);
}
