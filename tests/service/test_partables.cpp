/*
 * Checks the protection and alarm parameter tables and the text conversions built on them. Rows
 * are looked up through the bounds-checked ParRow, and a sample of rows is compared field by
 * field. Every row is then held to the rules the request and walk code rely on, such as whole-read
 * ids running 0, 1, 2 over parameter rows only. Shown text is raw / scale - offset, with as many
 * decimals as the scale's power of ten. Text turns back into (value + offset) * scale, truncated,
 * and the last test proves that every 16-bit raw value survives that round trip.
 */
#include "../platform/QtGTestPrint.h"
#include "ParRowNamed.h"
#include "ParTables.h"

#include <QSet>
#include <QTextCodec>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Expected names, units and defaults are written as UTF-8 literals, including Chinese text and ℃,
// so they become QString here before comparing.
QString u(const char *utf8) {
  return QString::fromUtf8(utf8);
}

// Valid rows are 0 to 55 and 0 to 41. ParRow points straight into kProParaTab or kAlarmParaTab and
// gives nullptr past either end, including -1.
TEST(ParTables, RowCountsAndBounds) {
  EXPECT_EQ(ParRowCount(ParTable::Protect), 56);
  EXPECT_EQ(ParRowCount(ParTable::Alarm), 42);
  EXPECT_EQ(ParRow(ParTable::Protect, 55), &kProParaTab[55]);
  EXPECT_EQ(ParRow(ParTable::Alarm, 41), &kAlarmParaTab[41]);
  EXPECT_EQ(ParRow(ParTable::Protect, 56), nullptr);
  EXPECT_EQ(ParRow(ParTable::Alarm, 42), nullptr);
  EXPECT_EQ(ParRow(ParTable::Alarm, -1), nullptr);
}

TEST(ParTables, SpotCheckedRowsFieldByField) {
  struct Expected {
    ParTable table;
    int row;
    ParDescriptor fields;
  };
  // Each initializer follows ParDescriptor's field order: kind, indexed, Chinese name, English
  // name, unit, whole-read id, write command and sub-index, read command and sub-index, scale,
  // offset and default text. Headings carry zeros, scale 1 and empty texts.
  const Expected rows[] = {
      {ParTable::Protect,
       0,
       {ParRowKind::Heading, false, "单体电压保护", "CELL_Vol_Protect", "", 0, 0, 0, 0, 0, 1, 0, ""}},
      {ParTable::Protect,
       1,
       {ParRowKind::Parameter, false, "单体过充开启", "CELL_OV_Start", "V", 0, 0x65, 0x00, 0x06, 0x00, 1000,
        0, "3.800"}},
      {ParTable::Protect,
       15,
       {ParRowKind::Parameter, false, "恒流值", "Const_Current", "mA", 13, 0x8B, 0x00, 0x2D, 0x00, 1, 0,
        "2000"}},
      {ParTable::Protect,
       23,
       {ParRowKind::Parameter, false, "放电过流保护2开启", "DISC_OC2_Start", "A", 20, 0x73, 0x00, 0x14, 0x00,
        100, 0, "150.00"}},
      {ParTable::Protect,
       35,
       {ParRowKind::Parameter, false, "放电低温开启", "DISC_UT_Start", "℃", 31, 0x7E, 0x00, 0x1F, 0x00, 1, 50,
        "-10"}},
      {ParTable::Protect,
       41,
       {ParRowKind::Parameter, true, "环境高温开启", "ENV_OT_Start", "℃", 37, 0xDB, 0x1F, 0xDB, 0x20, 1, 50,
        "60"}},
      {ParTable::Protect, 47, {ParRowKind::Heading, false, "其它", "Others", "", 0, 0, 0, 0, 0, 1, 0, ""}},
      {ParTable::Protect,
       51,
       {ParRowKind::Parameter, false, "短路延时", "ShortCircuit_Delay", "us", 46, 0x82, 0x00, 0x24, 0x00, 0.1,
        0, "500"}},
      {ParTable::Protect,
       53,
       {ParRowKind::Parameter, false, "欠压OFF间隔", "UV_OFF_Time", "s", 48, 0x9A, 0x00, 0x3E, 0x00, 1, 0,
        "120"}},
      {ParTable::Protect,
       54,
       {ParRowKind::Parameter, false, "限流模式", "LC_Style", "", 49, 0x83, 0x00, 0x25, 0x00, 1, 0, "4"}},
      {ParTable::Protect,
       55,
       {ParRowKind::Parameter, false, "休眠时间", "Sleep_Time", "min", 50, 0x64, 0x00, 0x50, 0x00, 1, 0,
        "60"}},
      {ParTable::Alarm,
       0,
       {ParRowKind::Heading, false, "单体电压告警", "CELL_Vol_Alarm", "", 0, 0, 0, 0, 0, 1, 0, ""}},
      {ParTable::Alarm,
       13,
       {ParRowKind::Parameter, true, "总体过放停止", "PACK_UV_Stop", "V", 11, 0x9B, 0x0B, 0x9B, 0x0B, 100, 0,
        "48.00"}},
      {ParTable::Alarm,
       31,
       {ParRowKind::Parameter, true, "环境低温开启", "ENV_UT_Start", "℃", 27, 0x9B, 0x1B, 0x9B, 0x1B, 1, 50,
        "-15"}},
      {ParTable::Alarm,
       38,
       {ParRowKind::Parameter, true, "容量过低开启", "Capacity_Low_Start", "%", 33, 0x9B, 0x21, 0x9B, 0x21, 1,
        0, "20"}},
      {ParTable::Alarm,
       41,
       {ParRowKind::Parameter, true, "压差过大停止", "Vol_Diff_Stop", "mV", 36, 0x9B, 0x24, 0x9B, 0x24, 1, 0,
        "500"}},
  };
  // Text fields are compared through the accessors as QStrings, so equal contents pass even where
  // the pointers differ.
  for (const Expected &e : rows) {
    const ParDescriptor &got = *ParRow(e.table, e.row);
    const ParDescriptor &want = e.fields;
    SCOPED_TRACE(want.nameEn);
    EXPECT_EQ(got.kind, want.kind);
    EXPECT_EQ(got.indexed, want.indexed);
    EXPECT_EQ(ParNameZh(got), u(want.nameZh));
    EXPECT_EQ(ParNameEn(got), u(want.nameEn));
    EXPECT_EQ(ParUnit(got), u(want.unit));
    EXPECT_EQ(got.wholeReadId, want.wholeReadId);
    EXPECT_EQ(got.writeCmd, want.writeCmd);
    EXPECT_EQ(got.writeSubIdx, want.writeSubIdx);
    EXPECT_EQ(got.readCmd, want.readCmd);
    EXPECT_EQ(got.readSubIdx, want.readSubIdx);
    EXPECT_EQ(got.scale, want.scale);
    EXPECT_EQ(got.offset, want.offset);
    EXPECT_EQ(ParDefaultText(got), u(want.defaultText));
  }
  // The second argument picks the Chinese name when true and the English one when false.
  EXPECT_EQ(ParName(kProParaTab[1], true), u("单体过充开启"));
  EXPECT_EQ(ParName(kProParaTab[1], false), u("CELL_OV_Start"));
}

