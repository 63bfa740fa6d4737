// History entries to CSV lines: the decoder table, time stamps, escapes, quoting, the header.
#include "../platform/QtGTestPrint.h"
#include "HDCsvFile.h"
#include "HDEntryDecode.h"

#include <gtest/gtest.h>

namespace {

HDItemInfo item(uint8_t type, uint16_t count, double scale = 1, double offset = 0) {
  HDItemInfo i;
  i.name = "x";
  i.type = type;
  i.byteCount = count;
  i.scale = scale;
  i.offset = offset;
  return i;
}

QByteArray value(const HDItemInfo &i, std::vector<uint8_t> bytes, bool little = false,
                 const HDItemEscape *esc = nullptr) {
  // The bytes are taken by value so each call can pass a braced list; their count goes on as an
  // int.
  return HDItemValueText(i, esc, little, bytes.data(), static_cast<int>(bytes.size()));
}

// Worked cases: {0x12, 0x34} reads 0x1234 = 4660 big-endian and 0x3412 = 13330 little-endian;
// three UINT32 bytes {0, 1, 2} give 0x000102 = 258 or 0x020100 = 131328; 1234 × 0.5 prints as
// 617.000; 100 + (−40.9 truncated to −40) = 60.
TEST(HistoryDecode, ValueTable) {
  struct Case {
    const char *what;
    HDItemInfo item;
    std::vector<uint8_t> bytes;
    bool little;
    const char *text;
  } cases[] = {
      {"UINT16 count 2 big-endian", item(kHDTypeUint16, 2), {0x12, 0x34}, false, "4660"},
      {"UINT16 count 2 little-endian", item(kHDTypeUint16, 2), {0x12, 0x34}, true, "13330"},
      {"UINT16 count 1", item(kHDTypeUint16, 1), {0x12}, false, "18"},
      {"UINT16 count 1 little-endian", item(kHDTypeUint16, 1), {0x12}, true, "18"},
      {"UINT32 count 3 big-endian", item(kHDTypeUint32, 3), {0x00, 0x01, 0x02}, false, "258"},
      {"UINT32 count 3 little-endian", item(kHDTypeUint32, 3), {0x00, 0x01, 0x02}, true, "131328"},
      {"scale 1 offset -40", item(kHDTypeUint8, 1, 1, -40), {0x64}, false, "60"},
      {"offset truncated toward zero before the sum", item(kHDTypeUint8, 1, 1, -40.9), {0x64}, false, "60"},
      {"offset beyond any integer: summed in double precision",
       item(kHDTypeUint8, 1, 1, 1e19),
       {0x01},
       false,
       "10000000000000000000"},
      {"scale 0.1", item(kHDTypeUint16, 2, 0.1), {0x04, 0xD2}, false, "123.4"},
      {"scale 0.01", item(kHDTypeUint16, 2, 0.01), {0x04, 0xD2}, false, "12.34"},
      {"scale 0.5: three decimals", item(kHDTypeUint16, 2, 0.5), {0x04, 0xD2}, false, "617.000"},
      {"UINT32 0xFFFFFFFF prints unsigned",
       item(kHDTypeUint32, 4),
       {0xFF, 0xFF, 0xFF, 0xFF},
       false,
       "4294967295"},
      {"UINT32 0xFFFFFFFF scale 0.001",
       item(kHDTypeUint32, 4, 0.001),
       {0xFF, 0xFF, 0xFF, 0xFF},
       false,
       "4294967.295"},
      {"INT32 -1", item(kHDTypeInt32, 4), {0xFF, 0xFF, 0xFF, 0xFF}, false, "-1"},
      {"INT16 negative", item(kHDTypeInt16, 2, 0.1), {0xFF, 0x9C}, false, "-10.0"},
      {"INT16 one byte: no sign extension", item(kHDTypeInt16, 1), {0xFF}, false, "255"},
      {"INT8", item(kHDTypeInt8, 1), {0x80}, false, "-128"},
      {"UINT32 count 0: empty", item(kHDTypeUint32, 0), {}, false, ""},
      {"UINT32 count 5: empty", item(kHDTypeUint32, 5), {1, 2, 3, 4, 5}, false, ""},
      {"HEX", item(kHDTypeHex, 3), {0x01, 0xAB, 0x00}, false, "01AB00"},
      {"BIN written as hex", item(kHDTypeBin, 2), {0xBE, 0xEF}, false, "BEEF"},
      {"CHAR up to its first zero", item(kHDTypeChar, 6), {'a', 'b', 0, 'c', 'd', 'e'}, false, "ab"},
  };
  // SCOPED_TRACE puts the case's description on any failure inside the loop, so a failing row can
  // be found in the table.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(value(c.item, c.bytes, c.little), QByteArray(c.text));
  }
}

