// Record file chains: names, folders, line bytes, roll-over and write failures.
#include "RecordFile.h"

#include "HostileFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextCodec>
#include <gtest/gtest.h>

using namespace live;

namespace {

QTextCodec *gbk() {
  return QTextCodec::codecForName("GBK");
}

const QDateTime kStart(QDate(2021, 6, 23), QTime(14, 50, 0));

QStringList headers() {
  return {QString::fromUtf8("地址"),
          QString::fromUtf8("通讯(Rx|Tx)"),
          QString::fromUtf8("PCB条码"),
          QString::fromUtf8("电池包条码"),
          QString::fromUtf8("时间"),
          "Cell_1(V)",
          "Alarm_status"};
}
QStringList data(int n) {
  return {"1",     QString::asprintf("%d/15", n),       "", "", "2021-06-23 14:50:00",
          "3.300", QString("a") + QChar(0x0D) + "b/c-d"};
}

QByteArray readAll(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(RecordFile, NamesFoldersAndFields) {
  EXPECT_EQ(recordFileName(1, kStart), "Adr_1_20210623145000.csv");
  EXPECT_EQ(recordFileName(15, QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5))), "Adr_15_20260102030405.csv");
  EXPECT_EQ(recordFolder("/p", 0), "/p/Pack_1");
  EXPECT_EQ(recordFolder("/p", 15), "/p/Pack_16");
  EXPECT_EQ(recordDataField("12/15", 2), "12|15");
  EXPECT_EQ(recordDataField("2021-06-23 14:50:00", 5), "2021|06|23 14|50|00");
  EXPECT_EQ(recordDataField("-1.50", 8), "-1.50"); // minus signs stay outside the date row
  EXPECT_EQ(recordDataField(QString("x") + QChar(0x0D) + "y", 9), "x|y");
  EXPECT_EQ(recordLine({QString::fromUtf8("地址"), "b", ""}, gbk()), QByteArray("\xB5\xD8\xD6\xB7,b,,\r"));
}

TEST(RecordFile, ChainRollsOverAfterChosenCountAndFollowsIndex) {
  QTemporaryDir dir;
  RecordChains chains;
  QDateTime now = kStart;
  // Index 2 carries address 7: folder by index, name by address.
  for (int i = 1; i <= 31; ++i) {
    ASSERT_EQ(chains.record(2, 7, dir.path(), now, 30, headers(), data(i), gbk()), RecordResult::Written);
    now = now.addSecs(1);
  }
  const QString first = dir.path() + "/Pack_3/Adr_7_20210623145000.csv";
  const QString second = dir.path() + "/Pack_3/Adr_7_20210623145030.csv";
  const QByteArray a = readAll(first);
  EXPECT_EQ(a.count('\r'), 31);
  EXPECT_EQ(a.count('\n'), 0);
  EXPECT_TRUE(a.startsWith(gbk()->fromUnicode(
      QString::fromUtf8("地址,通讯(Rx|Tx),PCB条码,电池包条码,时间,Cell_1(V),Alarm_status,\r"))));
  EXPECT_TRUE(a.endsWith("1,30|15,,,2021|06|23 14|50|00,3.300,a|b|c-d,\r"));
  const QByteArray b = readAll(second);
  EXPECT_EQ(b.count('\r'), 2); // its own header, then record 31
  EXPECT_TRUE(b.endsWith("31|15,,,2021|06|23 14|50|00,3.300,a|b|c-d,\r"));
  EXPECT_EQ(chains.slot(2).fileName, second);
  EXPECT_EQ(chains.slot(2).lineCnt, 1u);

  // Lowering the count below the chain's: the next record is counted, then a new file starts.
  ASSERT_EQ(chains.record(2, 7, dir.path(), now, 1, headers(), data(32), gbk()), RecordResult::Written);
  EXPECT_EQ(chains.slot(2).lineCnt, 0u);

  // A new sequence empties the slots; a file started in the same second is appended to.
  chains.resetAll();
  EXPECT_TRUE(chains.slot(2).fileName.isEmpty());
  ASSERT_EQ(chains.record(2, 7, dir.path(), kStart, 30, headers(), data(1), gbk()), RecordResult::Written);
  EXPECT_EQ(readAll(first).count('\r'), 33);
}

