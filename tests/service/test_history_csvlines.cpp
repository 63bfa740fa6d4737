// The line store of a history read: long reads go through a spool file beside the CSV file; what
// is saved is exactly what was received, and a file that cannot be written is reported as such
// with nothing lost.
#include "../platform/QtGTestPrint.h"
#include "FakeServiceHost.h"
#include "HDCsvFile.h"
#include "HDCsvLines.h"
#include "HDFrame.h"
#include "HDOneItemConfig.h"
#include "HDReader.h"
#include "ScriptedComm.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace {

using Bytes = std::vector<uint8_t>;

QStringList filesIn(const QString &folder) {
  return QDir(folder).entryList(QDir::Files);
}

QByteArray fileBytes(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// Every line followed by CR LF, as the CSV file holds them.
QByteArray joined(const QList<QByteArray> &lines) {
  QByteArray all;
  for (const QByteArray &l : lines)
    all += l + "\r\n";
  return all;
}

// The file holds exactly `expected`; on a difference, where it starts.
::testing::AssertionResult holds(const QString &path, const QByteArray &expected) {
  const QByteArray got = fileBytes(path);
  if (got == expected)
    return ::testing::AssertionSuccess();
  int at = 0;
  while (at < got.size() && at < expected.size() && got[at] == expected[at])
    ++at;
  return ::testing::AssertionFailure()
         << path.toStdString() << ": " << got.size() << " bytes, expected " << expected.size()
         << "; first difference at byte " << at << ": \"" << got.mid(at, 40).toStdString()
         << "\" instead of \"" << expected.mid(at, 40).toStdString() << '"';
}

// Lines of varied length, one holding a CR LF of its own (a text item may), enough to spill
// several times.
QList<QByteArray> sampleLines(int n) {
  QList<QByteArray> lines{"Time,Name,"};
  for (int i = 0; i < n; ++i)
    lines << QByteArray::number(i) + ',' + QByteArray(i % 97, 'a' + i % 26) + (i == 7 ? "\r\n" : "") + ',';
  return lines;
}

TEST(HistoryCsvLines, ALongReadStoppedHalfwaySavesExactlyTheEntriesReceived) {
  QTemporaryDir dir;
  ScriptedComm comm;
  FakeServiceHost host(&comm);
  HDLine line{host.link, {false, 1}, 1000, false};
  HDConfig cfg = hdOneItemConfig();
  constexpr int kBlocks = 8000, kStopAt = 6000;
  const Bytes select = {1, 0, 0, 0, 3, 0, 6, 0xFF};
  comm.replies.push_back(HDFrameBuild({false, 1}, kHDCmdRequest, select.data(), 8));
  QList<QByteArray> expected{"Time,V,"};
  for (int i = 0; i < kBlocks; ++i) {
    const uint16_t value = static_cast<uint16_t>(i * 7);
    const Bytes block = {uint8_t(i % 255 + 1), 0, 9, 0xFC, 0, 0, 0, 0, 0, 0, uint8_t(value >> 8),
                         uint8_t(value)};
    comm.replies.push_back(HDFrameBuild({false, 1}, kHDCmdDataBlock, block.data(), int(block.size())));
    if (i < kStopAt)
      expected << "1970-01-01-00-00-00," + QByteArray::number(value) + ',';
  }
  HDReadMachine m;
  m.timings.terminateWaitMs = 0;
  uint32_t now = 0;
  m.beginRead(cfg, 0, 1, kBlocks, false, now, dir.path());
  for (int i = 0; i < 3 * kBlocks && m.running() && m.recvEntryCnt < kStopAt; ++i)
    HDReadTick(m, line, now += 10);
  ASSERT_EQ(m.recvEntryCnt, kStopAt);
  // Most of the lines are in the spool file by now, not in memory.
  const QStringList spooled = filesIn(dir.path());
  ASSERT_EQ(spooled.size(), 1);
  EXPECT_TRUE(spooled[0].endsWith(QStringLiteral(".part")));
  EXPECT_GT(QFileInfo(dir.filePath(spooled[0])).size(), 2 * HDCsvLines::kSpillBytes);

  m.endRead();
  ASSERT_TRUE(HDCsvFileSave(host, m.lines, false, 1, 0));
  EXPECT_EQ(filesIn(dir.path()), QStringList{QStringLiteral("RTDS_App0(2026-03-04-10-20-30).csv")});
  EXPECT_TRUE(holds(dir.filePath(QStringLiteral("RTDS_App0(2026-03-04-10-20-30).csv")), joined(expected)));
  EXPECT_TRUE(m.lines.isEmpty());
  EXPECT_EQ(host.messages.back().kind, MsgKind::Orange);

  // A later read that ends with nothing saved leaves no spool file behind.
  m.beginRead(cfg, 0, 1, 2, false, now, dir.path());
  for (const QByteArray &l : sampleLines(3000))
    m.lines.append(l);
  EXPECT_EQ(filesIn(dir.path()).size(), 2);
  m.beginRead(cfg, 0, 1, 2, false, now, dir.path());
  EXPECT_EQ(filesIn(dir.path()).size(), 1);
}

TEST(HistoryCsvLines, SavedFileHoldsEveryLineAndReplacesOneOfTheSameName) {
  QTemporaryDir dir;
  const QList<QByteArray> lines = sampleLines(5000);
  HDCsvLines store;
  store.reset(dir.path());
  for (const QByteArray &l : lines)
    store.append(l);
  EXPECT_EQ(store.size(), lines.size());
  EXPECT_TRUE(store == lines);
  QFile old(dir.filePath(QStringLiteral("same.csv")));
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("older file, longer than nothing\r\n");
  old.close();
  QString error;
  ASSERT_TRUE(store.saveAs(QStringLiteral("same.csv"), error)) << error.toStdString();
  EXPECT_TRUE(holds(dir.filePath(QStringLiteral("same.csv")), joined(lines)));
  EXPECT_EQ(filesIn(dir.path()), QStringList{QStringLiteral("same.csv")});
  // Saved with the permissions any new file gets, not a private temporary file's.
  QFile probe(dir.filePath(QStringLiteral("probe")));
  ASSERT_TRUE(probe.open(QIODevice::WriteOnly));
  EXPECT_EQ(QFileInfo(dir.filePath(QStringLiteral("same.csv"))).permissions(), probe.permissions());

  // A short store never touches the disk before its save; an empty one saves an empty file.
  HDCsvLines small;
  small.reset(dir.path());
  small.append("Time,");
  EXPECT_EQ(filesIn(dir.path()).size(), 2);
  small.clear();
  ASSERT_TRUE(small.saveAs(QStringLiteral("empty.csv"), error));
  EXPECT_TRUE(holds(dir.filePath(QStringLiteral("empty.csv")), QByteArray()));
}

// Files of this process may grow to `bytes` only; writing beyond fails (EFBIG) instead of
// stopping the process.
class FileSizeLimit {
public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() { lift(); }
  void lift() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previous_);
  }

