// The history page end to end: the window with the real Comm library on a pseudo-terminal whose
// other end is the simulated BMS bus serving the simulated history store. Timer slots are called
// directly; the long waits are shortened.
#include "window_fixture.h"

#include "GridCellDelegate.h"
#include "HistoryPage.h"
#include "PtyPair.h"
#include "SimBms.h"
#include "SimHistoryDemo.h"
#include "SimHistoryStore.h"
#include "Tick.h"
#include "UnlockPassword.h"
#include "lockstep_comm.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QTimer>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

constexpr int kCom = 3;

// The test's own CSV reader: records of fields, each followed by a comma; RFC 4180 quotes.
QList<QStringList> readCsv(const QString &path) {
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
  const QString text = QString::fromLatin1(f.readAll());
  QList<QStringList> records;
  QStringList fields;
  QString field;
  bool quoted = false;
  for (int i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (quoted) {
      if (c == QLatin1Char('"') && i + 1 < text.size() && text[i + 1] == QLatin1Char('"'))
        field += c, ++i;
      else if (c == QLatin1Char('"'))
        quoted = false;
      else
        field += c;
    } else if (c == QLatin1Char('"')) {
      quoted = true;
    } else if (c == QLatin1Char(',')) {
      fields << field;
      field.clear();
    } else if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) {
      EXPECT_TRUE(field.isEmpty()) << "every field ends with a comma";
      records << fields;
      fields.clear();
      ++i;
    } else {
      field += c;
    }
  }
  EXPECT_TRUE(fields.isEmpty() && field.isEmpty()) << "the last line ends with CR LF";
  return records;
}

// What PackLog entry i must read as, worked out from its bytes apart from the product's decoder.
QStringList expectedPackLog(int i) {
  const std::vector<uint8_t> b = simhistory::packLogItems(i);
  const QDateTime t = QDateTime::fromSecsSinceEpoch(
      qint64(simhistory::kFirstEntrySeconds) + qint64(simhistory::kEntryPeriodSeconds) * i, Qt::UTC);
  const int volt = b[0] << 8 | b[1];
  const int current = int16_t(b[2] << 8 | b[3]);
  static const char *const states[] = {"Idle", "Charging", "Discharging"};
  QStringList alarms;
  const int bits = b[7] << 8 | b[8];
  if (bits & 0x001)
    alarms << QStringLiteral("Cell over voltage");
  if (bits & 0x004)
    alarms << QStringLiteral("Over temperature");
  if (bits & 0x100)
    alarms << QStringLiteral("Charge over current");
  return {t.toString(QStringLiteral("yyyy-MM-dd-hh-mm-ss")),
          QString::number(volt / 100.0, 'f', 2),
          QString::number(current / 10.0, 'f', 1),
          QString::number(b[4]),
          QString::number(b[5] - 40),
          QString::fromLatin1(states[b[6]]),
          alarms.join(QLatin1Char('|'))};
}

class HistoryWindowTest : public ::testing::Test {
protected:
  PtyPair pty;
  SimBms bus{pty};
  SimHistoryStore store{1};
  WindowEnv env;
  QTemporaryDir csvDir;
  QString dialogAnswer;
  std::unique_ptr<LockstepComm> lockstep; // outlives the window, which closes the port through it
  std::unique_ptr<TForm_Main> w;

  uint32_t tickMs = 1000; // the window's millisecond tick, moved on by the read's ticks

  void SetUp() override {
    SetTickClock([this] { return tickMs; });
    ASSERT_TRUE(pty.ok());
    PortMap::setPort(kCom, pty.slavePath());
    simhistory::fillDemoStore(store);
    store.attach(bus);
    ASSERT_TRUE(bus.start());
    QDir().mkpath(env.path(QStringLiteral("History")));
    env.writeFile(QStringLiteral("History/RtdsDemo.txt"),
                  QByteArray::fromStdString(simhistory::demoConfigText()));
    env.writeFile(QStringLiteral("History/EscapeSeq.ini"),
                  QByteArray::fromStdString(simhistory::demoEscapeText()));
  }
  void TearDown() override {
    w.reset();
    bus.stop();
    SetTickClock({});
  }

  void openWindow(bool chinese = false) {
    TFormMainEnv e = env.env();
    e.fileDialog = [this](FileDialogKind, const QString &, const QString &, const QString &) {
      return dialogAnswer;
    };
    w = std::make_unique<TForm_Main>(e);
    ASSERT_TRUE(w->Context->Link.commApiOk) << "libComm.so beside the test program";
    if (chinese)
      chooseChinese(*w);
    w->Page_Config->CBox_Port->setCurrentIndex(w->Page_Config->CBox_Port->findText(QStringLiteral("COM3")));
    w->Page_Config->CBox_ByteInt->setCurrentIndex(3); // 5 ms of quiet end a reply
    w->Page_Config->But_ConnectClick();
    ASSERT_TRUE(w->Context->Link.portConnected);
    lockstep = std::make_unique<LockstepComm>(*w->Context->CommDll, bus);
    w->Context->Link.commApi = lockstep.get();
    for (QTimer *t : w->findChildren<QTimer *>())
      t->stop();
    w->Page_History->History.waitMs = 300;
    w->Page_History->History.reader.timings.terminateWaitMs =
        50; // lets the terminate request stand alone on the line
    w->Page_History->History.csvFolder = csvDir.path();
    w->PageCtrl_Config->setCurrentWidget(w->TabSheet_HistroyData);
  }

  QStringList log() const { return w->Page_History->REdit_HD_Info->toPlainText().split(QLatin1Char('\n')); }

