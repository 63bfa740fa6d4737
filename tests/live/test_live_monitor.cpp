// The live monitor alone: its poll over a scripted line whose replies the simulated BMS's own
// codec builds, a virtual tick and wall clock. Running and stopping, what it keeps of each pack,
// what it tells its observers, the stale clearing and the record files written from its values.
#include "LiveMonitor.h"

#include "AnsiCodec.h"
#include "CommLink.h"
#include "PackModel.h"
#include "ScriptedComm.h"
#include "SimBms.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextCodec>
#include <gtest/gtest.h>

#include <string>

namespace {

using Bytes = std::vector<uint8_t>;
using live::LiveMonitor;
using live::PollTick;

Bytes ttReply(uint8_t adr, const Bytes &info) {
  const std::string s = SimBms::asciiFrame(adr, 0x4A, 0, info);
  return Bytes(s.begin(), s.end());
}

class LiveMonitorTest : public ::testing::Test {
protected:
  void SetUp() override {
    link.commApi = &comm;
    link.commApiOk = true;
    link.portConnected = true;
    live::LiveMonitorEnv env;
    env.tickMs = [this] { return clock; };
    env.now = [this] { return wallClock; };
    env.chinese = [this] { return chinese; };
    env.codec = &codec;
    env.folder = dir.path() + "/";
    monitor = std::make_unique<LiveMonitor>(link, env);
    monitor->recordsInit();
    monitor->poll().sequenceStart();
    QObject::connect(monitor.get(), &LiveMonitor::ticked, [this](const PollTick &) { ++tickedCnt; });
    QObject::connect(monitor.get(), &LiveMonitor::published, [this](const PollTick &t) {
      publishedIdx.push_back(t.index);
      // The observers find the pack's values in its column already.
      columnAtPublish = monitor->value(t.index, live::kRowCounters);
    });
    QObject::connect(monitor.get(), &LiveMonitor::staleCleared, [this] { ++staleCnt; });
    QObject::connect(monitor.get(), &LiveMonitor::report,
                     [this](const QString &text, MsgKind) { reports << text; });
  }

  void tick() {
    clock += 200;
    monitor->pollTick();
  }
  // Address `adr` answers analog, alarm and version: a round of four ticks.
  void answerRound(uint8_t adr, const SimPack &p) {
    comm.replies.push_back(ttReply(adr, PackModel::encodeAnalog(p)));
    comm.replies.push_back(ttReply(adr, PackModel::encodeAlarm(p)));
    comm.replies.push_back(SimBms::binaryFrame(adr, 0x33, PackModel::encodeVersion(p)));
    for (int i = 0; i < 4; ++i)
      tick();
  }
  // The first tick of a sequence counts its exchange, then the sequence starts afresh.
  void firstTick(uint8_t adr) {
    comm.replies.push_back(ttReply(adr, PackModel::encodeAnalog(pack)));
    tick();
  }