private:
  rlimit saved_{};
  void (*previous_)(int) = nullptr;
};

TEST(HistoryCsvLines, AFileThatCannotBeWrittenIsReportedAndLosesNothing) {
  QTemporaryDir dir;
  FakeServiceHost host;
  const QList<QByteArray> lines = sampleLines(8000);
  HDCsvLines store;
  store.reset(dir.path());
  {
    FileSizeLimit full(100 * 1024); // the disk fills in the middle of the read
    for (const QByteArray &l : lines)
      store.append(l);
    EXPECT_FALSE(HDCsvFileSave(host, store, false, 1, 2));
    full.lift();
  }
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].kind, MsgKind::Red);
  EXPECT_TRUE(
      host.messages[0].text.startsWith(QStringLiteral("The collected information could not be saved in ")));
  EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("*.csv")}, QDir::Files).isEmpty());
  EXPECT_EQ(store.size(), lines.size());
  // Space again: the same lines save whole.
  ASSERT_TRUE(HDCsvFileSave(host, store, false, 1, 2));
  EXPECT_EQ(host.messages.back().kind, MsgKind::Orange);
  EXPECT_TRUE(holds(dir.filePath(QStringLiteral("RTDS_App2(2026-03-04-10-20-30).csv")), joined(lines)));
  EXPECT_EQ(filesIn(dir.path()).size(), 1);
}

TEST(HistoryCsvLines, AFolderGoneDuringTheReadIsReportedNotShownAsSaved) {
  QTemporaryDir dir;
  const QString folder = dir.filePath(QStringLiteral("reads"));
  ASSERT_TRUE(QDir().mkpath(folder));
  FakeServiceHost host;
  HDCsvLines store;
  store.reset(folder);
  const QList<QByteArray> lines = sampleLines(4000);
  for (const QByteArray &l : lines)
    store.append(l);
  ASSERT_TRUE(QDir(folder).removeRecursively());
  EXPECT_FALSE(HDCsvFileSave(host, store, true, 3, 1));
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].kind, MsgKind::Red);
  EXPECT_TRUE(host.messages[0].text.contains(QStringLiteral("RTDS_Adr3_App1(")));
  EXPECT_EQ(store.size(), lines.size());
}

} // namespace
