// The HEX image as the sequence writes it: counts, blocks, entry, and the refused images.
#include "HexImage.h"
#include "support_keltro.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {
class HexImageTest : public ::testing::Test {
protected:
  QTemporaryDir dir;
  // srec_cat image of `records` 16-byte records of program, filled with 0xFF up to fillEnd (0: no fill).
  QStringList make(int records, int fillEnd = 0, unsigned seed = 7) {
    const QString bin = dir.filePath("p.bin"), hex = dir.filePath("p.hex");
    writeFile(bin, randomProgram(records * 16, seed));
    QStringList extra;
    if (fillEnd)
      extra << "-fill"
            << "0xFF"
            << "0" << QString::number(fillEnd);
    EXPECT_TRUE(srecBinToHex(bin, hex, extra));
    return readLines(hex);
  }
  QString refusal(const QStringList &lines) { return HexImage::fromLines(lines).check(); }
};
} // namespace

TEST_F(HexImageTest, ThreeHundredRecordsWithFill) {
  const QStringList lines = make(300, 0x1400);
  ASSERT_TRUE(lines.first().startsWith(":02000004")); // srec_cat starts with an extended address
  const HexImage image = HexImage::fromLines(lines);
  EXPECT_EQ(image.check(), "");
  EXPECT_EQ(image.eraseLineCount(), 301);
  EXPECT_EQ(image.blockTotal(), 1); // 302 lines up to the first all-0xFF record
  EXPECT_EQ(image.entry(), lines.at(1).mid(9, 8));
  const QStringList blocks = image.blocks();
  ASSERT_EQ(blocks.size(), 2);
  EXPECT_EQ(blocks[0].size(), HexImage::kBlockDigits);
  EXPECT_EQ(blocks[1].size(), HexImage::kBlockDigits);
  EXPECT_TRUE(blocks[0].startsWith("01EF7EF0" + lines.at(1).mid(17, 24)));
  EXPECT_EQ(blocks[0].mid(32, 32), HexImage::dataText(lines.at(2)));
  EXPECT_EQ(blocks[1].left(32), HexImage::dataText(lines.at(237)));
}

TEST_F(HexImageTest, EntryFromTopRecordAndBlockBoundaries) {
  // Entry in the last four bytes at 0xFBF0, the rest of the image filled.
  QByteArray program = randomProgram(0xFC00);
  program.replace(0x0400, 0xFC00 - 0x0400, QByteArray(0xFC00 - 0x0400, '\xFF'));
  program.replace(0xFBFC, 4, QByteArray::fromHex("EF40F000"));
  writeFile(dir.filePath("top.bin"), program);
  ASSERT_TRUE(srecBinToHex(dir.filePath("top.bin"), dir.filePath("top.hex")));
  const HexImage top = HexImage::fromLines(readLines(dir.filePath("top.hex")));
  EXPECT_EQ(top.check(), "");
  EXPECT_EQ(top.entry(), "EF40F000");
  EXPECT_EQ(top.blocks().size(), 1);

  // 472 records end exactly at a block boundary: no block of fill alone; 473 need a third.
  EXPECT_EQ(HexImage::fromLines(make(472)).blocks().size(), 2);
  EXPECT_EQ(HexImage::fromLines(make(473)).blocks().size(), 3);
  EXPECT_EQ(HexImage::fromLines(make(473)).blockTotal(), 0); // no all-0xFF record
  // 17 blocks fit below the entry page; a record more does not.
  EXPECT_EQ(refusal(make(17 * 236)), "");
  EXPECT_TRUE(refusal(make(17 * 236 + 1)).contains("reaches the entry page")) << refusal(make(17 * 236 + 1));
}

TEST_F(HexImageTest, LowerCaseDigitsAndForeignRecordsAreAccepted) {
  QStringList lines = make(300, 0x1400);
  for (QString &l : lines)
    l = l.toLower();
  EXPECT_EQ(refusal(lines), "");
  // Configuration words under another extended address, not 16 bytes long, are not program data.
  QStringList withConfig = make(300);
  withConfig.insert(withConfig.size() - 1, hexRecord(0, 4, QByteArray::fromHex("0030")));
  withConfig.insert(withConfig.size() - 1,
                    hexRecord(0, 0, QByteArray::fromHex("00C81E1E0081FFFF0FC00FE00F40")));
  EXPECT_EQ(refusal(withConfig), "");
}