  QByteArray readFile(const QString &rel) const {
    QFile f(dir.path() + "/" + rel);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  QTemporaryDir dir;
  ScriptedComm comm;
  CommLink link;
  AnsiCodec codec{false}; // GBK
  SimPack pack;
  uint32_t clock = 0xFFFFF000u; // the tick wraps during the tests
  QDateTime wallClock{QDate(2026, 3, 4), QTime(10, 20, 30)};
  bool chinese = false;
  std::unique_ptr<LiveMonitor> monitor;
  int tickedCnt = 0, staleCnt = 0;
  std::vector<int> publishedIdx;
  QString columnAtPublish;
  QStringList reports;
};

TEST_F(LiveMonitorTest, StartStopHoldAndResume) {
  EXPECT_FALSE(monitor->active());
  EXPECT_EQ(monitor->pollTimer.interval(), live::kPollIntervalIdleMs);
  monitor->resume(); // a sequence change before the page was opened: the idle interval
  EXPECT_TRUE(monitor->pollTimer.isActive());
  EXPECT_EQ(monitor->pollTimer.interval(), live::kPollIntervalIdleMs);
  monitor->start();
  EXPECT_TRUE(monitor->active());
  EXPECT_EQ(monitor->pollTimer.interval(), live::kPollIntervalMs);
  monitor->hold();
  EXPECT_FALSE(monitor->pollTimer.isActive());
  EXPECT_TRUE(monitor->active());

  EXPECT_TRUE(monitor->stop()) << "it was running";
  EXPECT_FALSE(monitor->stop()) << "already stopped";
  EXPECT_FALSE(monitor->active());
  monitor->resume();
  tick(); // a stopped poll's tick sends nothing and leaves the timer off
  EXPECT_TRUE(comm.writes.empty());
  EXPECT_FALSE(monitor->pollTimer.isActive());
  EXPECT_EQ(tickedCnt, 0);

  monitor->start(); // opening the page again runs it
  EXPECT_FALSE(monitor->stopped());
  firstTick(1);
  EXPECT_EQ(comm.writes.size(), 1u);
  EXPECT_TRUE(monitor->pollTimer.isActive()) << "an exchange re-arms the timer";
  EXPECT_EQ(tickedCnt, 1);
  monitor->timersStop();
  EXPECT_FALSE(monitor->pollTimer.isActive());

  // A closed port: the status line says so and the poll halts.
  link.portConnected = false;
  monitor->resume();
  tick();
  EXPECT_FALSE(monitor->pollTimer.isActive());
  EXPECT_EQ(reports.back(), "Serial port not connected!");
}

// Each pack's column holds its last publish; the headings follow the language of the publish.
TEST_F(LiveMonitorTest, ColumnsAndHeadingsOfEveryPublishedPack) {
  ASSERT_EQ(monitor->poll().sequenceFromRange(1, 2), 2);
  firstTick(1);
  answerRound(1, pack);
  SimPack second = pack;
  second.cellMv = {3400, 3401};
  second.extraValues = {};
  chinese = true;
  answerRound(2, second);
  ASSERT_EQ(publishedIdx, (std::vector<int>{0, 1}));
  EXPECT_EQ(columnAtPublish, "3/3") << "the last publish, address 2's";
  EXPECT_EQ(tickedCnt, 9);

  EXPECT_EQ(monitor->value(0, live::kRowPackName), "PACK_1");
  EXPECT_EQ(monitor->value(0, live::kRowAddress), "1");
  EXPECT_EQ(monitor->value(0, live::kRowCounters), "4/4");
  EXPECT_EQ(monitor->value(0, 3), "");
  EXPECT_EQ(monitor->value(0, live::kRowTime), "2026-03-04 10:20:30");
  EXPECT_EQ(monitor->value(0, live::kRowFirstValue), "3.301");
  EXPECT_EQ(monitor->value(1, live::kRowAddress), "2");
  EXPECT_EQ(monitor->value(1, live::kRowFirstValue + 1), "3.401");
  EXPECT_EQ(monitor->value(16, 0), "") << "outside the columns";

  const QStringList h = monitor->headings();
  ASSERT_EQ(h.size(), monitor->poll().packRowCnt + live::kPackHeadingRows);
  EXPECT_EQ(h.mid(0, 6), (QStringList{QString::fromUtf8("序号"), QString::fromUtf8("地址"),
                                      QString::fromUtf8("通讯(Rx|Tx)"), QString::fromUtf8("PCB条码"),
                                      QString::fromUtf8("电池包条码"), QString::fromUtf8("时间")}));
  EXPECT_EQ(h.at(6), QString::fromUtf8("采样单体1(V)"));
  EXPECT_EQ(h.last(), QString::fromUtf8("保护状态")) << "a row without unit has its bare name";
  const QStringList en = live::packColumnHeadings(false, monitor->poll().pack, 1);
  EXPECT_EQ(
      en, (QStringList{"SN", "Addr", "Comm(Rx|Tx)", "PACK_BARCODE", "PCB_BARCODE", "DateTime", "Cell_1(V)"}));

  // A new sequence empties the columns but the first one's.
  monitor->valuesClear();
  EXPECT_EQ(monitor->value(1, live::kRowAddress), "");
  EXPECT_EQ(monitor->value(0, live::kRowAddress), "1");
}

// 10 s without a publish blank the values of the index polled next and the stale timer stops.
TEST_F(LiveMonitorTest, StaleClearingBlanksTheNextIndex) {
  ASSERT_EQ(monitor->poll().sequenceFromRange(1, 2), 2);
  firstTick(1);
  answerRound(1, pack);
  EXPECT_TRUE(monitor->staleTimer.isActive());
  answerRound(2, pack);
  answerRound(1, pack); // index 1 is polled next; its column holds its last values
  ASSERT_EQ(monitor->poll().testAdrIdx, 1);
  ASSERT_FALSE(monitor->value(1, live::kRowFirstValue).isEmpty());
  const uint32_t lastGood = monitor->poll().lastGoodTick;

  clock = monitor->poll().lastGoodTick + 9999;
  monitor->staleTick();
  EXPECT_EQ(staleCnt, 0);
  clock += 1;
  monitor->staleTick();
  EXPECT_EQ(staleCnt, 1);
  EXPECT_EQ(monitor->value(1, live::kRowFirstValue), "");
  EXPECT_EQ(monitor->value(1, live::kRowAddress), "2") << "the heading rows stay";
  EXPECT_EQ(monitor->value(0, live::kRowFirstValue), "3.301");
  EXPECT_FALSE(monitor->staleTimer.isActive());
  EXPECT_NE(lastGood, monitor->poll().lastGoodTick);
}

// The record is the pack's column under the headings of its publish, in the code page, CR ends;
// a lost record is reported once.
TEST_F(LiveMonitorTest, RecordsWrittenFromTheColumnsAndFailuresReported) {
  chinese = true;
  monitor->setRecording(true);
  monitor->setRecordsPerFileItem(0);
  EXPECT_EQ(monitor->recordsPerFile(), 30);
  monitor->setRecordsPerFileItem(10); // outside the list: unchanged
  EXPECT_EQ(monitor->recordsPerFile(), 30);
  firstTick(1);
  answerRound(1, pack);
  const QByteArray bytes = readFile("Pack_1/Adr_1_20260304102030.csv");
  QTextCodec *gbk = QTextCodec::codecForName("GBK");
  EXPECT_TRUE(bytes.startsWith(
      gbk->fromUnicode(QString::fromUtf8("地址,通讯(Rx|Tx),PCB条码,电池包条码,时间,采样单体1(V),"))));
  EXPECT_TRUE(bytes.contains("\r1,4|4,,,2026|03|04 10|20|30,3.301,"));
  EXPECT_TRUE(bytes.endsWith(",,\r"));
  EXPECT_EQ(bytes.count('\n'), 0);

  monitor->setRecording(false);
  answerRound(1, pack);
  EXPECT_EQ(readFile("Pack_1/Adr_1_20260304102030.csv"), bytes) << "no record while off";

  // A file where the next chain's folder goes: the record is lost and said once.
  monitor->setRecording(true);
  monitor->recordsInit(); // the chains start afresh
  {
    QFile blocker(dir.path() + "/Pack_1");
    ASSERT_TRUE(QDir(dir.path() + "/Pack_1").removeRecursively());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  }
  reports.clear();
  answerRound(1, pack);
  answerRound(1, pack);
  ASSERT_EQ(reports.size(), 1);
  EXPECT_TRUE(reports.first().startsWith(QString::fromUtf8("记录文件写入失败!")))
      << reports.first().toStdString();
}

} // namespace