  void loadConfig() {
    dialogAnswer = env.path(QStringLiteral("History/RtdsDemo.txt"));
    w->Page_History->But_HD_OpenCfgFileClick();
    runStoreInfo();
  }
  void runStoreInfo() {
    for (int i = 0; i < 10 && w->Page_History->History.Timer_StoreInfo->isActive(); ++i)
      w->Page_History->Timer_StoreInfoTimer();
    ASSERT_FALSE(w->Page_History->History.Timer_StoreInfo->isActive());
  }
  void startRead(int app, int from, int to) {
    w->Page_History->CBox_HD_AppID->setCurrentIndex(app);
    w->Page_History->Edit_HD_EF->setText(QString::number(from));
    w->Page_History->Edit_HD_TO->setText(QString::number(to));
    w->Page_History->But_HD_RBEStartClick();
  }
  // One tick of the read, 10 ms after the last one on the window's tick, as its timer gives it.
  void readTick() {
    tickMs += 10;
    w->Page_History->Timer_HD_CollTimer();
  }
  // Ticks the read until it has received `entries` entries (or maxTicks ran out); returns the
  // count received.
  int readUntil(int entries, int maxTicks) {
    for (int i = 0; i < maxTicks && w->Page_History->History.reader.recvEntryCnt < entries; ++i)
      readTick();
    return w->Page_History->History.reader.recvEntryCnt;
  }
  void runRead(int maxTicks = 20000) {
    for (int i = 0; i < maxTicks && w->Page_History->History.Timer_HD_Coll->isActive(); ++i)
      readTick();
    ASSERT_FALSE(w->Page_History->History.Timer_HD_Coll->isActive());
  }
  QStringList csvFiles(const QString &folder) const {
    return QDir(folder).entryList({QStringLiteral("*.csv")}, QDir::Files);
  }
  // The one CSV file in the folder, checked against PackLog entries [first, first + n).
  void expectPackLogFile(const QString &folder, int first, int n) {
    const QStringList files = csvFiles(folder);
    ASSERT_EQ(files.size(), 1);
    const QList<QStringList> records = readCsv(folder + QLatin1Char('/') + files[0]);
    ASSERT_EQ(records.size(), n + 1);
    // "Time" or, in Chinese, GBK "时间" (read here as Latin-1).
    EXPECT_TRUE(records[0][0] == QStringLiteral("Time") ||
                records[0][0] == QLatin1String("\xCA\xB1\xBC\xE4"));
    EXPECT_EQ(records[0].mid(1),
              (QStringList{QStringLiteral("Voltage"), QStringLiteral("Current"), QStringLiteral("SOC"),
                           QStringLiteral("Temp"), QStringLiteral("State"), QStringLiteral("Alarm")}));
    for (int k = 0; k < n; ++k)
      ASSERT_EQ(records[k + 1], expectedPackLog(first - 1 + k)) << "line " << k + 1;
  }
};

TEST_F(HistoryWindowTest, ConfigurationAndStoreInformation) {
  env.englishOs = 1; // the English code page: the program's own messages show all the same
  openWindow();
  loadConfig();
  EXPECT_TRUE(w->Page_History->HDCfgLoadFlg);
  ASSERT_EQ(w->Page_History->CBox_HD_AppID->count(), 3);
  EXPECT_EQ(w->Page_History->CBox_HD_AppID->itemText(2), QStringLiteral("2-Cells"));
  EXPECT_EQ(w->Page_History->Edit_HD_CfgFile->text(), QDir::toNativeSeparators(dialogAnswer));
  EXPECT_EQ(w->Page_History->Edit_HD_NOVE->text(), QStringLiteral("437"));
  EXPECT_EQ(w->Page_History->Edit_HD_ADL->text(), QStringLiteral("13"));
  EXPECT_EQ(w->Page_History->Edit_HD_MNOE->text(), QStringLiteral("10000"));
  EXPECT_EQ(w->Page_History->Edit_HD_AppTQ->text(), QStringLiteral("3"));
  EXPECT_EQ(w->Page_History->Edit_HD_SLS->text(), QStringLiteral("Unlocked"));
  EXPECT_EQ(w->Page_History->Edit_HD_DTS->text(), QStringLiteral("Not transmitted"));
  EXPECT_EQ(w->Page_History->Edit_HD_CES->text(), QStringLiteral("Not erased"));
  EXPECT_EQ(log(), (QStringList{
                       QStringLiteral("Hint: App Number: 3  Data Number: 13"),
                       QStringLiteral("Number of APP0 bytes: 9"), QStringLiteral("Number of APP1 bytes: 10"),
                       QStringLiteral("Number of APP2 bytes: 12"),
                       QStringLiteral("The configuration file (EscapeSeq.ini) used for escape exists!"),
                       QStringLiteral("Successfully read [0-PackLog] storage information status!")}));

  // Another app: a new pass for it.
  w->Page_History->CBox_HD_AppID->setCurrentIndex(1);
  w->Page_History->CBox_HD_AppIDChange();
  runStoreInfo();
  EXPECT_EQ(w->Page_History->Edit_HD_NOVE->text(), QStringLiteral("20"));
  EXPECT_EQ(log().last(), QStringLiteral("Successfully read [1-Events] storage information status!"));

  // A file that fails leaves the configuration in use whole.
  env.writeFile(QStringLiteral("bad.txt"), ";RTDS_APP_X,0,0\n@A,TYPE_UINT8,1,1,0,0,\n@end\n");
  dialogAnswer = env.path(QStringLiteral("bad.txt"));
  w->Page_History->But_HD_OpenCfgFileClick();
  EXPECT_EQ(log().last(), QStringLiteral("Error: Configuration file error:read app number, data number!"));
  EXPECT_EQ(w->Page_History->CBox_HD_AppID->count(), 3);
  EXPECT_EQ(w->Page_History->HDDataCnt, 13);
  EXPECT_TRUE(w->Page_History->HDCfgLoadFlg);
}

// Every box of the store information shows its whole value, the widest ones included, in both
// languages.
TEST_F(HistoryWindowTest, StoreInformationBoxesShowTheirWholeValues) {
  SimHistoryStore::App a = store.app(0);
  a.maxEntries = 100000;
  store.setApp(0, a);
  for (const bool chinese : {false, true}) {
    SCOPED_TRACE(chinese ? "Chinese" : "English");
    openWindow(chinese);
    loadConfig();
    EXPECT_EQ(w->Page_History->Edit_HD_MNOE->text(), QStringLiteral("100000"));
    auto fits = [&](QLineEdit *e) {
      QString name = e->objectName().replace(QStringLiteral("Edit_"), QStringLiteral("Label_"));
      QLabel *label = e->parentWidget()->findChild<QLabel *>(name);
      if (!label)
        label =
            e->parentWidget()->findChild<QLabel *>(name.replace(QStringLiteral("_HD_"), QStringLiteral("_")));
      EXPECT_LE(e->fontMetrics().horizontalAdvance(e->text()) + 10, e->width())
          << e->objectName().toStdString() << ": " << e->text().toStdString();
      EXPECT_LE(e->x() + e->width(), e->parentWidget()->width()) << e->objectName().toStdString();
      ASSERT_NE(label, nullptr);
      EXPECT_LE(label->x() + label->fontMetrics().horizontalAdvance(label->text()), e->x())
          << label->text().toStdString();
    };
    for (QLineEdit *e :
         {w->Page_History->Edit_HD_NOVE, w->Page_History->Edit_HD_ADL, w->Page_History->Edit_HD_MNOE})
      fits(e);
    w->Page_History->Edit_HD_NOVE->setText(QStringLiteral("16777215")); // the largest 24-bit count
    w->Page_History->Edit_HD_ADL->setText(QStringLiteral("65535"));
    w->Page_History->Edit_HD_MNOE->setText(QStringLiteral("16777215"));
    for (QLineEdit *e :
         {w->Page_History->Edit_HD_NOVE, w->Page_History->Edit_HD_ADL, w->Page_History->Edit_HD_MNOE})
      fits(e);
    for (const uint8_t status : {0, 1, 2, 3, 255}) {
      w->Page_History->HDStoreInfoShow(HDStoreInfo{255, 255, status, status, status});
      for (QLineEdit *e :
           {w->Page_History->Edit_HD_AppTQ, w->Page_History->Edit_HD_CSApp, w->Page_History->Edit_HD_SLS,
            w->Page_History->Edit_HD_DTS, w->Page_History->Edit_HD_CES})
        fits(e);
    }
    w.reset();
  }
}

