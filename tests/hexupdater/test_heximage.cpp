// The HEX image as the sequence writes it: counts, blocks, entry, and the refused images.
#include "HexImage.h"
#include "support_keltro.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <cstring>
#include <gtest/gtest.h>
#include <unistd.h>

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

// Only a regular file is read, its size bounded first; nothing of this kind may hang or
// exhaust the reader, and a read that comes back short is no image.
TEST_F(HexImageTest, ReaderTakesOnlyBoundedRegularFiles) {
  BoundedFifo fifo(dir.filePath("fifo.hex"));
  ASSERT_TRUE(fifo.ok());
  ASSERT_EQ(::symlink(dir.filePath("fifo.hex").toLocal8Bit().constData(),
                      dir.filePath("link.hex").toLocal8Bit().constData()),
            0);
  ASSERT_TRUE(QDir(dir.path()).mkdir("folder.hex"));
  // 1.2 GB without a single line end, sparse: nothing of it is on disk.
  QFile sparse(dir.filePath("sparse.hex"));
  ASSERT_TRUE(sparse.open(QIODevice::WriteOnly) && sparse.resize(qint64(1200) * 1000 * 1000));
  sparse.close();
  // Within the size bound, but one line of 600 KiB.
  writeFile(dir.filePath("oneline.hex"), ":020000040000FA\n:" + QByteArray(600 * 1024, '1'));
  const struct {
    QString path;
    QString reason;
  } cases[] = {
      {dir.filePath("fifo.hex"), dir.filePath("fifo.hex") + " is not a regular file"},
      {dir.filePath("link.hex"), dir.filePath("link.hex") + " is not a regular file"},
      {"/dev/zero", "/dev/zero is not a regular file"},
      {dir.filePath("folder.hex"), dir.filePath("folder.hex") + " is not a regular file"},
      {dir.filePath("sparse.hex"), "file of 1200000000 bytes is larger"},
      {dir.filePath("oneline.hex"), "line 2 is longer than any record (more than 553 characters)"},
      // A regular file whose size says 0 but that reads more: no size-trusting short cut.
      {"/proc/self/stat", "reading /proc/self/stat failed or came back short"},
  };
  for (const auto &c : cases) {
    const HexImage image = HexImage::load(c.path);
    EXPECT_TRUE(image.check().startsWith(c.reason)) << c.path << ": " << image.check();
    EXPECT_TRUE(image.lines().isEmpty()) << c.path;
  }
  EXPECT_FALSE(fifo.intervened());
}

// Files that other Intel HEX readers read differently from the blocks are refused with the
// line and the reason, before anything is sent.
TEST_F(HexImageTest, RecordsOtherReadersTakeDifferently) {
  const QStringList base = make(300);
  // The end-of-file record moved to line 151: srec_cat and objcopy read 149 records.
  QStringList moved = base;
  moved.insert(150, ":00000001FF");
  const QString movedPath = dir.filePath("moved.hex");
  ASSERT_TRUE(writeLines(movedPath, moved));
  EXPECT_EQ(QProcess::execute("objcopy", {"-I", "ihex", "-O", "binary", movedPath, movedPath + ".o.bin"}), 0);
  EXPECT_EQ(QFileInfo(movedPath + ".o.bin").size(), 149 * 16);
  EXPECT_EQ(QProcess::execute("srec_cat", {movedPath, "-intel", "-o", movedPath + ".s.bin", "-binary"}), 0);
  EXPECT_EQ(QFileInfo(movedPath + ".s.bin").size(), 149 * 16);

  QStringList undefinedType = base;
  undefinedType.insert(1, ":020000060000F8");
  QStringList shortAtEntryPage = base;
  shortAtEntryPage.insert(shortAtEntryPage.size() - 1, hexRecord(0xFBC0, 0, QByteArray(8, '\x11')));
  QStringList shortAboveEntryPage = base;
  shortAboveEntryPage.insert(shortAboveEntryPage.size() - 1, hexRecord(0xFC00, 0, QByteArray(8, '\x11')));
  // What srec_cat writes by default: 32-byte records.
  writeFile(dir.filePath("p32.bin"), randomProgram(300 * 16));
  ASSERT_EQ(QProcess::execute("srec_cat",
                              {dir.filePath("p32.bin"), "-binary", "-o", dir.filePath("p32.hex"), "-intel"}),
            0);
  const QStringList wide = readLines(dir.filePath("p32.hex"));
  ASSERT_TRUE(wide.at(1).startsWith(":20000000"));

  const struct {
    const char *name;
    QStringList lines;
    const char *reason;
  } cases[] = {
      {"data after the end-of-file record", moved,
       "line 152: record after the end-of-file record on line 151"},
      {"undefined record type", undefinedType, "line 2: record type 06 is not defined in Intel HEX"},
      {"short record at the entry page", shortAtEntryPage, "line 302: 8-byte data record at 0xFBC0"},
      {"short record above the entry page", shortAboveEntryPage, "line 302: 8-byte data record at 0xFC00"},
      {"32-byte records", wide, "line 2: 32-byte data record at 0x0000"},
      {"empty file", {}, "not an Intel HEX file"},
      {"text file", {"Firmware notes", "version 1.2"}, "not an Intel HEX file"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(refusal(c.lines).left(int(strlen(c.reason))), c.reason) << c.name << ": " << refusal(c.lines);
  // Start-address records are defined and carry no data.
  QStringList withStart = make(300, 0x1400);
  withStart.insert(withStart.size() - 1, hexRecord(0, 5, QByteArray::fromHex("00000000")));
  EXPECT_EQ(refusal(withStart), "");
}