TEST(ParTables, InvariantsTheOperationsRelyOn) {
  // GBK must be available to Qt, or the slot-size checks below cannot run.
  QTextCodec *gbk = QTextCodec::codecForName("GBK");
  ASSERT_NE(gbk, nullptr);
  for (ParTable table : {ParTable::Protect, ParTable::Alarm}) {
    const bool alarm = table == ParTable::Alarm;
    QSet<QString> names;
    // Only parameter rows take an id, so a heading between two parameters uses none; this is how
    // id 6 ends up on row 8 in the walk test.
    int nextId = 0;
    int indexedCount = 0;
    for (int i = 0; i < ParRowCount(table); ++i) {
      const ParDescriptor &row = *ParRow(table, i);
      SCOPED_TRACE(row.nameEn);
      EXPECT_FALSE(names.contains(ParNameEn(row))) << "English names are unique in a table";
      names.insert(ParNameEn(row));
      EXPECT_FALSE(ParNameZh(row).isEmpty());
      // Names, units and defaults live in 50-byte GBK slots.
      for (const QString &text : {ParNameZh(row), ParNameEn(row), ParUnit(row), ParDefaultText(row)}) {
        EXPECT_TRUE(gbk->canEncode(text));
        EXPECT_LT(gbk->fromUnicode(text).size(), 50);
      }
      // A heading holds only its names: no unit, default, command, sub-index, id or offset, and
      // its scale is 1.
      if (row.kind == ParRowKind::Heading) {
        EXPECT_FALSE(row.indexed);
        EXPECT_TRUE(ParUnit(row).isEmpty() && ParDefaultText(row).isEmpty());
        EXPECT_EQ(
            row.wholeReadId + row.writeCmd + row.writeSubIdx + row.readCmd + row.readSubIdx + row.offset, 0);
        EXPECT_EQ(row.scale, 1);
        continue;
      }
      ASSERT_EQ(row.kind, ParRowKind::Parameter);
      EXPECT_EQ(row.wholeReadId, nextId++) << "whole-read ids run 0, 1, 2, ... in table order";
      // Offset 50 appears only with scale 1 and only on rows whose unit is ℃. For example,
      // ENV_OT_Start's 60 is stored as 110.
      EXPECT_TRUE(row.offset == 0 || (row.offset == 50 && row.scale == 1));
      EXPECT_EQ(row.offset == 50, ParUnit(row) == u("℃")) << "the offset marks the temperatures";
      // The scale 0.1 belongs to ShortCircuit_Delay alone, whose 500 is stored as 50.
      EXPECT_TRUE(row.scale == 1000 || row.scale == 100 || row.scale == 1 || row.scale == 0.1);
      EXPECT_EQ(row.scale == 0.1, std::strcmp(row.nameEn, "ShortCircuit_Delay") == 0);
      // Alarm rows all share command 0x9B and are told apart only by sub-indices equal to their
      // whole-read id.
      if (alarm) {
        EXPECT_TRUE(row.indexed);
        EXPECT_EQ(row.writeCmd, 0x9B);
        EXPECT_EQ(row.readCmd, 0x9B);
        EXPECT_EQ(row.writeSubIdx, row.wholeReadId);
        EXPECT_EQ(row.readSubIdx, row.wholeReadId);
      } else {
        // In the protection table only ENV_ rows are indexed. They share 0xDB with separate write
        // and read sub-indices (ENV_OT_Start writes at 0x1F and reads at 0x20), while every other
        // row has both sub-indices 0.
        const bool env = QByteArray(row.nameEn).startsWith("ENV_");
        EXPECT_EQ(row.indexed, env);
        if (env) {
          EXPECT_EQ(row.writeCmd, 0xDB);
          EXPECT_EQ(row.readCmd, 0xDB);
          EXPECT_NE(row.writeSubIdx, row.readSubIdx);
        } else {
          EXPECT_EQ(row.writeSubIdx + row.readSubIdx, 0);
        }
      }
      indexedCount += row.indexed;
      // Every default is a number the device can hold, and shows as itself after a round trip.
      const ParRawValue raw = ParTextToRaw(ParDefaultText(row), row);
      // Each default must convert without error and show again as the same text.
      EXPECT_EQ(raw.status, ParRawStatus::Ok);
      EXPECT_EQ(ParRawToText(raw.raw, row), ParDefaultText(row));
    }
    // The tables hold 51 protection ids and 37 alarm ids; all 37 alarm rows and 6 protection rows
    // are indexed.
    EXPECT_EQ(nextId, alarm ? 37 : 51);
    EXPECT_EQ(indexedCount, alarm ? 37 : 6);
  }
}