TEST(RecordFile, FailedWritesAreNotCountedAndReportedOncePerRun) {
  QTemporaryDir dir;
  RecordChains chains;
  bool fail = true;
  int calls = 0;
  chains.setAppend([&](const QString &path, const QByteArray &bytes) {
    ++calls;
    return fail ? SafeFileStatus::WriteFailed : appendToFile(path, bytes);
  });
  RecordFailure failure;
  EXPECT_EQ(chains.record(0, 1, dir.path(), kStart, 30, headers(), data(1), gbk(), &failure),
            RecordResult::FailedReport);
  EXPECT_EQ(failure.path, dir.path() + "/Pack_1/Adr_1_20210623145000.csv");
  EXPECT_EQ(recordFailedText(failure, false),
            "Failed to write record file! The file " + failure.path + " could not be written!");
  EXPECT_EQ(recordFailedText(failure, true),
            QString::fromUtf8("记录文件写入失败! 文件 ") + failure.path + QString::fromUtf8(" 写入失败!"));
  EXPECT_EQ(chains.record(0, 1, dir.path(), kStart.addSecs(1), 30, headers(), data(2), gbk()),
            RecordResult::Failed);
  EXPECT_EQ(chains.slot(0).lineCnt, 0u);
  // Another chain reports its own first failure.
  EXPECT_EQ(chains.record(1, 2, dir.path(), kStart, 30, headers(), data(1), gbk()),
            RecordResult::FailedReport);

  fail = false; // the next record tries again and starts the file with its header
  EXPECT_EQ(chains.record(0, 1, dir.path(), kStart.addSecs(2), 30, headers(), data(3), gbk()),
            RecordResult::Written);
  const QByteArray written = readAll(chains.slot(0).fileName);
  EXPECT_EQ(written.count('\r'), 2);
  EXPECT_TRUE(written.endsWith("1,3|15,,,2021|06|23 14|50|00,3.300,a|b|c-d,\r"));
  EXPECT_EQ(chains.slot(0).lineCnt, 1u);

  fail = true; // after a success the next failure is reported again; an append is retried as an append
  const QString name = chains.slot(0).fileName;
  EXPECT_EQ(chains.record(0, 1, dir.path(), kStart.addSecs(3), 30, headers(), data(4), gbk()),
            RecordResult::FailedReport);
  EXPECT_EQ(chains.slot(0).lineCnt, 1u);
  EXPECT_EQ(chains.slot(0).fileName, name);
  EXPECT_EQ(calls, 5);
}

TEST(RecordFile, RealFolderAndDiskFailures) {
  QTemporaryDir dir;
  // A file where the folder should be: the folder cannot be made.
  QFile blocker(dir.path() + "/Pack_1");
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  RecordChains chains;
  RecordFailure failure;
  EXPECT_EQ(chains.record(0, 1, dir.path(), kStart, 30, headers(), data(1), gbk(), &failure),
            RecordResult::FailedReport);
  EXPECT_EQ(chains.slot(0).lineCnt, 0u);
  EXPECT_EQ(recordFailedText(failure, false),
            "Failed to write record file! The folder " + dir.path() + "/Pack_1 cannot be made!");
  // A full disk: the bytes never reach the file.
  EXPECT_NE(appendToFile("/dev/full", QByteArray(64, 'x')), SafeFileStatus::Ok);
  EXPECT_EQ(appendToFile(dir.path() + "/ok.csv", "x\r"), SafeFileStatus::Ok);
}

// A record file that is (or links to) a FIFO or socket is not written: with a reader on the FIFO
// nothing reaches it, and the record counts as failed.
TEST(RecordFile, TargetsThatAreNoRegularFileAreNotWritten) {
  QTemporaryDir dir;
  ASSERT_TRUE(QDir(dir.path()).mkdir("Pack_1"));
  const QString fifo = dir.path() + "/fifo";
  ASSERT_TRUE(hostile::makeFifo(fifo));
  const QString name = dir.path() + "/Pack_1/" + recordFileName(1, kStart);
  ASSERT_TRUE(hostile::makeLink(fifo, name));
  const int reader = ::open(hostile::native(fifo).constData(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  RecordChains chains;
  RecordFailure failure;
  EXPECT_EQ(chains.record(0, 1, dir.path(), kStart, 30, headers(), data(1), gbk(), &failure),
            RecordResult::FailedReport);
  EXPECT_EQ(recordFailedText(failure, false),
            "Failed to write record file! " + name + " is not a regular file and is not written!");
  char byte;
  EXPECT_LE(::read(reader, &byte, 1), 0);
  ::close(reader);
  EXPECT_TRUE(hostile::isFifo(fifo));
  const QString sock = dir.path() + "/sock";
  ASSERT_TRUE(hostile::makeSocket(sock));
  EXPECT_EQ(appendToFile(sock, "x\r"), SafeFileStatus::TargetNotRegular);
}
