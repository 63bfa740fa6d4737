// Parameter value files: what a read takes, what a write leaves, the export name.
#include "../platform/QtGTestPrint.h"
#include "AnsiCodec.h"
#include "ParFile.h"
#include "ParRowNamed.h"
#include "ProfileIni.h"

#include "HostileFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Collects each row's default text in row order, so index i of the list is row i of the table; the
// fixture seeds both value lists with it and tests compare against a copy taken before a read.
QStringList defaults(ParTable table) {
  QStringList v;
  for (int i = 0; i < ParRowCount(table); ++i)
    v << ParDefaultText(*ParRow(table, i));
  return v;
}

// Each test gets its own temporary folder, removed with the fixture, and starts from the default
// values of both tables.
class ParFileTest : public ::testing::Test {
protected:
  QTemporaryDir dir;
  AnsiCodec gbk{false};
  QStringList pro = defaults(ParTable::Protect);
  QStringList alarm = defaults(ParTable::Alarm);

  QString path(const char *name) const { return dir.path() + QLatin1Char('/') + QLatin1String(name); }
  // Writes the bytes as a new file in the temporary folder and returns its path; a failed open is
  // recorded as a test failure, but the path is still returned.
  QString write(const char *name, const QByteArray &bytes) const {
    QFile f(path(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path(name);
  }
};

TEST_F(ParFileTest, ReadTakesOnlyGivenValuesThatFitTheirSlot) {
  // Sleep_Time and Others are taken; the empty CELL_OV_Start, the 50-byte CELL_OV_Delay and the
  // unknown key are skipped; a 49-byte value still fits; keys under AlarmParCfg or an unrelated
  // section never reach the protect list.
  const QString file = write("set.ini", "[ProtectParCfg]\r\n"
                                        "Sleep_Time=30\r\n"
                                        "CELL_OV_Start=\r\n"
                                        "Others=heading value\r\n"
                                        "Unknown_Key=1\r\n"
                                        "CELL_OV_Delay=" +
                                            QByteArray(50, '1') +
                                            "\r\n"
                                            "CELL_OV_Stop=" +
                                            QByteArray(49, '2') +
                                            "\r\n"
                                            "[AlarmParCfg]\r\n"
                                            "CELL_OV_Start=3.550\r\n"
                                            "[Other]\r\n"
                                            "Sleep_Time=99\r\n");
  // Copy taken before the read, so rows the file must not change can be checked against it.
  const QStringList before = pro;
  ASSERT_TRUE(ParFileRead(file, gbk, pro, alarm));
  for (int i = 0; i < pro.size(); ++i) {
    const QString name = ParNameEn(kProParaTab[i]);
    if (name == "Sleep_Time")
      EXPECT_EQ(pro[i], "30");
    else if (name == "Others")
      EXPECT_EQ(pro[i], "heading value");
    else if (name == "CELL_OV_Stop")
      EXPECT_EQ(pro[i], QString(49, QLatin1Char('2')));
    else
      EXPECT_EQ(pro[i], before[i]) << name.toStdString() << ": missing, empty or too long keeps the value";
  }
  // The same key in the alarm section is the alarm row's.
  EXPECT_EQ(alarm[rowIndex(ParTable::Alarm, "CELL_OV_Start")], "3.550");
  // The empty protect value left the default 3.800 in place, even though the alarm row of the same
  // name changed.
  EXPECT_EQ(pro[rowIndex(ParTable::Protect, "CELL_OV_Start")], "3.800");

  // A Chinese character takes two bytes of the slot.
  const QByteArray wide = QByteArray("LC_Style=") + QByteArray(24, 'a') + "\xB0\xA1\r\n"; // 26 bytes: fits
  // 48 single-byte letters plus the two-byte character make 50 bytes, one over the slot, so
  // UV_OFF_Time keeps its default.
  const QByteArray tooWide = QByteArray("UV_OFF_Time=") + QByteArray(48, 'a') + "\xB0\xA1\r\n";
  ASSERT_TRUE(ParFileRead(write("wide.ini", "[ProtectParCfg]\r\n" + wide + tooWide), gbk, pro, alarm));
  // The two trailing bytes decode through the gbk codec to the single character compared here.
  EXPECT_EQ(pro[rowIndex(ParTable::Protect, "LC_Style")],
            QString(24, QLatin1Char('a')) + QString::fromUtf8("啊"));
  EXPECT_EQ(pro[rowIndex(ParTable::Protect, "UV_OFF_Time")], "120");
}

TEST_F(ParFileTest, MissingFileChangesNothing) {
  const QStringList before = pro;
  EXPECT_FALSE(ParFileRead(path("absent.ini"), gbk, pro, alarm));
  // A folder path fails like an absent file, and neither call touches the list.
  EXPECT_FALSE(ParFileRead(dir.path(), gbk, pro, alarm)) << "a folder is no file";
  EXPECT_EQ(pro, before);
}

TEST_F(ParFileTest, WriteKeepsTheRestOfTheFileAndReadsBack) {
  // The file holds a comment line and another section ahead of the protect section, all of which
  // the write must keep where they are.
  const QString file =
      write("keep.ini", "; my set\r\n[Notes]\r\nBy=me\r\n[ProtectParCfg]\r\nSleep_Time=1\r\n");
  QStringList shownPro = defaults(ParTable::Protect), shownAlarm = defaults(ParTable::Alarm);
  shownPro[rowIndex(ParTable::Protect, "Sleep_Time")] = QStringLiteral("45");
  shownAlarm[rowIndex(ParTable::Alarm, "Vol_Diff_Stop")] = QStringLiteral("450");
  // The callback hands out the shown value for each row of either table; most are defaults and two
  // are changed.
  ASSERT_TRUE(ParFileWrite(file, gbk, [&](ParTable t, int row) {
    return t == ParTable::Protect ? shownPro[row] : shownAlarm[row];
  }));

  const ProfileIni ini(file, gbk);
  // Every row is written as one key, 56 protect and 42 alarm, even when its value is empty:
  // CELL_Vol_Protect reads back as an empty string, not the fallback x.
  EXPECT_EQ(ini.readSection(QStringLiteral("ProtectParCfg")).size(), 56);
  EXPECT_EQ(ini.readSection(QStringLiteral("AlarmParCfg")).size(), 42);
  EXPECT_EQ(ini.readString(QStringLiteral("ProtectParCfg"), QStringLiteral("CELL_Vol_Protect"), "x"), "");
  EXPECT_EQ(ini.readString(QStringLiteral("Notes"), QStringLiteral("By"), QString()), "me");
  QFile raw(file);
  ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
  // Sleep_Time is rewritten in its old position, right after the section heading, rather than
  // appended.
  EXPECT_TRUE(
      raw.readAll().startsWith("; my set\r\n[Notes]\r\nBy=me\r\n[ProtectParCfg]\r\nSleep_Time=45\r\n"));

  // Filled with a marker that shows which rows the read-back left alone: rows written empty keep
  // the marker, and all others take the written value.
  QStringList readPro, readAlarm;
  for (int i = 0; i < 56; ++i)
    readPro << QStringLiteral("?");
  for (int i = 0; i < 42; ++i)
    readAlarm << QStringLiteral("?");
  ASSERT_TRUE(ParFileRead(file, gbk, readPro, readAlarm));
  for (int i = 0; i < 56; ++i)
    EXPECT_EQ(readPro[i], shownPro[i].isEmpty() ? QStringLiteral("?") : shownPro[i]);
  for (int i = 0; i < 42; ++i)
    EXPECT_EQ(readAlarm[i], shownAlarm[i].isEmpty() ? QStringLiteral("?") : shownAlarm[i]);
}

TEST_F(ParFileTest, WriteFailuresAreReported) {
  const auto one = [](ParTable, int) { return QStringLiteral("1"); };
  // A path whose folders do not exist fails at once.
  EXPECT_FALSE(ParFileWrite(path("no/such/folder/set.ini"), gbk, one));
  // A value the file cannot hold (a line break) fails the write.
  EXPECT_FALSE(ParFileWrite(path("break.ini"), gbk, [](ParTable, int) { return QStringLiteral("1\n2"); }));
}

// A value with a control character could neither be shown nor written back: refused on import
// like a value too long for its slot; the row keeps its value.
TEST_F(ParFileTest, ReadRefusesValuesWithControlCharacters) {
  QByteArray text("[ProtectParCfg]\r\nSleep_Time=12#34\r\nCELL_OV_Start=3\x01"
                  ".8\r\n"
                  "CELL_OV_Delay=1\t2\r\nCELL_OV_Stop=3.300\r\n");
  // The NUL is put in afterwards because building a QByteArray from a C string stops at the first
  // NUL byte.
  text.replace('#', QByteArray(1, '\0'));
  const QString file = write("ctl.ini", text);
  const QStringList before = pro;
  // The NUL, the 0x01 byte and the tab each make their row keep its old value, while the plain
  // CELL_OV_Stop line is still taken.
  ASSERT_TRUE(ParFileRead(file, gbk, pro, alarm));
  EXPECT_EQ(pro[rowIndex(ParTable::Protect, "Sleep_Time")],
            before[rowIndex(ParTable::Protect, "Sleep_Time")]);
  EXPECT_EQ(pro[rowIndex(ParTable::Protect, "CELL_OV_Start")],
            before[rowIndex(ParTable::Protect, "CELL_OV_Start")]);
  EXPECT_EQ(pro[rowIndex(ParTable::Protect, "CELL_OV_Delay")],
            before[rowIndex(ParTable::Protect, "CELL_OV_Delay")]);
  EXPECT_EQ(pro[rowIndex(ParTable::Protect, "CELL_OV_Stop")], "3.300");
}

// An export that fails on any row leaves the file it would replace byte for byte as it was.
TEST_F(ParFileTest, AFailedExportLeavesTheOldFileWhole) {
  const QByteArray old = "; kept\r\n[ProtectParCfg]\r\nSleep_Time=30\r\n";
  const QString file = write("set.ini", old);
  SafeFileStatus status = SafeFileStatus::Ok;
  const int cut = rowIndex(ParTable::Protect, "Sleep_Time");
  EXPECT_FALSE(ParFileWrite(
      file, gbk,
      [&](ParTable t, int row) {
        // A five-character string with an embedded NUL in the middle; the explicit length keeps
        // the part after the NUL.
        return t == ParTable::Protect && row == cut ? QString::fromUtf8("12\0"
                                                                        "34",
                                                                        5)
                                                    : QStringLiteral("1");
      },
      &status));
  // The status names the kind of failure separately from the false return.
  EXPECT_EQ(status, SafeFileStatus::WriteFailed);
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), old);
  // Only the original file is left in the folder, so the failed export leaves nothing else beside
  // it.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList{"set.ini"});
}