TEST(ParTables, RawNumberToShownText) {
  // Copies of row 1 are given scales that no table row uses, to show how such scales print.
  ParDescriptor scale10 = kProParaTab[1];
  scale10.scale = 10;
  ParDescriptor scale2 = kProParaTab[1];
  scale2.scale = 2;
  // Rows 1, 2, 8 and 26 are taken by index, so reordering kProParaTab changes what these cases
  // cover; ShortCircuit_Delay is found by name.
  const int shortCircuit = parRowIndex(ParTable::Protect, "ShortCircuit_Delay");
  struct Case {
    const ParDescriptor *row;
    quint32 raw;
    const char *text;
  };
  // Scale 1000 shows raw 3800 as 3.800, and scale 100 gives two decimals (5760 to 57.60). Offset
  // 50 turns 40 into -10 and 0 into -50, and scale 0.1 multiplies by ten (50 to 500). Scale 10
  // gives one decimal, while scale 2, not a power of ten, prints six.
  const Case cases[] = {
      {&kProParaTab[1], 3800, "3.800"},
      {&kProParaTab[1], 65535, "65.535"},
      {&kProParaTab[8], 5760, "57.60"},
      {&kProParaTab[8], 1, "0.01"},
      {&kProParaTab[26], 115, "65"},
      {&kProParaTab[26], 40, "-10"}, // below the offset: negative
      {&kProParaTab[26], 0, "-50"},
      {&kProParaTab[2], 65535, "65535"},
      {&kProParaTab[shortCircuit], 50, "500"},
      {&kProParaTab[shortCircuit], 3, "30"},
      {&kProParaTab[shortCircuit], 65535, "655350"},
      {&scale10, 123, "12.3"},
      {&scale2, 123, "61.500000"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE((QByteArray(c.row->nameEn) + " raw " + QByteArray::number(c.raw)).constData());
    EXPECT_EQ(ParRawToText(c.raw, *c.row), QString::fromLatin1(c.text));
  }
}

TEST(ParTables, ValueTextToRawNumber) {
  const ParDescriptor &cellOv = *ParRow(ParTable::Protect, parRowIndex(ParTable::Protect, "CELL_OV_Start"));
  const ParDescriptor &envOt = *ParRow(ParTable::Protect, parRowIndex(ParTable::Protect, "ENV_OT_Start"));
  const ParDescriptor &packOv = *ParRow(ParTable::Protect, parRowIndex(ParTable::Protect, "PACK_OV_Start"));
  const ParDescriptor &delay = *ParRow(ParTable::Protect, parRowIndex(ParTable::Protect, "CELL_OV_Delay"));
  const ParDescriptor &shortCircuit =
      *ParRow(ParTable::Protect, parRowIndex(ParTable::Protect, "ShortCircuit_Delay"));
  struct Case {
    const ParDescriptor *row;
    const char *text;
    ParRawStatus status;
    quint16 raw;
  };
  // Conversion skips leading spaces, reads the leading number, ignores the rest, then truncates
  // (value + offset) * scale. So 3.8005 gives 3800.5 and then 3800, and 29 at scale 0.1 gives 2.9
  // and then 2.
  const Case cases[] = {
      {&cellOv, "3.800", ParRawStatus::Ok, 3800},
      {&cellOv, " 3.5V", ParRawStatus::Ok, 3500},  // leading number, rest ignored
      {&cellOv, "3.8005", ParRawStatus::Ok, 3800}, // truncated, not rounded
      {&envOt, "60", ParRawStatus::Ok, 110},       // 60 + 50
      {&envOt, "-10", ParRawStatus::Ok, 40},
      {&packOv, "0.29", ParRawStatus::Ok, 29}, // not 28 from 28.999999999999996
      {&packOv, "0.289", ParRawStatus::Ok, 28},
      {&packOv, "+.5", ParRawStatus::Ok, 50},
      {&shortCircuit, "500", ParRawStatus::Ok, 50},
      {&shortCircuit, "29", ParRawStatus::Ok, 2}, // 2.9: truncated
      {&delay, "1e3", ParRawStatus::Ok, 1000},
      {&delay, "65535", ParRawStatus::Ok, 65535},
      {&delay, "", ParRawStatus::NoNumber, 0},
      {&envOt, "abc", ParRawStatus::NoNumber, 50}, // (0 + offset) * scale
      {&delay, "-", ParRawStatus::NoNumber, 0},
      {&delay, ".", ParRawStatus::NoNumber, 0},
      {&delay, "70000", ParRawStatus::OutOfRange, 4464}, // low 16 bits
      {&delay, "-1", ParRawStatus::OutOfRange, 65535},
      {&envOt, "-60", ParRawStatus::OutOfRange, 65526},
      {&delay, "1e400", ParRawStatus::OutOfRange, 0},
  };
  // Text with no number is read as value 0, so "abc" for ENV_OT_Start still yields raw 50.
  // Out-of-range results keep their low 16 bits: 70000 - 65536 = 4464, -1 becomes 65535, and
  // ENV_OT_Start's -60 gives -10 and so 65526. 1e400, beyond a double, yields 0.
  for (const Case &c : cases) {
    SCOPED_TRACE((QByteArray(c.row->nameEn) + " \"" + c.text + "\"").constData());
    const ParRawValue got = ParTextToRaw(QString::fromLatin1(c.text), *c.row);
    EXPECT_EQ(int(got.status), int(c.status));
    EXPECT_EQ(got.raw, c.raw);
  }
}

// For each distinct scale and offset pair, the first parameter row with it stands for all rows
// with that pair. Its 65536 raw values are shown as text and converted back, and each must return
// Ok with the same number.
TEST(ParTables, EveryRawNumberSurvivesShowAndWriteBack) {
  // A value read from a pack and written back unchanged must reach the pack unchanged, for every
  // scale and offset the tables use.
  QSet<QString> seen;
  for (ParTable table : {ParTable::Protect, ParTable::Alarm}) {
    for (int i = 0; i < ParRowCount(table); ++i) {
      const ParDescriptor &row = *ParRow(table, i);
      // The key looks like "1000/0" or "1/50"; %g prints 0.1 as "0.1".
      const QString combo = QString::asprintf("%g/%d", row.scale, row.offset);
      if (row.kind != ParRowKind::Parameter || seen.contains(combo))
        continue;
      seen.insert(combo);
      int mismatches = 0;
      for (quint32 raw = 0; raw <= 0xFFFF; ++raw) {
        const ParRawValue back = ParTextToRaw(ParRawToText(raw, row), row);
        if (back.status != ParRawStatus::Ok || back.raw != raw) {
          // Only the first three mismatches of a pair are reported in full, which keeps a broken
          // conversion from printing thousands of lines; the total is checked below.
          if (++mismatches <= 3)
            ADD_FAILURE() << row.nameEn << " raw " << raw << " came back as " << back.raw;
        }
      }
      EXPECT_EQ(mismatches, 0) << row.nameEn;
    }
  }
  EXPECT_EQ(seen.size(), 5); // 1000/0, 100/0, 1/0, 1/50, 0.1/0
}

} // namespace