TEST_F(HistoryWindowTest, ReadsOneAppIntoACsvFile) {
  openWindow();
  loadConfig();
  startRead(0, 1, 30);
  EXPECT_EQ(w->Page_History->But_HD_RBEStart->text(), QStringLiteral("Stop"));
  EXPECT_FALSE(w->Page_History->CBox_HD_AppID->isEnabled());
  runRead();
  expectPackLogFile(csvDir.path(), 1, 30);
  EXPECT_EQ(w->Page_History->Edit_HD_NOECR->text(), QStringLiteral("30"));
  EXPECT_EQ(w->Page_History->PBar_HD_ERP->value(), 100);
  EXPECT_EQ(w->Page_History->But_HD_RBEStart->text(), QStringLiteral("Start"));
  EXPECT_TRUE(w->Page_History->CBox_HD_AppID->isEnabled());
  const QString file = QDir(csvDir.path()).absoluteFilePath(csvFiles(csvDir.path())[0]);
  EXPECT_TRUE(QFileInfo(file).fileName().startsWith(QStringLiteral("RTDS_App0(2026-03-04-10-20-30).csv")));
  EXPECT_EQ(log().mid(log().size() - 2),
            (QStringList{QStringLiteral("Read historical data complete!"),
                         QStringLiteral("The collected information has been saved in ") +
                             QDir::toNativeSeparators(file) + QStringLiteral(" file.")}));
  // After the store-information pass (7, 8, 9): terminate, select, start, then acknowledgements.
  const std::vector<uint8_t> sub = store.subCommands();
  ASSERT_GE(sub.size(), 6u);
  EXPECT_EQ(std::vector<uint8_t>(sub.begin(), sub.begin() + 7),
            (std::vector<uint8_t>{kHDReadEntryCounts, kHDReadCapacity, kHDReadStoreInfo, kHDTerminate,
                                  kHDSelectApp, kHDStartTransfer, kHDAcknowledge}));
}

// The count, the elapsed time and the bar are drawn at their own rate, not after every entry,
// and show the whole read once it ends.
TEST_F(HistoryWindowTest, ProgressIsDrawnAtItsRateAndWholeAtTheEnd) {
  openWindow();
  loadConfig();
  HistoryPage &p = *w->Page_History;
  p.History.progressPace.intervalMs = 3600 * 1000; // nothing falls due during the read
  startRead(0, 1, 30);
  EXPECT_EQ(p.Edit_HD_NOECR->text(), QStringLiteral("0"));
  EXPECT_EQ(p.Label_HD_ConsumeTime->text(), QStringLiteral("Time consuming: 0.000 s"));
  ASSERT_GE(readUntil(10, 2000), 10);
  EXPECT_EQ(p.Edit_HD_NOECR->text(), QStringLiteral("0"));
  EXPECT_EQ(p.PBar_HD_ERP->value(), 0);
  runRead();
  EXPECT_EQ(p.Edit_HD_NOECR->text(), QStringLiteral("30"));
  EXPECT_EQ(p.PBar_HD_ERP->value(), 100);
  EXPECT_EQ(p.Label_HD_ConsumeTime->text(),
            QStringLiteral("Time consuming: %1 s").arg(p.History.elapsedMs * 0.001, 0, 'f', 3));
  EXPECT_NE(p.Label_HD_ConsumeTime->text(), QStringLiteral("Time consuming: 0.000 s"));

  // Drawn whenever due: at every request with no wait between drawings, showing what the replies
  // before it brought (the last request's entry came after it went out).
  p.History.progressPace.intervalMs = 0;
  startRead(0, 1, 30);
  ASSERT_EQ(readUntil(10, 2000), 10);
  EXPECT_EQ(p.Edit_HD_NOECR->text(), QStringLiteral("9"));
  p.But_HD_RBEStartClick(); // stop
}

TEST_F(HistoryWindowTest, LostAcknowledgementRepeatedAndSpoiledBlocksLoseAndDoubleNothing) {
  openWindow();
  loadConfig();
  store.dropAckAfterBlock(5);
  store.repeatBlockAfter(10);
  store.spoilCrcOfBlock(20);
  store.spoilCrcOfBlock(0);
  startRead(0, 1, 60);
  runRead();
  expectPackLogFile(csvDir.path(), 1, 60);
  EXPECT_GE(store.blocksSent(), 63); // the repeat, the two spoiled ones sent again
  EXPECT_EQ(log().mid(log().size() - 2).first(), QStringLiteral("Read historical data complete!"));
}