TEST(HistoryDecode, Escapes) {
  HDItemEscape byteEsc;
  byteEsc.kind = kByteEscape;
  // Escape texts are indexed by the raw byte: 2 gives "two" even with offset −40, which would
  // otherwise print −38.
  byteEsc.texts[2] = "two";
  EXPECT_EQ(value(item(kHDTypeUint8, 1, 1, -40), {2}, false, &byteEsc), QByteArray("two"));
  EXPECT_EQ(value(item(kHDTypeUint8, 1), {3}, false, &byteEsc), QByteArray("")); // no text: empty field
  EXPECT_EQ(value(item(kHDTypeInt8, 1), {2}, false, &byteEsc), QByteArray("2")); // INT8 never escapes

  // Bit escape texts sit at index 2 × bit + state: BIT_0_1 at 1, BIT_1_0 at 2, BIT_2_1 at 5.
  // 0x0005 has bits 0 and 2 set, so both texts match and are joined by '|'.
  HDItemEscape bits;
  bits.kind = kBitEscape;
  bits.texts[1] = "a"; // BIT_0_1
  bits.texts[5] = "b"; // BIT_2_1
  EXPECT_EQ(value(item(kHDTypeHex, 2), {0x00, 0x05}, false, &bits), QByteArray("a|b"));
  HDItemEscape clear;
  clear.kind = kBitEscape;
  clear.texts[2] = "one clear"; // BIT_1_0
  // Only the bit-1-clear text is set, and bit 1 of 0x0005 is clear, so that text alone is printed.
  EXPECT_EQ(value(item(kHDTypeHex, 2), {0x00, 0x05}, false, &clear), QByteArray("one clear"));
  bits.texts[17] = "eight"; // BIT_8_1: the lowest bit of the first of two bytes
  // Little-endian {0x01, 0x01} is 0x0101: bits 0 and 8 are set, giving index 1 ("a") and index 17
  // ("eight").
  EXPECT_EQ(value(item(kHDTypeHex, 2), {0x01, 0x01}, true, &bits), QByteArray("a|eight"));
}

TEST(HistoryDecode, EntryLinesAndHeader) {
  HDConfig cfg;
  // Byte counts 1, 2, 4 and 1 after the 4-byte time make a 12-byte entry.
  cfg.items = {item(kHDTypeUint16, 1), item(kHDTypeUint8, 2), item(kHDTypeChar, 4), item(kHDTypeUint8, 1)};
  cfg.items[0].name = "First";
  cfg.items[1].name = "Wide";
  cfg.items[2].name = "Te,xt";
  cfg.items[3].name = "Last";
  HDAppInfo app;
  app.name = "A";
  app.firstItem = 0;
  app.lastItem = 3;
  app.totalBytes = 8;
  HDAppInfo empty;
  empty.firstItem = 4;
  empty.lastItem = 3;
  cfg.apps = {app, empty};
  // One escape slot per item, all left default.
  cfg.escapes.resize(4);

  // Each field ends with a comma; a name holding a comma is quoted.
  EXPECT_EQ(HDCsvHeader(cfg, 0, false), QByteArray("Time,First,Wide,\"Te,xt\",Last,"));
  // The flag only changes the first column's title bytes; the item names stay as they are.
  EXPECT_EQ(HDCsvHeader(cfg, 0, true), QByteArray("\xCA\xB1\xBC\xE4,First,Wide,\"Te,xt\",Last,"));
  // The second app has firstItem 4 past lastItem 3, so it has no items and only the time column.
  EXPECT_EQ(HDCsvHeader(cfg, 1, false), QByteArray("Time,"));

  // Every item moves on by its configured byte count: the UINT8 of count 2 takes both bytes.
  const std::vector<uint8_t> e = {0, 0, 0, 0, 0x12, 0x07, 0xEE, 'a', ',', '"', 0, 0x09};
  // Time 0 gives the epoch. The CHAR bytes 'a' ',' '"' stop at the zero, and the field is quoted
  // with its quote doubled. With 9 bytes, only 5 are left after the time; the CHAR item needs
  // bytes 7 to 10, so it and the last item stay empty.
  EXPECT_EQ(HDDecodeEntry(cfg, 0, e.data(), int(e.size())),
            QByteArray("1970-01-01-00-00-00,18,7,\"a,\"\"\",9,"));
  // A short entry: fields it cannot hold stay empty, nothing is read past its end.
  EXPECT_EQ(HDDecodeEntry(cfg, 0, e.data(), 9), QByteArray("1970-01-01-00-00-00,18,7,,,"));
  // 2000-02-29 00:00:01 and an app without items.
  const std::vector<uint8_t> leap = {0x38, 0xBB, 0x0C, 0x01};
  // 0x38BB0C01 = 951782401 big-endian seconds: 946684800 for 2000-01-01, plus 59 days, plus 1
  // second.
  EXPECT_EQ(HDDecodeEntry(cfg, 1, leap.data(), 4), QByteArray("2000-02-29-00-00-01,"));
}

