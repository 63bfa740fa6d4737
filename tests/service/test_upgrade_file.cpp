// Upgrade files: the hex helpers, the ".binc" bytes, Intel HEX input (files made by srec_cat,
// images compared with objcopy's), loading checks, the packetiser, loading into packets and the
// elapsed-time text.
#include "UpgradeFile.h"
#include "UpgradeHexFile.h"
#include "UpgradeHexText.h"
#include "UpgradePackets.h"

#include "AnsiCodec.h"
#include "HostileFiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// Builds bytes from int literals, each cast to char, so values above 0x7F can be written as plain
// numbers.
QByteArray bytesOf(std::initializer_list<int> values) {
  QByteArray b;
  for (int v : values)
    b.append(static_cast<char>(v));
  return b;
}

// The same seed gives the same bytes on every run. Each step is a linear congruential update, and
// the byte kept is the top eight bits of the new state.
QByteArray pseudoRandom(int size, uint32_t seed) {
  QByteArray b(size, '\0');
  for (int i = 0; i < size; ++i) {
    seed = seed * 1103515245u + 12345u;
    b[i] = static_cast<char>(seed >> 24);
  }
  return b;
}

// Returns true only when the program starts, ends within 30 seconds and exits normally with code
// 0. A program that is not installed gives false, which the ASSERTs turn into a failure.
bool run(const QString &program, const QStringList &args) {
  QProcess p;
  p.start(program, args);
  return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// One Intel HEX record with its checksum, and its line end.
QByteArray record(int type, uint16_t address, const QByteArray &data) {
  // The byte count, the 16-bit address high byte first and the type precede the data. The checksum
  // is 0x100 minus the byte sum, so all bytes sum to 0 mod 256: record(1, 0, "") sums to 1 and
  // gives ":00000001FF". The count is one byte, so data must stay at 255 bytes or fewer.
  QByteArray bytes;
  bytes.append(char(data.size()));
  bytes.append(char(address >> 8));
  bytes.append(char(address & 0xFF));
  bytes.append(char(type));
  bytes.append(data);
  uint8_t sum = 0;
  for (char c : bytes)
    sum = uint8_t(sum + uint8_t(c));
  bytes.append(char(uint8_t(0x100 - sum)));
  return ':' + bytes.toHex().toUpper() + "\n";
}

// A file that cannot be opened reads as empty.
QByteArray readAll(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

// HexCharToVal gives 0 to 15 for a hex digit in either case and 255 for anything else, non-ASCII
// included.
TEST(UpgradeHexText, DigitsAndPairs) {
  EXPECT_EQ(HexCharToVal('0'), 0);
  EXPECT_EQ(HexCharToVal('9'), 9);
  EXPECT_EQ(HexCharToVal('a'), 10);
  EXPECT_EQ(HexCharToVal('F'), 15);
  for (QChar c : {QChar('g'), QChar('G'), QChar(' '), QChar(':'), QChar(0xE9), QChar(0x4E2D)})
    EXPECT_EQ(HexCharToVal(c), 255);

  // HexStrToBytes takes two digits per byte and returns the byte count. It returns 0 for an empty
  // or odd-length string or for a non-hex digit anywhere.
  uint8_t out[4] = {};
  EXPECT_EQ(HexStrToBytes("12aB", out), 2);
  EXPECT_EQ(out[0], 0x12);
  EXPECT_EQ(out[1], 0xAB);
  for (const char *bad : {"", "1", "123", "1G", "G1"})
    EXPECT_EQ(HexStrToBytes(bad, out), 0) << bad;
}

TEST(UpgradeFile, GoldenBytesOfTheDefaultHeaderAndAnEmptyImage) {
  // The header is 12 bytes: the project number padded with spaces to 8, the hardware version as
  // two bytes from its four hex digits, then two more bytes pinned here exactly.
  const UpgradeHeader header = UpgradeHeaderMake("WXKR", "FFFF");
  ASSERT_EQ(header.status, UpgradeHeaderStatus::Ok);
  EXPECT_EQ(header.bytes, QByteArray("WXKR    \xFF\xFF\xE4\x9E", 12));
  // The file is the header, the image, then a CRC-16/XMODEM over the image alone, so an empty
  // image gives two zero bytes.
  EXPECT_EQ(UpgradeFileBytes(header.bytes, QByteArray()), header.bytes + QByteArray(2, '\0'));
  // "123456789" has the CRC-16/XMODEM 0x31C3, stored high byte first.
  EXPECT_EQ(UpgradeFileBytes(header.bytes, "123456789").right(2), bytesOf({0x31, 0xC3}));
}

TEST(UpgradeFile, HeaderFieldsAreCheckedAndPadded) {
  // "A" is padded with seven spaces, and "12ab" is read in either case as 12 AB.
  EXPECT_EQ(UpgradeHeaderMake("A", "12ab").bytes.left(10), QByteArray("A       \x12\xAB", 10));
  EXPECT_EQ(UpgradeHeaderMake("ABCDEFGH", "ffff").bytes.left(10), QByteArray("ABCDEFGH\xFF\xFF", 10));
  // A project number needs 1 to 8 characters, and the hardware version must be exactly four hex
  // digits.
  EXPECT_EQ(UpgradeHeaderMake("", "FFFF").status, UpgradeHeaderStatus::ProjNumLength);
  EXPECT_EQ(UpgradeHeaderMake("ABCDEFGHI", "FFFF").status, UpgradeHeaderStatus::ProjNumLength);
  for (const char *hw : {"FFF", "FF", "GGGG", "", "FFFFF"})
    EXPECT_EQ(UpgradeHeaderMake("A", hw).status, UpgradeHeaderStatus::HwVerFormat) << hw;
}

TEST(UpgradeFile, VerifyNeedsSixteenBytesAndBothCrcs) {
  const QByteArray header = UpgradeHeaderMake("WXKR", "FFFF").bytes;
  // At least 16 bytes are needed (12 header, 2 image, 2 CRC), so a one-byte image at 15 bytes is
  // still too short.
  EXPECT_EQ(UpgradeFileVerify(UpgradeFileBytes(header, "")), UpgradeLoadStatus::TooShort);
  EXPECT_EQ(UpgradeFileVerify(UpgradeFileBytes(header, "x")), UpgradeLoadStatus::TooShort);
  QByteArray good = UpgradeFileBytes(header, "xy");
  ASSERT_EQ(good.size(), 16);
  EXPECT_EQ(UpgradeFileVerify(good), UpgradeLoadStatus::Ok);
  QByteArray badImage = good;
  // Byte 13 is the second image byte, so the image CRC no longer matches.
  badImage[13] = 'z';
  EXPECT_EQ(UpgradeFileVerify(badImage), UpgradeLoadStatus::CrcError);
  QByteArray badHeader = good;
  // The image CRC does not cover the header, so this error comes from a separate check over the
  // header bytes.
  badHeader[0] = 'V';
  EXPECT_EQ(UpgradeFileVerify(badHeader), UpgradeLoadStatus::CrcError);

  QByteArray loaded("stale");
  // A failed open also clears the output buffer.
  EXPECT_EQ(UpgradeFileLoad("/nonexistent/fw.binc", loaded), UpgradeLoadStatus::CannotOpen);
  EXPECT_TRUE(loaded.isEmpty());
  // Only the last extension is replaced, and a name without one gets .binc appended.
  EXPECT_EQ(UpgradeOutputPath("/a/b/fw.v2.bin"), "/a/b/fw.v2.binc");
  EXPECT_EQ(UpgradeOutputPath("/a/b/fw"), "/a/b/fw.binc");
}

// srec_cat writes the HEX files (with extended linear address and start address records);
// objcopy gives the reference image.
TEST(UpgradeHexFile, SrecCatFilesGiveObjcopysImage) {
  // Needs srec_cat and objcopy; without them run returns false and the ASSERTs stop the test.
  QTemporaryDir dir;
  const QString bin = dir.filePath("fw.bin");
  {
    QFile f(bin);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // 70000 bytes from 0x0800F000 end past 0x08010000, so srec_cat must emit extended linear
    // address records mid-file.
    f.write(pseudoRandom(70000, 7)); // crosses a 64 KiB boundary
  }
  // Records of 16 and 19 data bytes are used; 19 is the most HexImageRead accepts, as the 32-byte
  // run below shows.
  for (int block : {16, 19}) {
    SCOPED_TRACE(block);
    const QString hex = dir.filePath(QString::asprintf("fw%d.hex", block));
    ASSERT_TRUE(run("srec_cat", {bin, "-binary", "-offset", "0x0800F000", "-o", hex, "-intel",
                                 QString::asprintf("-Output_Block_Size=%d", block),
                                 "-execution-start-address", "0x08000000"}));
    const QByteArray content = readAll(hex);
    EXPECT_TRUE(content.contains("\n:02000004")) << "extended linear address records";
    EXPECT_TRUE(content.contains("\n:04000005")) << "a start linear address record";
    const QString back = dir.filePath("back.bin");
    ASSERT_TRUE(run("objcopy", {"-I", "ihex", "-O", "binary", hex, back}));
    // Whatever the address records, the image must match objcopy's binary byte for byte.
    const HexReadResult r = HexImageRead(content);
    EXPECT_EQ(r.status, HexReadStatus::Ok);
    EXPECT_EQ(r.image, readAll(back));
    // The same file with CR LF line ends.
    QByteArray crlf = content;
    crlf.replace("\n", "\r\n");
    EXPECT_EQ(HexImageRead(crlf).image, r.image);
    EXPECT_EQ(HexImageRead(crlf).status, HexReadStatus::Ok);
  }
  const QString hex32 = dir.filePath("fw32.hex");
  // This run has no offset or start address, just 32-byte records, which exceed the 19-byte limit.
  ASSERT_TRUE(run("srec_cat", {bin, "-binary", "-o", hex32, "-intel", "-Output_Block_Size=32"}));
  const HexReadResult r32 = HexImageRead(readAll(hex32));
  EXPECT_EQ(r32.status, HexReadStatus::LineTooLong);
  // srec_cat starts with an extended linear address record: the first data record is line 1.
  EXPECT_EQ(HexReadStatusText(r32, false),
            "File format error! Line 1: a record holds 32 data bytes; at most 19 are supported!");
  // The same fault is given in the Chinese text, which true selects.
  EXPECT_EQ(HexReadStatusText(r32, true),
            QString::fromUtf8("文件格式错误! 第[1]行: 记录含 32 个数据字节, 最多支持 19 个!"));
}

// Line numbers count from 0 and point at the faulty line. For a missing end record they point at
// the line after the last one.
TEST(UpgradeHexFile, FaultsStopTheReadingWithTheirLine) {
  struct Case {
    const char *name;
    QByteArray content;
    HexReadStatus status;
    int line;
    const char *text;
  };
  // The checksum works out as 04 + 01 + 02 + 03 + 04 = 0x0E, and 0x100 - 0x0E = 0xF2. The record
  // at address 4 continues data0 exactly.
  const QByteArray data0 = ":0400000001020304F2\n";
  const QByteArray data4 = ":0400040005060708DE\n";
  const QByteArray eof = ":00000001FF\n";
  // Intel HEX types 02 to 05 need 2, 4, 2 and 4 data bytes, and each length case gives one type a
  // wrong count. A record cut short is reported as a checksum fault. Data at 8 after data ending
  // at 4, or data going backwards, stops as not contiguous.
  const Case cases[] = {
      {"first line empty", "\n" + data0 + eof, HexReadStatus::LineFormat, 0, "Wrong data format in line 0 !"},
      {"no colon", data0 + "0400000001020304F2\n", HexReadStatus::LineFormat, 1,
       "Wrong data format in line 1 !"},
      {"odd digits", data0 + ":0400040005060708D\n", HexReadStatus::LineFormat, 1,
       "Wrong data format in line 1 !"},
      // A zero byte does not end the line: what follows it is read too.
      {"zero byte inside a line", data0 + QByteArray(":0400040005060708DE\0FF\n", 23) + eof,
       HexReadStatus::LineFormat, 1, "Wrong data format in line 1 !"},
      {"checksum on line 2", data0 + data4 + ":0400080009", HexReadStatus::LineChecksum, 2, nullptr},
      {"bad checksum on the third line", data0 + data4 + ":04000800090A0B0CFF\n" + eof,
       HexReadStatus::LineChecksum, 2, "Data verification error in line 2 !"},
      {"byte count", ":0300000001020304F3\n", HexReadStatus::LineLength, 0, "Wrong data length in line 0 !"},
      {"type 02 length", ":0100000200FD\n", HexReadStatus::ExtSegLength, 0,
       "Wrong length of extension address!"},
      {"type 03 length", ":020000030000FB\n", HexReadStatus::StartSegLength, 0,
       "Start segment address length error!"},
      {"type 04 length", ":0100000400FB\n", HexReadStatus::ExtLinLength, 0,
       "Extended linear address length error!"},
      {"type 05 length", ":020000050000F9\n", HexReadStatus::StartLinLength, 0,
       "Start linear address length error!"},
      {"type 06", ":00000006FA\n", HexReadStatus::IllegalType, 0, "Illegal data in file!"},
      {"no end record", data0 + data4, HexReadStatus::NoEndRecord, 2, nullptr},
      {"a gap", data0 + ":04000800090A0B0CCA\n" + eof, HexReadStatus::NotContiguous, 1,
       "Data in line 1 does not follow the previous data (a gap or records out of order)!"},
      {"out of order", data4 + data0 + eof, HexReadStatus::NotContiguous, 1, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const HexReadResult r = HexImageRead(c.content);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.line, c.line);
    // Cases without a text check only the status and the line.
    if (c.text) {
      EXPECT_EQ(HexReadStatusText(r, false), QString::fromUtf8(c.text));
    }
  }
  // The line number in the Chinese texts counts from 0 too.
  EXPECT_EQ(HexReadStatusText(HexImageRead(data0 + data4 + ":04000800090A0B0CFF\n"), true),
            QString::fromUtf8("第[2]行数据校验错误!"));
}

TEST(UpgradeHexFile, EndRecordBeforeDataIsSkippedAndLinesAfterTheEndAreNotRead) {
  // The end record before any data is passed over. The one after the data ends the read, so the
  // garbage and blank lines are never parsed.
  const HexReadResult r = HexImageRead(":00000001FF\n:0400000001020304F2\n:00000001FF\ngarbage\n\n");
  EXPECT_EQ(r.status, HexReadStatus::Ok);
  EXPECT_EQ(r.image, bytesOf({1, 2, 3, 4}));
}

// The count is size / packet rounded up, and the last packet holds the remainder or a full packet.
// For example, 1000 / 256 gives 3 full packets of 768 bytes and a last one of 232, while 1024 /
// 128 gives 8 with a full last packet of 128. Each Set also resets curPkt from 3 to 0.
TEST(UpgradePackets, PacketiserCases) {
  struct Case {
    uint32_t size;
    uint16_t packet;
    uint16_t count, last;
  } cases[] = {
      {1000, 256, 4, 232}, {1000, 128, 8, 104}, {1024, 128, 8, 128}, {1025, 128, 9, 1}, {16, 1489, 1, 16}};
  for (const Case &c : cases) {
    UpgradePlan plan;
    plan.fileSizeBytes = c.size;
    plan.curPkt = 3;
    EXPECT_EQ(UpgradePktSet(plan, c.packet), PktSetResult::Set);
    EXPECT_EQ(plan.pktSize, c.packet);
    EXPECT_EQ(plan.pktCnt, c.count) << c.size << "/" << c.packet;
    EXPECT_EQ(plan.lastPktSize, c.last) << c.size << "/" << c.packet;
    EXPECT_EQ(plan.curPkt, 0);
  }
  UpgradePlan plan;
  plan.fileSizeBytes = 1000;
  UpgradePktSet(plan, 256);
  const UpgradePlan before = plan;
  // A packet size of 0 leaves the whole plan as it was.
  EXPECT_EQ(UpgradePktSet(plan, 0), PktSetResult::Unchanged);
  EXPECT_EQ(plan.pktCnt, before.pktCnt);
  EXPECT_EQ(plan.pktSize, 256);

  // The packet number is 16 bits: a count past 65535 is refused, not wrapped.
  plan.fileSizeBytes = 65535u * 128u;
  // Exactly 65535 packets of 128 bytes fit; one more byte would need 65536.
  EXPECT_EQ(UpgradePktSet(plan, 128), PktSetResult::Set);
  EXPECT_EQ(plan.pktCnt, 65535);
  plan.fileSizeBytes += 1;
  // The refusal leaves the earlier count in place. With 129-byte packets the same size needs 65027
  // packets, which fits.
  EXPECT_EQ(UpgradePktSet(plan, 128), PktSetResult::TooManyPackets);
  EXPECT_EQ(plan.pktCnt, 65535);
  EXPECT_EQ(UpgradePktSet(plan, 129), PktSetResult::Set);

  plan.fileSizeBytes = 1000;
  UpgradePktSet(plan, 128);
  // The labels are pinned character for character in both languages.
  const UpgradePlanTexts en = UpgradePlanLabels(plan, false);
  EXPECT_EQ(en.fileSize, "File size: 1000 bytes");
  EXPECT_EQ(en.totalPkt, "Total packet number: 8");
  EXPECT_EQ(en.currentPkt, "Current package number:0");
  EXPECT_EQ(en.pktByteCnt, "Number of bytes per packet: 128");
  const UpgradePlanTexts zh = UpgradePlanLabels(plan, true);
  EXPECT_EQ(zh.fileSize, QString::fromUtf8("文件大小: 1000 字节"));
  EXPECT_EQ(zh.currentPkt, QString::fromUtf8("当前包号: 0"));
}

// A load divides the file at 128 bytes a packet; a file that would need more than 65535 packets
// is refused whole.
TEST(UpgradePackets, LoadPlansTheFileOrRefusesOneNeedingTooManyPackets) {
  // The lambda returns true when the file opens and any bytes are written.
  QTemporaryDir dir;
  const QByteArray header = UpgradeHeaderMake("WXKR", "FFFF").bytes;
  const auto write = [&](const QString &name, int imageSize) {
    QFile f(dir.filePath(name));
    return f.open(QIODevice::WriteOnly) && f.write(UpgradeFileBytes(header, pseudoRandom(imageSize, 3))) > 0;
  };
  ASSERT_TRUE(write("fits.binc", 1000));
  ASSERT_TRUE(write("huge.binc", 65535 * 128)); // with header and CRC past 65535 packets

  QByteArray file;
  UpgradePlan plan;
  EXPECT_EQ(UpgradePlanLoad(dir.filePath("fits.binc"), file, plan), UpgradeLoadStatus::Ok);
  // 12 header + 1000 image + 2 CRC = 1014 bytes, which is 7 packets of 128 (896 bytes) and a last
  // packet of 118.
  EXPECT_EQ(file.size(), 1014);
  EXPECT_EQ(plan.fileSizeBytes, 1014u);
  EXPECT_EQ(plan.pktSize, 128);
  EXPECT_EQ(plan.pktCnt, 8);
  EXPECT_EQ(plan.lastPktSize, 118);

  EXPECT_EQ(UpgradePlanLoad(dir.filePath("huge.binc"), file, plan), UpgradeLoadStatus::TooManyPackets);
  // On refusal the buffer is emptied and the plan's size is reset to 0.
  EXPECT_TRUE(file.isEmpty());
  EXPECT_EQ(plan.fileSizeBytes, 0u);
  EXPECT_EQ(UpgradePlanLoad(dir.filePath("absent.binc"), file, plan), UpgradeLoadStatus::CannotOpen);
}

TEST(UpgradePackets, ElapsedTimeText) {
  // Milliseconds are shown as seconds with three decimals: 12345 gives 12.345 and 7 gives 0.007.
  EXPECT_EQ(TimeConsumeText(12345, false), "Time consuming: 12.345 s");
  EXPECT_EQ(TimeConsumeText(0, false), "Time consuming: 0.000 s");
  EXPECT_EQ(TimeConsumeText(7, true), QString::fromUtf8("耗时: 0.007 秒"));
}

// Addresses that wrap put the image where the file's addresses do not: past the end of the 4 GiB
// space (then back to 0), or past the end of a 64 KiB segment under type 02 addressing. A record
// that wraps by itself says so, also as the file's first data.
TEST(UpgradeHexFile, AddressesThatWrapAreRefused) {
  // A type 04 record with FF FF puts data at 0xFFFFxxxx, so 16 bytes from 0xFFF0 end exactly on
  // the last address, while 18 run 2 bytes past it. A type 02 segment of 0x1000 gives base
  // 0x10000, and 18 bytes from offset 0xFFFE cross that segment's 64 KiB end. On success, line
  // holds the end record's line.
  const QByteArray d16(16, '\x11'), d18(18, '\x22');
  const QByteArray eof = record(1, 0, "");
  struct Case {
    const char *name;
    QByteArray content;
    HexReadStatus status;
    int line;
  };
  const Case cases[] = {
      {"ends at 4 GiB, then jumps back to 0",
       record(4, 0, "\xFF\xFF") + record(0, 0xFFF0, d16) + record(4, 0, QByteArray(2, '\0')) +
           record(0, 0, d16) + eof,
       HexReadStatus::NotContiguous, 3},
      {"runs past 4 GiB", record(4, 0, "\xFF\xFF") + record(0, 0xFFF0, d18) + eof,
       HexReadStatus::PastAddressEnd, 1},
      {"crosses its segment's end", record(2, 0, QByteArray("\x10\x00", 2)) + record(0, 0xFFFE, d18) + eof,
       HexReadStatus::PastSegmentEnd, 1},
      {"runs past 4 GiB after data that it follows",
       record(4, 0, "\xFF\xFF") + record(0, 0xFFE0, d16) + record(0, 0xFFF0, d18) + eof,
       HexReadStatus::PastAddressEnd, 2},
      // Linear addressing runs on into the next 64 KiB.
      {"crosses 64 KiB under type 04", record(4, 0, QByteArray(2, '\0')) + record(0, 0xFFFE, d18) + eof,
       HexReadStatus::Ok, 2},
      {"up to the last byte of 4 GiB", record(4, 0, "\xFF\xFF") + record(0, 0xFFF0, d16) + eof,
       HexReadStatus::Ok, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const HexReadResult r = HexImageRead(c.content);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.line, c.line);
  }
  EXPECT_EQ(HexReadStatusText(HexImageRead(cases[1].content), false),
            "Data in line 1 crosses the end of the 4 GiB address space!");
  EXPECT_EQ(HexReadStatusText(HexImageRead(cases[1].content), true),
            QString::fromUtf8("第[1]行数据超出 4 GiB 地址空间的末尾!"));
  EXPECT_EQ(HexReadStatusText(HexImageRead(cases[2].content), false),
            "Data in line 1 crosses the end of its 64 KiB segment!");
}

// A line too long for a record is refused from its length alone, whatever it holds; an image that
// would outgrow a ".binc" file is refused at the record that overflows it.
TEST(UpgradeHexFile, OverlongLinesAndOversizedImagesAreRefusedWithTheirLine) {
  const QByteArray eof = record(1, 0, "");
  const HexReadResult garbage = HexImageRead(record(0, 0, "ab") + QByteArray(20 << 20, '\0') + "\n" + eof);
  EXPECT_EQ(garbage.status, HexReadStatus::LineTooLong);
  EXPECT_EQ(garbage.line, 1);
  EXPECT_EQ(HexReadStatusText(garbage, false), "File format error! Line 1 is longer than 50 characters!");
  const HexReadResult r20 = HexImageRead(record(0, 0, QByteArray(20, 'x')));
  EXPECT_EQ(HexReadStatusText(r20, false),
            "File format error! Line 0: a record holds 20 data bytes; at most 19 are supported!");
  // 19 data bytes make a 49-character line: the colon, 8 digits of count, address and type, 38
  // digits of data and 2 of checksum.
  EXPECT_EQ(HexImageRead(record(0, 0, QByteArray(19, 'x')) + eof).status, HexReadStatus::Ok);

  QByteArray big;
  const QByteArray d16(16, '\x5A');
  // This is one 16-byte record more than kUpgradeMaxImageSize allows. The limit in the text below,
  // 8388466, is 65535 * 128 minus the 14 bytes of header and CRC.
  const int records = int(kUpgradeMaxImageSize / 16) + 1;
  // About 44 characters per record, plus the extended address records.
  big.reserve(records * 45 + 20000);
  for (int i = 0; i < records; ++i) {
    // Every 4096 records of 16 bytes fill 64 KiB, and the 16-bit address i * 16 wraps there. A
    // type 04 record carrying i / 4096, high byte first, keeps the image contiguous.
    if (i % 4096 == 0)
      big += record(4, 0, QByteArray(1, char(i >> 12 >> 8)) + char((i >> 12) & 0xFF));
    big += record(0, uint16_t(i * 16), d16);
  }
  big += eof;
  const HexReadResult r = HexImageRead(big);
  EXPECT_EQ(r.status, HexReadStatus::ImageTooLarge);
  EXPECT_EQ(HexReadStatusText(r, false), "The firmware is larger than 8388466 bytes: an upgrade file holds "
                                         "at most 65535 packets and is not made!");
}

TEST(UpgradeFile, AProjectNumberTheCodePageCannotHoldIsRefused) {
  // The English code page cannot encode 项, so that header is refused and left empty. GBK encodes 项
  // in two bytes, so "项AB" fills 4 of the 8 bytes and takes four spaces, while five 项 would need
  // 10.
  const AnsiCodec english(true), gbk(false);
  EXPECT_EQ(UpgradeHeaderMake(QString::fromUtf8("项AB"), english, "FFFF").status,
            UpgradeHeaderStatus::ProjNumCodePage);
  EXPECT_TRUE(UpgradeHeaderMake(QString::fromUtf8("项AB"), english, "FFFF").bytes.isEmpty());
  const UpgradeHeader zh = UpgradeHeaderMake(QString::fromUtf8("项AB"), gbk, "FFFF");
  EXPECT_EQ(zh.status, UpgradeHeaderStatus::Ok);
  EXPECT_EQ(zh.bytes.left(8), gbk.encode(QString::fromUtf8("项AB    ")));
  EXPECT_EQ(UpgradeHeaderMake(QString::fromUtf8("Äb"), english, "FFFF").status, UpgradeHeaderStatus::Ok);
  // Length first: nine characters are too long whatever they are.
  EXPECT_EQ(UpgradeHeaderMake(QString::fromUtf8("项项项项项"), gbk, "FFFF").status,
            UpgradeHeaderStatus::ProjNumLength);
  // An empty project number fails on length as well.
  EXPECT_EQ(UpgradeHeaderMake(QString(), english, "FFFF").status, UpgradeHeaderStatus::ProjNumLength);
}

// A ".binc" is read only from a regular file no larger than 65535 packets; it is written only
// over a regular file or where none is.
TEST(UpgradeFile, LoadAndWriteTakeOnlyRegularFilesWithinTheBound) {
  // The helpers make a FIFO, a link to /dev/zero, and sparse files of 2 GiB and of one byte over
  // kUpgradeMaxFileSize. Each load must return within 5 seconds, refuse the file and leave the
  // buffer empty. The FIFO and the link are not regular files, and the two sparse files are
  // refused by their size.
  QTemporaryDir dir;
  const QString fifo = dir.filePath("fifo.binc");
  ASSERT_TRUE(hostile::makeFifo(fifo));
  ASSERT_TRUE(hostile::makeLink("/dev/zero", dir.filePath("zero.binc")));
  ASSERT_TRUE(hostile::makeSparse(dir.filePath("huge.binc"), qint64(2) << 30));
  ASSERT_TRUE(hostile::makeSparse(dir.filePath("over.binc"), kUpgradeMaxFileSize + 1));
  struct Case {
    const char *name;
    UpgradeLoadStatus status;
  };
  for (const Case &c :
       {Case{"fifo.binc", UpgradeLoadStatus::FileRefused}, Case{"zero.binc", UpgradeLoadStatus::FileRefused},
        Case{"huge.binc", UpgradeLoadStatus::TooManyPackets},
        Case{"over.binc", UpgradeLoadStatus::TooManyPackets}}) {
    UpgradeLoadStatus status = UpgradeLoadStatus::Ok;
    SafeFileStatus fileStatus = SafeFileStatus::Ok;
    QByteArray loaded("stale");
    EXPECT_TRUE(hostile::finishesWithin(5000, {fifo}, [&] {
      status = UpgradeFileLoad(dir.filePath(c.name), loaded, &fileStatus);
    })) << c.name;
    EXPECT_EQ(status, c.status) << c.name;
    EXPECT_TRUE(loaded.isEmpty()) << c.name;
  }

  // Writing through a link that points at the FIFO reports TargetNotRegular, and the FIFO stays a
  // FIFO.
  const QByteArray bytes = UpgradeFileBytes(UpgradeHeaderMake("WXKR", "FFFF").bytes, "xy");
  ASSERT_TRUE(hostile::makeLink(fifo, dir.filePath("linked.binc")));
  SafeFileStatus written = SafeFileStatus::Ok;
  EXPECT_TRUE(hostile::finishesWithin(
      5000, {fifo}, [&] { written = UpgradeFileWrite(dir.filePath("linked.binc"), bytes); }));
  EXPECT_EQ(written, SafeFileStatus::TargetNotRegular);
  EXPECT_TRUE(hostile::isFifo(fifo));
  // An ordinary target is written and reads back identical.
  EXPECT_EQ(UpgradeFileWrite(dir.filePath("fw.binc"), bytes), SafeFileStatus::Ok);
  QByteArray back;
  EXPECT_EQ(UpgradeFileLoad(dir.filePath("fw.binc"), back), UpgradeLoadStatus::Ok);
  EXPECT_EQ(back, bytes);
}