TEST_F(HexImageTest, RefusedImages) {
  const QStringList base = make(300);
  const QStringList filled = make(300, 0x1400);
  struct Case {
    const char *name;
    QStringList lines;
    const char *reason;
  };
  auto edit = [](QStringList l, int i, const QString &line) {
    l[i] = line;
    return l;
  };
  QStringList swapped = base;
  swapped.swapItemsAt(5, 6);
  QStringList gap = base;
  gap.removeAt(40);
  QStringList shortRecord = base;
  shortRecord[3] = hexRecord(0x20, 0, QByteArray::fromHex("0102030405060708"));
  shortRecord.insert(4, hexRecord(0x28, 0, QByteArray::fromHex("0102030405060708")));
  QStringList eeprom = base;
  eeprom.insert(eeprom.size() - 1, hexRecord(0, 4, QByteArray::fromHex("00F0")));
  eeprom.insert(eeprom.size() - 1, hexRecord(0, 0, QByteArray(16, '\x11')));
  QStringList afterEnd = filled;
  afterEnd.insert(afterEnd.size() - 1, hexRecord(0x1400, 0, QByteArray(16, '\x22')));
  QStringList cutShort = base; // ends at a line boundary before its end-of-file record
  cutShort.removeLast();
  QStringList manyLines = base; // rows count every line: 4,021 lines erase from row 0xFB
  for (int i = 0; i < 3720; ++i)
    manyLines.prepend(hexRecord(0, 4, QByteArray::fromHex("0000")));
  QStringList badChecksum = base;
  badChecksum[7].chop(2);
  badChecksum[7] += "00";

  const Case cases[] = {
      {"bad checksum", badChecksum, "line 8 is not a well-formed record"},
      {"non-hex digit", edit(base, 9, base[9].left(20) + "G" + base[9].mid(21)),
       "line 10 is not a well-formed record"},
      {"short line", edit(base, 11, base[11].left(41)), "line 12 is not a well-formed record"},
      {"out of order", swapped, "line 6: data at 0x0050 would be written at 0x0040"},
      {"gap", gap, "line 41: data at 0x0280 would be written at 0x0270"},
      {"short record", shortRecord, "line 4: 8-byte data record at 0x0020"},
      {"EEPROM data", eeprom, "16-byte data under extended address 0xF00000"},
      {"data after the end", afterEnd, "data at 0x1400 after the end of the program"},
      {"cut short", cutShort, "no end-of-file record"},
      {"no entry", QStringList{":00000001FF"}, "no entry"},
      {"erase rows reach the entry page", manyLines, "erase row 0xFB would reach the entry page"},
  };
  for (const Case &c : cases) {
    const QString reason = refusal(c.lines);
    EXPECT_TRUE(reason.contains(c.reason)) << c.name << ": " << reason.toStdString();
  }
  EXPECT_EQ(HexImage::load("").check(), "no HEX file chosen");
  // Far larger than any image: refused by its size, not read.
  QFile huge(dir.filePath("huge.hex"));
  ASSERT_TRUE(huge.open(QIODevice::WriteOnly) && huge.resize(64 << 20));
  huge.close();
  EXPECT_TRUE(HexImage::load(huge.fileName()).check().startsWith("file of 67108864 bytes is larger"));
  EXPECT_TRUE(HexImage::load(dir.filePath("missing.hex")).check().startsWith("cannot read "));
}

// A line that is no record is skipped by the blocks, so it cannot end the program for the
// erase either: the erase reaches every row the blocks write.
TEST_F(HexImageTest, LineThatIsNoRecordNeverEndsTheProgram) {
  const QByteArray program = randomProgram(0x280);
  QStringList lines{hexRecord(0, 0, program.left(16)), "#########" + QString(32, 'F') + "##"};
  for (int address = 0x10; address < 0x280; address += 16)
    lines << hexRecord(address, 0, program.mid(address, 16));
  lines << ":00000001FF";
  const HexImage image = HexImage::fromLines(lines);
  EXPECT_EQ(image.check(), "");
  EXPECT_EQ(image.eraseLineCount(), lines.size());
  EXPECT_GE(image.erasedEndAddress(), 0x280);
  const QStringList blocks = image.blocks();
  ASSERT_EQ(blocks.size(), 1);
  EXPECT_EQ(blocks[0].mid(8, 0x280 * 2 - 8), QString::fromLatin1(program.toHex().toUpper()).mid(8));
}

// Compilers end an image with the entry record at 0xFBF0 right after the program: it gives
// the entry, stays out of the blocks, and the last block is padded with 0xFF.
TEST_F(HexImageTest, EntryRecordAfterAnUnfilledProgram) {
  QStringList lines = make(300);
  lines.insert(lines.size() - 1,
               hexRecord(0xFBF0, 0, QByteArray(12, '\xFF') + QByteArray::fromHex("EF40F000")));
  const HexImage image = HexImage::fromLines(lines);
  EXPECT_EQ(image.check(), "");
  EXPECT_EQ(image.entry(), "EF40F000");
  const QStringList blocks = image.blocks();
  ASSERT_EQ(blocks.size(), 2);
  EXPECT_EQ(blocks[1].left(64 * 32),
            QString::fromLatin1(randomProgram(300 * 16).mid(236 * 16).toHex().toUpper()));
  EXPECT_EQ(blocks[1].mid(64 * 32), QString(HexImage::kBlockDigits - 64 * 32, 'F'));
}