// Import from a FIFO (or a link to one, or a link that loops) and export over one: refused at once,
// nothing written.
TEST_F(ParFileTest, FifosAndLinkLoopsAreNeitherImportedNorExportedTo) {
  const QString fifo = path("fifo.ini");
  // set.ini is a link to the FIFO, so both operations go through a link to something that is not a
  // regular file.
  ASSERT_TRUE(hostile::makeFifo(fifo));
  ASSERT_TRUE(hostile::makeLink(fifo, path("set.ini")));
  const QStringList before = pro;
  bool read = true, written = true;
  SafeFileStatus readStatus = SafeFileStatus::Ok, writeStatus = SafeFileStatus::Ok;
  // Both calls run inside finishesWithin with the FIFO passed in, so an open that waited on the
  // FIFO shows up as a failure here instead of holding the test.
  EXPECT_TRUE(hostile::finishesWithin(5000, {fifo}, [&] {
    read = ParFileRead(path("set.ini"), gbk, pro, alarm, &readStatus);
    written = ParFileWrite(
        path("set.ini"), gbk, [](ParTable, int) { return QStringLiteral("1"); }, &writeStatus);
  }));
  EXPECT_FALSE(read);
  EXPECT_EQ(readStatus, SafeFileStatus::NotRegular);
  EXPECT_EQ(pro, before);
  EXPECT_FALSE(written);
  // The export reports the target as not regular rather than replacing it, and the FIFO is still a
  // FIFO afterwards.
  EXPECT_EQ(writeStatus, SafeFileStatus::TargetNotRegular);
  EXPECT_TRUE(hostile::isFifo(fifo));
  SafeFileStatus absent = SafeFileStatus::Ok;
  EXPECT_FALSE(ParFileRead(path("absent.ini"), gbk, pro, alarm, &absent));
  // An absent file gets NotFound, the status the loop case below must not be confused with.
  EXPECT_EQ(absent, SafeFileStatus::NotFound);

  // A link that loops is named, not taken as absent; the export keeps the link.
  ASSERT_TRUE(hostile::makeLinkLoop(path("loop.ini")));
  EXPECT_FALSE(ParFileRead(path("loop.ini"), gbk, pro, alarm, &readStatus));
  EXPECT_EQ(readStatus, SafeFileStatus::LinkLoop);
  EXPECT_FALSE(ParFileWrite(
      path("loop.ini"), gbk, [](ParTable, int) { return QStringLiteral("1"); }, &writeStatus));
  EXPECT_EQ(writeStatus, SafeFileStatus::TargetNotRegular);
  // The refused export left loop.ini as a link with its old target.
  EXPECT_EQ(QFileInfo(path("loop.ini")).symLinkTarget(), path("loop.ini.loop"));
}

// The extension is checked without regard to case and only at the very end: .ini.bak gets another
// .ini, and the bare name ini has no dot, so it gets one too.
TEST(ParFileExportPath, AppendsIniOnlyWhenMissing) {
  EXPECT_EQ(ParExportPath("/tmp/set1"), "/tmp/set1.ini");
  EXPECT_EQ(ParExportPath("/tmp/set1.ini"), "/tmp/set1.ini");
  EXPECT_EQ(ParExportPath("/tmp/set1.INI"), "/tmp/set1.INI");
  EXPECT_EQ(ParExportPath("/tmp/set1.ini.bak"), "/tmp/set1.ini.bak.ini");
  EXPECT_EQ(ParExportPath("/tmp/ini"), "/tmp/ini.ini");
}

} // namespace