// Whatever goes wrong on the line, the read goes back to the first entry whose place is not
// certain, and the file is whole and in order: a block cut in two by a pause (its tail glued in
// front of the next answer), lost after the store moved on, late (glued in front of the next
// answer), sent again for ever, a store silent for a while, or one that sends past the asked last.
TEST_F(HistoryWindowTest, WhateverTheLineDoesTheFileIsWholeAndInOrder) {
  openWindow();
  loadConfig();
  using Range = std::pair<uint32_t, uint32_t>;
  struct Case {
    const char *what;
    std::function<void()> fault;
    std::vector<Range> starts; // empty: not checked
  } cases[] = {
      {"two blocks split", [&] { store.splitBlock(5, 40); store.splitBlock(20, 40); }, {}},
      {"a block lost", [&] { store.loseBlock(7); }, {{1, 30}, {1, 1}, {8, 30}}},
      {"a block late", [&] { store.lateBlock(12); }, {{1, 30}, {1, 1}, {1, 1}, {13, 30}}},
      {"the same block for ever", [&] { store.repeatForeverAfter(27); }, {{1, 30}, {1, 1}, {29, 30}}},
      {"silent for six requests", [&] { store.stallAfterBlock(9, 6); }, {}},
      {"two past the last, one lost", [&] { store.sendPastLast(2); store.loseBlock(4); },
       {{1, 30}, {1, 1}, {5, 30}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    QTemporaryDir folder;
    w->Page_History->History.csvFolder = folder.path();
    store.clearFaults();
    c.fault();
    const size_t before = store.startRanges().size();
    startRead(0, 1, 30);
    runRead();
    expectPackLogFile(folder.path(), 1, 30);
    EXPECT_EQ(log().mid(log().size() - 2).first(), QStringLiteral("Read historical data complete!"));
    EXPECT_EQ(w->Page_History->Edit_HD_NOECR->text(), QStringLiteral("30"));
    EXPECT_EQ(w->Page_History->PBar_HD_ERP->value(), 100);
    const std::vector<Range> all = store.startRanges();
    if (!c.starts.empty()) {
      EXPECT_EQ(std::vector<Range>(all.begin() + long(before), all.end()), c.starts);
    }
  }
  store.clearFaults();
  store.sendPastLast(0);
}

// Entries are placed by how they arrived, never by their bytes: equal entries (a store that logs
// the same state twice) with the blocks of two of them lost once each give exactly the entries
// asked for. A store that numbers from 0 is read from 0, numbered as the range was sent.
TEST_F(HistoryWindowTest, EqualEntriesWithLostBlocksGiveExactlyTheAskedEntries) {
  store.numberEntriesFrom(0);
  SimHistoryStore::App app = store.app(0);
  for (int k : {2, 3, 4})
    app.entries[size_t(k)] = app.entries[1]; // entries 1 to 4 equal
  app.entries[6] = app.entries[5];           // and 5, 6
  store.setApp(0, app);
  openWindow();
  loadConfig();
  const uint32_t started = tickMs;
  store.loseBlock(1); // entry 1, in the first transfer
  store.loseBlock(6); // entry 7, in the transfer of entries 1 to 7
  startRead(0, 0, 7);
  runRead();
  const QStringList files = csvFiles(csvDir.path());
  ASSERT_EQ(files.size(), 1);
  const QList<QStringList> records = readCsv(csvDir.path() + QLatin1Char('/') + files[0]);
  ASSERT_EQ(records.size(), 9);
  for (int k = 0; k < 8; ++k)
    EXPECT_EQ(records[k + 1], expectedPackLog(k >= 1 && k <= 4 ? 1 : k == 6 ? 5 : k)) << "entry " << k;
  EXPECT_EQ(log().mid(log().size() - 2).first(), QStringLiteral("Read historical data complete!"));
  using Range = std::pair<uint32_t, uint32_t>;
  EXPECT_EQ(store.startRanges(), (std::vector<Range>{{0, 7}, {0, 0}, {1, 7}, {7, 7}}));
  // The elapsed time is the whole read's, from its terminate request (the second tick).
  EXPECT_EQ(w->Page_History->History.elapsedMs, tickMs - (started + 20));
  EXPECT_EQ(w->Page_History->Label_HD_ConsumeTime->text(),
            QStringLiteral("Time consuming: %1 s").arg((tickMs - (started + 20)) * 0.001, 0, 'f', 3));
}

// A store that holds fewer entries than asked: every one it holds is in the file, and the log says
// so with the two counts, naming no entry (a store may count from 0 or from 1). Asked from 0, a
// store counting from 1 is asked once whether it holds entry 0 before the read goes back.
TEST_F(HistoryWindowTest, AStoreThatHoldsFewerEntriesSaysSoAndEveryOneIsInTheFile) {
  store.clipRanges(true);
  openWindow();
  loadConfig();
  using Range = std::pair<uint32_t, uint32_t>;
  struct Case {
    const char *what;
    int from, to, lost;
    int held;
    std::vector<Range> starts;
  } cases[] = {
      {"past the store's last", 401, 500, -1, 37, {{401, 500}}},
      {"from 0 in a store counting from 1, a block lost", 0, 29, 5, 29, {{0, 29}, {0, 0}, {0, 29}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    QTemporaryDir folder;
    w->Page_History->History.csvFolder = folder.path();
    store.clearFaults();
    if (c.lost >= 0)
      store.loseBlock(c.lost);
    const size_t before = store.startRanges().size();
    startRead(0, c.from, c.to);
    runRead();
    expectPackLogFile(folder.path(), std::max(c.from, 1), c.held);
    const QStringList l = log();
    EXPECT_EQ(l[l.size() - 2], QStringLiteral("Read historical data: the store holds %1 of the %2 asked entries; "
                                              "all %1 are in the file")
                                   .arg(c.held)
                                   .arg(c.to - c.from + 1));
    EXPECT_EQ(w->Page_History->Edit_HD_NOECR->text(), QString::number(c.held));
    EXPECT_LT(w->Page_History->PBar_HD_ERP->value(), 100);
    const std::vector<Range> all = store.startRanges();
    EXPECT_EQ(std::vector<Range>(all.begin() + long(before), all.end()), c.starts);
  }
}

// Block ids only have to differ from the last one: a store may wrap 255 -> 0 or 255 -> 1. Either
// way a clean read is whole at once, and a block lost at the wrap is read again into its place.
TEST_F(HistoryWindowTest, BlockIdsWrappingThrough0OrSkippingItGiveTheSameWholeFile) {
  simhistory::fillDemoStore(store, 600);
  // Six reads of 600 entries: a request ends at a shorter quiet time and is answered at once.
  bus.setRequestGapMs(3);
  bus.setReplyDelayMs(0);
  openWindow();
  loadConfig();
  struct Case {
    const char *what;
    bool skipZero;
    int splitBlock; // -1: none
  } cases[] = {
      {"255 -> 0, clean", false, -1},
      {"255 -> 0, the block with id 0 split", false, 255},
      {"255 -> 1, clean", true, -1},
      {"255 -> 1, the block with id 1 split", true, 255},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    QTemporaryDir folder;
    w->Page_History->History.csvFolder = folder.path();
    store.clearFaults();
    store.skipBlockIdZero(c.skipZero);
    if (c.splitBlock >= 0)
      store.splitBlock(c.splitBlock, 40);
    const size_t before = store.subCommands().size();
    startRead(0, 1, 600);
    runRead(60000);
    expectPackLogFile(folder.path(), 1, 600);
    EXPECT_EQ(log().mid(log().size() - 2).first(), QStringLiteral("Read historical data complete!"));
    const std::vector<uint8_t> sub = store.subCommands();
    const auto starts = std::count(sub.begin() + long(before), sub.end(), kHDStartTransfer);
    if (c.splitBlock < 0)
      EXPECT_EQ(starts, 1) << "nothing is read again";
    else
      EXPECT_GE(starts, 2);
  }
}

// A store that cannot be read to the end: the read ends after the tries of new transfers without a
// new entry, the file holds the certain entries in order, and the log names the missing ones where
// their numbers are certain (the store was seen to hold the range's first entry) and counts them
// otherwise; in red, never "complete".
TEST_F(HistoryWindowTest, AReadThatCannotEndWholeKeepsTheCertainEntriesAndSaysWhatIsMissing) {
  struct Case {
    const char *what;
    bool chinese;
    std::function<void()> fault;
    QString failed, missing, complete;
  } cases[] = {
      {"silent for good after block 9", false, [&] { store.stallAfterBlock(9); },
       QStringLiteral("Read historical data failed: 5 transfers in a row brought no new entry, only 10 entries are "
                      "received!"),
       QStringLiteral("Read historical data: 10 of 30 entries; 20 entries missing, their places are not known!"),
       QStringLiteral("Read historical data complete!")},
      {"no new transfer taken after the first entry is asked for", true,
       [&] {
         store.loseBlock(10);
         store.refuseStartsAfter(int(store.startRanges().size()) + 2); // the read's own and the probe
       },
       QStringLiteral("读取历史数据失败: 连续 5 次传输没有带来新条目，只完成接收 10 个条目!"),
       QStringLiteral("读取历史数据: 30 个条目中收到 10 个; 缺少 11-30"), QStringLiteral("读取历史数据完成!")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    QTemporaryDir folder;
    store.clearFaults();
    c.fault();
    openWindow(c.chinese);
    w->Page_History->History.csvFolder = folder.path();
    loadConfig();
    startRead(0, 1, 30);
    runRead();
    const QStringList l = log();
    ASSERT_GE(l.size(), 3);
    EXPECT_EQ(l[l.size() - 3], c.failed);
    EXPECT_EQ(l[l.size() - 2], c.missing);
    EXPECT_FALSE(l.contains(c.complete));
    EXPECT_TRUE(l.last().startsWith(c.chinese
                                        ? QStringLiteral("采集信息已经存到 ")
                                        : QStringLiteral("The collected information has been saved in ")));
    EXPECT_TRUE(w->Page_History->REdit_HD_Info->toHtml().contains(QStringLiteral("#ff0000"))) << "in red";
    EXPECT_LT(w->Page_History->PBar_HD_ERP->value(), 100) << "a full bar is a whole read's";
    EXPECT_EQ(w->Page_History->Edit_HD_NOECR->text(), QStringLiteral("10"));
    EXPECT_EQ(w->Page_History->But_HD_RBEStart->text(), c.chinese ? QStringLiteral("开始") : QStringLiteral("Start"));
    expectPackLogFile(folder.path(), 1, 10);
    const QString out = qEnvironmentVariable("ORVANE_SCREENSHOT_DIR");
    if (!out.isEmpty()) {
      w->resize(1280, 860);
      w->Page_History->REdit_HD_Info->resize(900, w->Page_History->REdit_HD_Info->height());
      w->grab().save(out + QStringLiteral("/history_missing_") + (c.chinese ? "zh" : "en") + QStringLiteral(".png"));
    }
    w.reset();
  }
}

// Numbers that do not fit the 24 bits of a request are refused at Start, and nothing is sent.
TEST_F(HistoryWindowTest, ARangePast24BitsIsRefusedAtStart) {
  openWindow();
  loadConfig();
  const size_t before = store.subCommands().size();
  struct Case {
    const char *from, *to, *shown;
  } cases[] = {{"0", "16777245", "16777245"}, {"16777220", "10", "16777220"}, {"-1", "5", "-1"}};
  for (const Case &c : cases) {
    w->Page_History->CBox_HD_AppID->setCurrentIndex(0);
    w->Page_History->Edit_HD_EF->setText(QString::fromLatin1(c.from));
    w->Page_History->Edit_HD_TO->setText(QString::fromLatin1(c.to));
    w->Page_History->But_HD_RBEStartClick();
    EXPECT_FALSE(w->Page_History->History.reader.running());
    EXPECT_EQ(log().last(), QStringLiteral("Read historical data refused: entry %1 does not fit the 24 bits of a "
                                           "request (0 to 16777215)!")
                                .arg(QString::fromLatin1(c.shown)));
    EXPECT_EQ(w->Page_History->But_HD_RBEStart->text(), QStringLiteral("Start"));
  }
  EXPECT_EQ(store.subCommands().size(), before) << "nothing sent";
}

// A store that answers, but not with the entries, is not blamed on the line.
TEST_F(HistoryWindowTest, ARefusedRangeOrBlocksThatDoNotFitSayWhatHappened) {
  openWindow();
  loadConfig();
  struct Case {
    int from, to;
    QString message;
  } cases[] = {
      {10, 5,
       QStringLiteral("Read historical data failed: the store refused entries 10 to 5 (reply code 3)!")},
      {400, 500,
       QStringLiteral("Read historical data failed: the store refused entries 400 to 500 (reply code 3)!")},
  };
  for (const Case &c : cases) {
    startRead(0, c.from, c.to);
    runRead();
    EXPECT_EQ(log().last(), c.message);
    EXPECT_EQ(w->Page_History->But_HD_RBEStart->text(), QStringLiteral("Start"));
  }
  EXPECT_TRUE(csvFiles(csvDir.path()).isEmpty());

  // A configuration whose PackLog entry is 2 bytes, where the store's are 9.
  env.writeFile(QStringLiteral("History/Short.txt"),
                ";RTDS_APP_PackLog,0,0,\n@Voltage,TYPE_UINT16,2,0.01,0,0,\n@end\n");
  dialogAnswer = env.path(QStringLiteral("History/Short.txt"));
  w->Page_History->But_HD_OpenCfgFileClick();
  runStoreInfo();
  startRead(0, 1, 5);
  runRead();
  EXPECT_EQ(log().last(), QStringLiteral("Read historical data failed: the data blocks do not fit the "
                                         "configuration: 12 data bytes expected, 19 received!"));
}

TEST_F(HistoryWindowTest, ManualStopAndAFileThatCannotBeWritten) {
  openWindow();
  loadConfig();
  w->Page_History->History.csvFolder = csvDir.path() + QStringLiteral("/absent/folder");
  startRead(0, 1, 30);
  const int received = readUntil(5, 200);
  ASSERT_GT(received, 0);
  // Between acknowledgements the read waits for nothing but the event loop's turn.
  EXPECT_TRUE(w->Page_History->History.Timer_HD_Coll->isActive());
  EXPECT_EQ(w->Page_History->History.Timer_HD_Coll->interval(), 0);
  w->Page_History->But_HD_RBEStartClick(); // Stop
  EXPECT_FALSE(w->Page_History->History.reader.running());
  EXPECT_EQ(w->Page_History->Edit_HD_NOECR->text(), QString::number(received)); // as the log says
  const QStringList l = log();
  EXPECT_EQ(l[l.size() - 3], QStringLiteral("Manual stop, only %1 entries are received!").arg(received));
  EXPECT_EQ(l[l.size() - 2], QStringLiteral("Read historical data: %1 of 30 entries; %2 entries missing, their "
                                            "places are not known!")
                                 .arg(received)
                                 .arg(30 - received));
  EXPECT_TRUE(l.last().startsWith(QStringLiteral("The collected information could not be saved in ")));
  EXPECT_EQ(w->Page_History->History.reader.lines.size(), received + 1); // kept
}

TEST_F(HistoryWindowTest, AddressOptionAndManualCommands) {
  openWindow();
  w->Page_History->ChBox_RtdsWithAdr->setChecked(true);
  w->Page_History->ChBox_RtdsWithAdrClick();
  EXPECT_TRUE(w->RtdsWithAdrFlg);
  EXPECT_FALSE(w->Page_History->CBox_TargetAdrH->isHidden());
  loadConfig();
  startRead(1, 1, 20);
  runRead();
  const QStringList files = csvFiles(csvDir.path());
  ASSERT_EQ(files.size(), 1);
  EXPECT_TRUE(files[0].startsWith(QStringLiteral("RTDS_Adr1_App1(")));
  const QList<QStringList> records = readCsv(csvDir.path() + QLatin1Char('/') + files[0]);
  ASSERT_EQ(records.size(), 21);
  EXPECT_EQ(records[1].mid(1), (QStringList{QStringLiteral("100"), QStringLiteral("BOOT")}));

  // Erase the app: any reply is success. Another address: no answer.
  w->Page_History->CBox_HD_MOOC->setCurrentIndex(0);
  w->Page_History->But_HD_OCExecuteClick();
  EXPECT_EQ(log().last(), QStringLiteral("Manual command execution successfully!"));
  EXPECT_TRUE(store.app(1).entries.empty());
  w->Page_History->CBox_TargetAdrH->setCurrentIndex(2);
  w->Page_History->CBox_TargetAdrHChange();
  w->Page_History->But_HD_OCExecuteClick();
  EXPECT_EQ(log().last(), QStringLiteral("Manual command execution failed!"));
}

TEST_F(HistoryWindowTest, ViewerShowsSavedFileSectionBySection) {
  openWindow();
  loadConfig();
  // The default place of CSV files is the process's current folder.
  ASSERT_TRUE(QDir::setCurrent(csvDir.path()));
  w->Page_History->History.csvFolder.clear();
  startRead(0, 1, 30);
  runRead();
  const QStringList files = csvFiles(csvDir.path());
  ASSERT_EQ(files.size(), 1);

  w->Page_History->RBut_FromFile->setChecked(true);
  w->Page_History->RBut_FromFileClick();
  EXPECT_FALSE(w->Page_History->SGrid_HistoricalData->isHidden());
  EXPECT_TRUE(w->Page_History->GBox_HD_EntryRead->isHidden());
  dialogAnswer = csvDir.path() + QLatin1Char('/') + files[0];
  w->Page_History->But_HD_OpenHDFileClick();
  EXPECT_EQ(w->Page_History->CBox_DispSeciton->itemText(0), QStringLiteral("1→30"));
  EXPECT_EQ(w->Page_History->SGrid_HistoricalData->columnCount(), 31);
  EXPECT_EQ(gridCellText(w->Page_History->SGrid_HistoricalData, 2, 30), expectedPackLog(29)[1]);

  // 437 entries in the same format, written here: three sections.
  QByteArray big = "Time,Voltage,Current,SOC,Temp,State,Alarm,\r\n";
  for (int i = 0; i < 437; ++i)
    big += expectedPackLog(i).join(QLatin1Char(',')).toLatin1() + ",\r\n";
  env.writeFile(QStringLiteral("big.csv"), big);
  dialogAnswer = env.path(QStringLiteral("big.csv"));
  w->Page_History->But_HD_OpenHDFileClick();
  QStringList sections;
  for (int i = 0; i < w->Page_History->CBox_DispSeciton->count(); ++i)
    sections << w->Page_History->CBox_DispSeciton->itemText(i);
  EXPECT_EQ(sections,
            (QStringList{QStringLiteral("1→200"), QStringLiteral("201→400"), QStringLiteral("401→437")}));
  QTableWidget *g = w->Page_History->SGrid_HistoricalData;
  EXPECT_EQ(g->columnCount(), 201);
  EXPECT_EQ(g->rowCount(), 8);
  EXPECT_EQ(gridCellText(g, 0, 0), QStringLiteral("Num"));
  EXPECT_EQ(gridCellText(g, 2, 0), QStringLiteral("Voltage"));
  EXPECT_EQ(gridCellText(g, 0, 1), QStringLiteral("1"));
  EXPECT_EQ(gridCellText(g, 2, 1), expectedPackLog(0)[1]);

  w->Page_History->CBox_DispSeciton->setCurrentIndex(2);
  w->Page_History->CBox_DispSecitonChange();
  EXPECT_EQ(g->columnCount(), 38);
  EXPECT_EQ(gridCellText(g, 0, 37), QStringLiteral("437"));
  EXPECT_EQ(gridCellText(g, 1, 37), expectedPackLog(436)[0]);
  // Joined alarm texts show one per line.
  for (int c = 1; c <= 37; ++c) {
    const QString expected = expectedPackLog(400 + c - 1)[6];
    EXPECT_EQ(gridCellText(g, 7, c), QString(expected).replace(QLatin1Char('|'), QChar(0x0D)));
  }
  // The reader's lines are not the viewer's.
  EXPECT_TRUE(w->Page_History->History.reader.lines.isEmpty());
  EXPECT_EQ(w->Page_History->History.viewerLines.size(), 438);
}

// A file edited by hand: a quote inside a field is a character, a quote left open costs only its
// own line, which the status line names, and every line after it shows all its fields; CR alone
// ends a line too.
TEST_F(HistoryWindowTest, ViewerReadsHandEditedFilesAndNamesAMalformedLine) {
  openWindow();
  env.writeFile(QStringLiteral("edited.csv"), "Time,A,B,\r\n1,ab\"cd,x,\r\n2,\"open,y,\r\n3,p,q,\r4,r,s,\n");
  w->Page_History->RBut_FromFile->setChecked(true);
  w->Page_History->RBut_FromFileClick();
  dialogAnswer = env.path(QStringLiteral("edited.csv"));
  w->Page_History->But_HD_OpenHDFileClick();
  QTableWidget *g = w->Page_History->SGrid_HistoricalData;
  ASSERT_EQ(g->columnCount(), 5);
  ASSERT_EQ(g->rowCount(), 4);
  const QStringList columns[] = {
      {"1", "ab\"cd", "x"}, {"2", "\"open", "y"}, {"3", "p", "q"}, {"4", "r", "s"}};
  for (int c = 1; c <= 4; ++c)
    for (int r = 1; r <= 3; ++r)
      EXPECT_EQ(gridCellText(g, r, c), columns[c - 1][r - 1]) << "row " << r << ", column " << c;
  EXPECT_EQ(gridCellText(g, 0, 4), QStringLiteral("4"));
  EXPECT_TRUE(
      w->Label_Hint->text().contains(QStringLiteral("Malformed lines in the file, a quote is not closed: 3")))
      << w->Label_Hint->text().toStdString();
}

// Rows are sized once each, by the tallest cell of the section; a file of 1.5 million fields is
// refused with its bound instead of freezing the window for minutes.
// A file with nothing to show after one with entries: no rows, no columns and no sections are
// left of the earlier file, whether the file is empty, holds only its heading line, or cannot be
// opened.
TEST_F(HistoryWindowTest, ViewerKeepsNothingOfTheEarlierFileWhenTheNextShowsNothing) {
  openWindow();
  env.writeFile(QStringLiteral("full.csv"), "Time,A,B,\r\n1,a,b,\r\n2,c,d,\r\n");
  env.writeFile(QStringLiteral("empty.csv"), "");
  env.writeFile(QStringLiteral("heading.csv"), "Time,A,B,\r\n");
  w->Page_History->RBut_FromFile->setChecked(true);
  w->Page_History->RBut_FromFileClick();
  QTableWidget *g = w->Page_History->SGrid_HistoricalData;
  for (const char *next : {"empty.csv", "heading.csv", "missing.csv"}) {
    SCOPED_TRACE(next);
    dialogAnswer = env.path(QStringLiteral("full.csv"));
    w->Page_History->But_HD_OpenHDFileClick();
    ASSERT_EQ(g->rowCount(), 4);
    ASSERT_EQ(g->columnCount(), 3);
    ASSERT_EQ(w->Page_History->CBox_DispSeciton->count(), 1);
    dialogAnswer = env.path(QString::fromLatin1(next));
    w->Page_History->But_HD_OpenHDFileClick();
    EXPECT_EQ(g->rowCount(), 0);
    EXPECT_EQ(g->columnCount(), 0);
    EXPECT_EQ(w->Page_History->CBox_DispSeciton->count(), 0);
  }
  EXPECT_TRUE(hintWithoutStamp(*w).endsWith("Failed to open the file: " + env.path("missing.csv")))
      << qPrintable(w->Label_Hint->text());
}

TEST_F(HistoryWindowTest, WideFilesAreSizedOnceOrRefusedPastTheirBound) {
  openWindow();
  auto wideFile = [](int fields) {
    QByteArray header = "Time,", entry = "2026-01-01-00-00-00,";
    header.reserve(fields * 8);
    for (int i = 1; i < fields; ++i) {
      header += 'F' + QByteArray::number(i) + ',';
      entry += i == 7 ? QByteArray("a|b|c,") : QByteArray::number(i % 10) + ',';
    }
    return header + "\r\n" + entry + "\r\n";
  };
  w->Page_History->RBut_FromFile->setChecked(true);
  w->Page_History->RBut_FromFileClick();
  QTableWidget *g = w->Page_History->SGrid_HistoricalData;

  env.writeFile(QStringLiteral("wide.csv"), wideFile(20000));
  dialogAnswer = env.path(QStringLiteral("wide.csv"));
  w->Page_History->But_HD_OpenHDFileClick();
  ASSERT_EQ(g->rowCount(), 20001);
  EXPECT_EQ(gridCellText(g, 20000, 1), QStringLiteral("9"));
  EXPECT_EQ(g->rowHeight(8), 56); // a|b|c
  EXPECT_EQ(g->rowHeight(9), 28);

  env.writeFile(QStringLiteral("wider.csv"), wideFile(1500000));
  dialogAnswer = env.path(QStringLiteral("wider.csv"));
  w->Page_History->But_HD_OpenHDFileClick();
  EXPECT_TRUE(w->Label_Hint->text().contains(QStringLiteral(
      "The section is too large to show: 1500000 fields x 1 columns, at most 1000000 cells are shown")))
      << w->Label_Hint->text().toStdString();
  EXPECT_EQ(g->rowCount(), 0) << "nothing of the file before";
  EXPECT_EQ(g->columnCount(), 0);
}

TEST_F(HistoryWindowTest, FramesAreDumpedOnlyWithTheLogShownAndThePassword) {
  ASSERT_EQ(UnlockPassword::store(env.dir.path(), QStringLiteral("246810"), 1),
            UnlockPassword::StoreResult::Ok);
  openWindow();
  w->Page_Config->CBox_ShowCommFrame->setChecked(true);
  w->Page_Config->CBox_ShowCommFrameClick();
  w->Page_History->Edit_HisDataPwd->setText(QStringLiteral("135790"));
  loadConfig();
  EXPECT_FALSE(w->REdit_CommFrame->toPlainText().contains(QStringLiteral("5A 56 0A")));

  w->Page_History->Edit_HisDataPwd->setText(QStringLiteral("246810"));
  w->Page_History->CBox_HD_AppIDChange();
  runStoreInfo();
  const QString frames = w->REdit_CommFrame->toPlainText();
  EXPECT_TRUE(frames.contains(QStringLiteral("Tx->: 5A 56 0A A4 08 00 07 00 FF FF FF FF FF FF")))
      << frames.toStdString();
  EXPECT_TRUE(frames.contains(QStringLiteral("Rx<-: 5A 56 0A A4 08 00 03 03 00")));

  // The log hidden: nothing more, whatever the box holds.
  w->Page_Config->CBox_ShowCommFrame->setChecked(false);
  w->Page_Config->CBox_ShowCommFrameClick();
  w->REdit_CommFrame->clear();
  w->Page_History->CBox_HD_AppIDChange();
  runStoreInfo();
  EXPECT_TRUE(w->REdit_CommFrame->toPlainText().isEmpty());
}

// The page as drawn, reading and viewing, in both languages: the progress bar shows the share
// read and the grid's cells show their texts in black. The pictures are written when
// ORVANE_SCREENSHOT_DIR names a folder.
TEST_F(HistoryWindowTest, PicturesOfReadingAndViewing) {
  const QString out = qEnvironmentVariable("ORVANE_SCREENSHOT_DIR");
  // Mean lightness of a rectangle of the picture.
  auto lightness = [](const QImage &image, const QRect &r) {
    qint64 sum = 0, n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x, ++n)
        sum += QColor(image.pixel(x, y)).lightness();
    return n ? int(sum / n) : -1;
  };
  for (const bool chinese : {false, true}) {
    SCOPED_TRACE(chinese ? "Chinese" : "English");
    const QString lang = chinese ? QStringLiteral("zh") : QStringLiteral("en");
    openWindow(chinese);
    w->resize(1280, 860);
    w->show();
    loadConfig();
    w->Page_History->History.progressPace.intervalMs = 0; // the bar drawn at each entry
    startRead(0, 1, 31);
    readUntil(15, 2000); // half: the bar's left half is filled, its right half is not
    QApplication::processEvents();
    const QImage reading = w->grab().toImage();
    ASSERT_GE(w->Page_History->PBar_HD_ERP->value(), 40);
    ASSERT_LE(w->Page_History->PBar_HD_ERP->value(), 60);
    QProgressBar *bar = w->Page_History->PBar_HD_ERP;
    const QRect barRect(bar->mapTo(w.get(), QPoint(0, 0)), bar->size());
    const int y = barRect.center().y();
    const QRect filled(barRect.left() + 4, y - 2, barRect.width() / 5, 4);
    const QRect empty(barRect.right() - 4 - barRect.width() / 5, y - 2, barRect.width() / 5, 4);
    EXPECT_GT(std::abs(lightness(reading, filled) - lightness(reading, empty)), 20)
        << "the bar shows no progress";
    w->Page_History->But_HD_RBEStartClick(); // stop: saves the entries read
    const QStringList files = csvFiles(csvDir.path());
    ASSERT_EQ(files.size(), 1);
    w->Page_History->RBut_FromFile->setChecked(true);
    w->Page_History->RBut_FromFileClick();
    dialogAnswer = csvDir.path() + QLatin1Char('/') + files[0];
    w->Page_History->But_HD_OpenHDFileClick();
    EXPECT_EQ(w->Page_History->CBox_DispSeciton->count(), 1);
    QApplication::processEvents();
    const QImage viewing = w->grab().toImage();
    // Cell (row 2, column 1): the first entry's voltage, in black on a light fill.
    QTableWidget *g = w->Page_History->SGrid_HistoricalData;
    QTableWidgetItem *cell = g->item(2, 1);
    ASSERT_NE(cell, nullptr);
    const QRect cellRect(g->viewport()->mapTo(w.get(), g->visualItemRect(cell).topLeft()),
                         g->visualItemRect(cell).size());
    int dark = 0;
    for (int py = cellRect.top() + 2; py < cellRect.bottom() - 1; ++py)
      for (int px = cellRect.left() + 2; px < cellRect.right() - 1; ++px)
        dark += QColor(viewing.pixel(px, py)).lightness() < 80 ? 1 : 0;
    EXPECT_GT(dark, 5) << "no text drawn in the cell";
    EXPECT_GT(lightness(viewing, cellRect), 150) << "the cell's fill is not light";
    if (!out.isEmpty()) {
      reading.save(out + QStringLiteral("/history_reading_") + lang + QStringLiteral(".png"));
      viewing.save(out + QStringLiteral("/history_viewing_") + lang + QStringLiteral(".png"));
    }
    w.reset();
    QFile::remove(dialogAnswer);
  }
}

TEST_F(HistoryWindowTest, ANewConfigurationDuringAReadStopsItAndSavesWhatItGot) {
  openWindow();
  loadConfig();
  startRead(0, 1, 30);
  const int received = readUntil(5, 400);
  ASSERT_GE(received, 5);
  w->Page_History->But_HD_OpenCfgFileClick();
  EXPECT_FALSE(w->Page_History->History.reader.running());
  EXPECT_FALSE(w->Page_History->History.Timer_HD_Coll->isActive());
  EXPECT_TRUE(log().contains(
      QStringLiteral("Read stopped: a new configuration was opened, only %1 entries are received!")
          .arg(received)));
  EXPECT_FALSE(log().join(QLatin1Char('\n')).contains(QStringLiteral("Manual stop")));
  expectPackLogFile(csvDir.path(), 1, received);
}

TEST_F(HistoryWindowTest, OpeningAFileInTheViewerLeavesARunningReadAlone) {
  openWindow();
  loadConfig();
  env.writeFile(QStringLiteral("old.csv"), "Time,A,\r\n2026-01-01-00-00-00,1,\r\n");
  startRead(0, 1, 30);
  ASSERT_GE(readUntil(5, 400), 5);
  w->Page_History->RBut_FromFile->setChecked(true);
  w->Page_History->RBut_FromFileClick();
  dialogAnswer = env.path(QStringLiteral("old.csv"));
  w->Page_History->But_HD_OpenHDFileClick();
  EXPECT_EQ(w->Page_History->CBox_DispSeciton->count(), 1);
  EXPECT_TRUE(w->Page_History->History.reader.running());
  runRead();
  expectPackLogFile(csvDir.path(), 1, 30);
  EXPECT_EQ(log().mid(log().size() - 2).first(), QStringLiteral("Read historical data complete!"));
}

TEST_F(HistoryWindowTest, ClosingTheWindowDuringAReadSavesWhatItGot) {
  openWindow();
  loadConfig();
  startRead(0, 1, 30);
  const int received = readUntil(5, 400);
  ASSERT_GE(received, 5);
  w->FormDestroy();
  expectPackLogFile(csvDir.path(), 1, received);
}

TEST_F(HistoryWindowTest, WithoutTheCommLibraryBothRunsSaySoInTheHistoryLog) {
  TFormMainEnv e = env.env();
  e.commLibraryName = QStringLiteral("libAbsentComm.so");
  e.fileDialog = [this](FileDialogKind, const QString &, const QString &, const QString &) {
    return dialogAnswer;
  };
  w = std::make_unique<TForm_Main>(e);
  ASSERT_FALSE(w->Context->Link.commApiOk);
  loadConfig();
  w->Page_History->But_HD_RBEStartClick();
  EXPECT_FALSE(w->Page_History->History.reader.running());
  const QString missing = QStringLiteral("\"Comm.dll\" doesn't exist or has problems!");
  EXPECT_EQ(log().count(missing), 2) << log().join(QLatin1Char('\n')).toStdString();
}

} // namespace