TEST(HistoryCsv, ViewerReadsRecordsFieldsAndSections) {
  // Three records, because the CR LF inside the quoted field belongs to the second record.
  const QList<QByteArray> records = HDCsvRecords("Time,A,B\r\n1,\"x,\"\"y\"\"\r\nz\",2,\r\n3,,4,tail");
  ASSERT_EQ(records.size(), 3);
  // Only fields followed by a comma count; a quoted field keeps its comma, quote and line break.
  EXPECT_EQ(HDCsvFields(records[0]), (QList<QByteArray>{"Time", "A"}));
  EXPECT_EQ(HDCsvFields(records[1]), (QList<QByteArray>{"1", "x,\"y\"\r\nz", "2"}));
  EXPECT_EQ(HDCsvFields(records[2]), (QList<QByteArray>{"3", "", "4"}));

  // Files edited by hand: a quote inside a field is a character; a quoted field left open ends
  // at the end of its line, which is named, and the line keeps its fields (the quote read as a
  // character); CR LF, LF and CR alone all end a line.
  struct Lenient {
    const char *what;
    QByteArray file;
    // The fields expected from each record, in order.
    QList<QList<QByteArray>> fields;
    // 1-based line numbers of records whose opening quote was never closed.
    QList<int> malformed;
  } lenient[] = {
      {"a lone quote inside a field",
       "T,A,\r\n1,ab\"cd,\r\n2,x,\r\n",
       {{"T", "A"}, {"1", "ab\"cd"}, {"2", "x"}},
       {}},
      {"a quoted field left open",
       "T,A,\n1,\"ab,cd,\n2,x,\n3,\"y\",\n",
       {{"T", "A"}, {"1", "\"ab", "cd"}, {"2", "x"}, {"3", "y"}},
       {2}},
      {"quotes after a closing quote", "\"a\"b\",c,\r", {{"ab\"", "c"}}, {}},
      {"quoted fields after one left open are plain text",
       "1,\"x,\"\"y\"\",\n",
       {{"1", "\"x", "\"\"y\"\""}},
       {1}},
      {"CR alone and mixed line ends", "T,\r1,\n2,\r\n3,", {{"T"}, {"1"}, {"2"}, {"3"}}, {}},
      {"a line break inside quotes counts for later line numbers",
       "\"a\r\nb\",\r\n\"open,\r\nz,\r\n",
       {{"a\r\nb"}, {"\"open"}, {"z"}},
       {3}},
  };
  for (const Lenient &c : lenient) {
    SCOPED_TRACE(c.what);
    QList<int> malformed;
    const QList<QByteArray> recs = HDCsvRecords(c.file, &malformed);
    QList<QList<QByteArray>> got;
    for (const QByteArray &r : recs)
      got.append(HDCsvFields(r));
    EXPECT_EQ(got, c.fields);
    EXPECT_EQ(malformed, c.malformed);
  }
  // Many lines opening a quote they never close stay linear and lose nothing after them.
  QByteArray many;
  // Each line opens a quote and never closes it; the count must still equal the number of lines.
  for (int i = 0; i < 200000; ++i)
    many += "\"" + QByteArray::number(i) + ",\n";
  EXPECT_EQ(HDCsvRecords(many).size(), 200000);

  // Sections hold 200 entries, counted from 1, and the last may be shorter: 437 entries give
  // 1–200, 201–400 and 401–437.
  struct Case {
    int entries;
    int sections;
    int lastFirst, lastLast;
  } cases[] = {{437, 3, 401, 437}, {400, 2, 201, 400}, {200, 1, 1, 200}, {1, 1, 1, 1}, {0, 0, 0, 0}};
  for (const Case &c : cases) {
    EXPECT_EQ(HDSectionCount(c.entries), c.sections) << c.entries;
    // Zero entries make no section, so there are no bounds to ask for.
    if (c.sections == 0)
      continue;
    int first = 0, last = 0;
    // HDSectionBounds takes a zero-based section index and writes 1-based first and last entry
    // numbers.
    HDSectionBounds(c.sections - 1, c.entries, first, last);
    EXPECT_EQ(first, c.lastFirst);
    EXPECT_EQ(last, c.lastLast);
  }
  // With addressing on, "Adr<address>_" comes before the app number; the time is written as
  // year-month-day-hour-minute-second.
  EXPECT_EQ(HDCsvFileName(true, 3, 1, QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5))),
            QStringLiteral("RTDS_Adr3_App1(2026-01-02-03-04-05).csv"));
  EXPECT_EQ(HDCsvFileName(false, 3, 12, QDateTime(QDate(2026, 11, 12), QTime(13, 14, 15))),
            QStringLiteral("RTDS_App12(2026-11-12-13-14-15).csv"));
}

} // namespace
