// End to end: Orvane's poll with the real Comm library over a pseudo-terminal to simulated packs.
#include "live_fixture.h"

#include <QDir>
#include <QDirIterator>
#include <QLabel>
#include <QTextCodec>
#include <map>

namespace {

QByteArray readFile(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Address 1 answers, 2 is silent, 3 answers as address 4.
TEST_F(LiveTest, SequencePolledInOrderWithCountersAndFailureTexts) {
  model.setPack(1, SimPack{});
  model.setPack(3, SimPack{});
  bus.setFault(3, SimBms::Fault::OtherAddress);
  openWindow();
  addSequence(1, 3);
  EXPECT_EQ(hintWithoutStamp(*w), "Status: Address added successfully!");
  ASSERT_EQ(w->Page_BatInfo->CkLBox_TestAdr->count(), 3);
  EXPECT_EQ(w->Page_BatInfo->CkLBox_TestAdr->item(2)->text(), "Adr: 3");
  w->Page_Config->ChBox_AutoSaveEn->setChecked(true);
  clickBatInfo();
  EXPECT_FALSE(w->Page_Config->CBox_Language->isEnabled());
  EXPECT_TRUE(w->Context->Monitor->active());
  EXPECT_EQ(w->Context->Monitor->pollTimer.interval(), 200);
  w->Context->Monitor->pollTimer.stop();

  // First tick: one exchange counted, then the sequence starts afresh.
  ticks(1);
  EXPECT_EQ(w->Context->Monitor->poll().txCnt[0], 1u);
  EXPECT_EQ(w->Context->Monitor->poll().rxCnt[0], 1u);
  EXPECT_EQ(w->Context->Monitor->poll().testAdrIdx, 0);
  EXPECT_EQ(w->Context->Monitor->poll().testAdrStep[0], live::AdrStep::Analog);
  EXPECT_TRUE(w->Context->Monitor->poll().firstRoundDone);

  ticks(4); // analog, alarm, version, publish of address 1
  EXPECT_EQ(w->Context->Monitor->poll().testAdrIdx, 1);
  EXPECT_EQ(w->Context->Monitor->poll().txCnt[0], 4u);
  EXPECT_EQ(w->Context->Monitor->poll().rxCnt[0], 4u);
  EXPECT_EQ(cell(w->Page_BatInfo->Page_MultiPacks->SGrid_MultiPacks, 2, 1), "4/4");
  EXPECT_EQ(cell(w->Page_BatInfo->Page_MultiPacks->SGrid_MultiPacks, 0, 1), "PACK_1");
  EXPECT_EQ(cell(w->Page_BatInfo->Page_MultiPacks->SGrid_MultiPacks, 5, 1), "2026-03-04 10:20:30");
  EXPECT_TRUE(w->Page_BatInfo->CkLBox_TestAdr->item(0)->checkState() == Qt::Checked);

  // The single-pack view shows the model's values.
  EXPECT_EQ(cell(w->Page_BatInfo->SGrid_CellInfo, 1, 0), "Cell_1");
  EXPECT_EQ(cell(w->Page_BatInfo->SGrid_CellInfo, 1, 1), "3.301");
  EXPECT_EQ(cell(w->Page_BatInfo->SGrid_CellInfo, 4, 1), "3.310");
  EXPECT_EQ(cell(w->Page_BatInfo->SGrid_CellInfo, 4, 2), "V");
  EXPECT_EQ(w->Context->Monitor->poll().pack.maxCellRow, 4);
  EXPECT_EQ(w->Context->Monitor->poll().pack.minCellRow, 3);
  EXPECT_EQ(w->Page_BatInfo->Label_Summary[0]->text(), "Total_Volt: 13.21 V");
  EXPECT_EQ(w->Page_BatInfo->Label_Summary[1]->text(), "   Current: -1.50 A");
  EXPECT_EQ(w->Page_BatInfo->Label_Summary[5]->text(), QString::fromUtf8("  Max_Temp: 26 ℃"));
  EXPECT_EQ(w->Page_BatInfo->Label_CurAdr->text(), "1");
  EXPECT_EQ(w->Label_BmsVer->text(), "BMS: SIMPACK-V1.00");
  EXPECT_GE(w->Label_BmsVer->width(), w->Label_BmsVer->sizeHint().width()) << "the version is not cut";
  EXPECT_EQ(w->Page_BatInfo->Label_Run->text(), "State: Discharging");
  EXPECT_EQ(w->Page_BatInfo->Label_DMOS->text(), "DMOS: On");
  EXPECT_EQ(w->Page_BatInfo->Label_CMOS->text(), "CMOS: On");
  EXPECT_EQ(w->Page_BatInfo->Label_HMos->text(), "Heater: Off");
  EXPECT_EQ(cell(w->Page_BatInfo->SGrid_AlarmStatus, 1, 1), "None");
  EXPECT_EQ(cell(w->Page_BatInfo->Page_MultiPacks->SGrid_MultiPacks, 6, 0), "Cell_1(V)");
  EXPECT_EQ(cell(w->Page_BatInfo->Page_MultiPacks->SGrid_MultiPacks, 6, 1), "3.301");

  // Address 2 never answers: three analog requests, then the failure text and the next address.
  expectSilence();
  ticks(2);
  EXPECT_EQ(w->Context->Monitor->poll().testAdrIdx, 1);
  EXPECT_EQ(w->Context->Monitor->poll().missCnt, 2);
  ticks(1);
  expectAnswers();
  EXPECT_EQ(hintWithoutStamp(*w), "Status: Address 2 read remote measurement information failed!");
  EXPECT_EQ(labelColor(w->Label_Hint), QColor(255, 0, 0));
  EXPECT_EQ(w->Context->Monitor->poll().testAdrIdx, 2);
  EXPECT_EQ(w->Context->Monitor->poll().missCnt, 0);
  EXPECT_EQ(w->Context->Monitor->poll().txCnt[1], 3u);
  EXPECT_EQ(w->Context->Monitor->poll().rxCnt[1], 0u);

  // Address 3 answers as 4: misses, not counted as received.
  ticks(3);
  EXPECT_EQ(hintWithoutStamp(*w), "Status: Address 3 read remote measurement information failed!");
  EXPECT_EQ(w->Context->Monitor->poll().txCnt[2], 3u);
  EXPECT_EQ(w->Context->Monitor->poll().rxCnt[2], 0u);

  // Back to address 1.
  env.clock = env.clock.addSecs(1);
  ticks(4);
  EXPECT_EQ(w->Context->Monitor->poll().testAdrIdx, 1);
  EXPECT_EQ(cell(w->Page_BatInfo->Page_MultiPacks->SGrid_MultiPacks, 2, 1), "7/7");
  const std::vector<uint8_t> order{1, 1, 1, 1, 2, 2, 2, 3, 3, 3, 1, 1, 1};
  EXPECT_EQ(requestAddresses(), order);

  // Two records in the chain of index 0, CR line ends, bars in place of "/", "-" and ":".
  const QString file = QDir(env.dir.path()).filePath("Pack_1/Adr_1_20260304102030.csv");
  ASSERT_TRUE(QFileInfo(file).isFile());
  const QByteArray bytes = readFile(file);
  const QList<QByteArray> lines = bytes.split('\r');
  ASSERT_EQ(lines.size(), 4); // header, two records, the empty rest after the last CR
  EXPECT_EQ(bytes.count('\n'), 0);
  EXPECT_TRUE(lines[0].startsWith("Addr,Comm(Rx|Tx),PACK_BARCODE,PCB_BARCODE,DateTime,Cell_1(V),"));
  EXPECT_TRUE(lines[1].startsWith("1,4|4,,,2026|03|04 10|20|30,3.301,3.305,3.298,3.310,"));
  EXPECT_TRUE(lines[2].startsWith("1,7|7,,,2026|03|04 10|20|31,"));
  EXPECT_TRUE(lines[2].endsWith(",,")); // the empty alarm and protection lists, each with its comma
}

// One pack in Chinese: GBK headers, roll-over at 30 records, a new sequence starts a new file.
TEST_F(LiveTest, RecordsRollOverAndCarryGbkHeaders) {
  model.setPack(1, SimPack{});
  openWindow(true);
  addSequence(1, 1);
  w->Page_Config->CBox_NumOfRF->setCurrentIndex(0);
  w->Page_Config->CBox_NumOfRFChange();
  ASSERT_EQ(w->Context->Monitor->recordsPerFile(), 30);
  w->Page_Config->ChBox_AutoSaveEn->setChecked(true);
  clickBatInfo();
  ticks(1);
  for (int rec = 0; rec < 31; ++rec) {
    ticks(4);
    env.clock = env.clock.addSecs(1);
  }
  QTextCodec *gbk = QTextCodec::codecForName("GBK");
  const QString first = env.path("Pack_1/Adr_1_20260304102030.csv");
  const QString second = env.path("Pack_1/Adr_1_20260304102100.csv");
  const QByteArray a = readFile(first);
  EXPECT_EQ(a.count('\r'), 31);
  EXPECT_TRUE(a.startsWith(
      gbk->fromUnicode(QString::fromUtf8("地址,通讯(Rx|Tx),PCB条码,电池包条码,时间,采样单体1(V),"))));
  EXPECT_TRUE(a.contains(gbk->fromUnicode(QString::fromUtf8(",Temp_1(℃),"))));
  const QByteArray b = readFile(second);
  EXPECT_EQ(b.count('\r'), 2);
  EXPECT_TRUE(b.contains("\r1,94|94,,,2026|03|04 10|21|00,"));

  // "Auto save" off and on continues the same file.
  w->Page_Config->ChBox_AutoSaveEn->setChecked(false);
  ticks(4);
  w->Page_Config->ChBox_AutoSaveEn->setChecked(true);
  ticks(4);
  EXPECT_EQ(readFile(second).count('\r'), 3);

  // A new sequence empties the slots: the next record starts a new file.
  addSequence(1, 1);
  ticks(5);
  EXPECT_EQ(readFile(second).count('\r'), 3);
  const QByteArray c = readFile(env.path("Pack_1/Adr_1_20260304102101.csv"));
  EXPECT_EQ(c.count('\r'), 2) << "a header and the first record";
}

// Extra rows of "TelemetryCustom.ini" in the program's folder follow the built-in rows.
TEST_F(LiveTest, TelemetryCustomRowsShownAndRecorded) {
  QTextCodec *gbk = QTextCodec::codecForName("GBK");
  env.writeFile("TelemetryCustom.ini", gbk->fromUnicode(QString::fromUtf8("[单体压差]\r\nCell_Diff=mV\r\n")));
  SimPack p;
  p.extraValues = {15};
  model.setPack(1, p);
  openWindow();
  ASSERT_EQ(w->Context->Monitor->poll().custom.count(), 1);
  addSequence(1, 1);
  w->Page_Config->ChBox_AutoSaveEn->setChecked(true);
  clickBatInfo();
  ticks(1 + 4);
  // 4 cells, 4 summary rows, 2 temperatures, 8 rows, the extra row, the two status rows
  ASSERT_EQ(w->Context->Monitor->poll().packRowCnt, 21);
  EXPECT_EQ(cell(w->Page_BatInfo->SGrid_CellInfo, 19, 0), "Cell_Diff");
  EXPECT_EQ(cell(w->Page_BatInfo->SGrid_CellInfo, 19, 1), "15");
  EXPECT_EQ(cell(w->Page_BatInfo->SGrid_CellInfo, 19, 2), "mV");
  EXPECT_EQ(cell(w->Page_BatInfo->Page_MultiPacks->SGrid_MultiPacks, 24, 0), "Cell_Diff(mV)");
  const QByteArray rec = readFile(env.path("Pack_1/Adr_1_20260304102030.csv"));
  EXPECT_TRUE(rec.contains(",SOC(%),Cell_Diff(mV),Alarm_status,Protection_status,\r"));
}

namespace {

// Relative path -> bytes of every file under folder's Pack_<n> folders.
std::map<QString, QByteArray> recordFilesUnder(const QString &folder) {
  std::map<QString, QByteArray> files;
  QDirIterator it(folder, {QStringLiteral("*.csv")}, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    const QString rel = QDir(folder).relativeFilePath(path);
    if (rel.startsWith(QLatin1String("Pack_")))
      files[rel] = readFile(path);
  }
  return files;
}

} // namespace

// A run like the demo's: two packs whose values drift, the second charging with alarms and
// balancing, an extra row from "TelemetryCustom.ini", records rolling over at 30 and the headings
// switching language between two files. Every record file is compared byte for byte with its
// reference in records/run/ (RECORD_CAPTURE_DIR, when set, receives the files the run wrote).
TEST_F(LiveTest, RecordFilesOfARunKeepTheirBytes) {
  QTextCodec *gbk = QTextCodec::codecForName("GBK");
  env.writeFile("TelemetryCustom.ini", gbk->fromUnicode(QString::fromUtf8("[单体压差]\r\nCell_Diff=mV\r\n")));
  SimPack plain;
  plain.extraValues = {15};
  SimPack charging;
  charging.currentA = 3.2;
  charging.flags[1] = 0x05;
  charging.flags[0] = 0x02;
  charging.flags[6] = 0x0B;
  charging.cellCodes = {0, 2, 0, 0};
  charging.balance = 0x02;
  charging.extraValues = {7};
  model.setPack(1, plain);
  model.setPack(2, charging);
  openWindow(true);
  addSequence(1, 2);
  w->Page_Config->CBox_NumOfRF->setCurrentIndex(0);
  w->Page_Config->CBox_NumOfRFChange();
  w->Page_Config->ChBox_AutoSaveEn->setChecked(true);
  clickBatInfo();
  ticks(1);
  for (int round = 0; round < 32; ++round) {
    if (round == 30) { // the next files start with English headings
      w->Page_Config->CBox_Language->setCurrentIndex(0);
      w->Page_Config->CBox_LanguageChange();
    }
    ticks(8);
    env.clock = env.clock.addSecs(1);
    model.step(1);
  }

  const std::map<QString, QByteArray> written = recordFilesUnder(env.dir.path());
  const QString capture = qEnvironmentVariable("RECORD_CAPTURE_DIR");
  for (const auto &f : written) {
    if (capture.isEmpty())
      break;
    QDir().mkpath(QFileInfo(capture + "/" + f.first).path());
    QFile out(capture + "/" + f.first);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(f.second);
  }
  const std::map<QString, QByteArray> reference =
      recordFilesUnder(QStringLiteral(TEST_SOURCE_DIR "/records/run"));
  ASSERT_EQ(written.size(), 4u);
  ASSERT_EQ(reference.size(), written.size());
  for (const auto &f : reference) {
    SCOPED_TRACE(f.first.toStdString());
    ASSERT_TRUE(written.count(f.first));
    EXPECT_EQ(written.at(f.first), f.second);
  }
}
