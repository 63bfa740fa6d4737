// Publish step of the live monitor for 16 packs of 24 cells: decode of the analog and alarm
// replies, the displays and the record file, measured through the window's own tick with an
// instant line (a scripted serial library answering from the pack model). Prints the share of
// the 200 ms poll tick each part takes.
// Then the poll goes on for 100 000 exchanges with records on, under an injected clock that
// moves 200 ms a tick (no waits), and prints how much the resident memory grew meanwhile.
#include "../ResidentMemory.h"
#include "DllLoad.h"
#include "MultiMonitor.h"
#include "PackModel.h"
#include "SimBms.h"
#include "Tick.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDirIterator>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// Answers each request at once from the pack model, framed by the simulated BMS's own codec.
class InstantLine : public ICommApi {
public:
  PackModel model;
  uint8_t cid1 = 0x4A;
  std::string reply;
  long exchanges = 0;

  bool OpenAndSetComm(uint8_t, uint32_t, uint8_t, uint8_t, uint8_t, int32_t) override { return true; }
  bool CloseComm() override { return true; }
  int32_t CommOutputByte(const uint8_t *bytes, int32_t count) override {
    ++exchanges;
    reply.clear();
    if (count >= 9 && bytes[0] == '~') { // ASCII-hex: "~20" ADR CID1 CID2 ...
      const uint8_t adr =
          uint8_t(std::stoi(std::string(reinterpret_cast<const char *>(bytes) + 3, 2), nullptr, 16));
      const uint8_t cid2 =
          uint8_t(std::stoi(std::string(reinterpret_cast<const char *>(bytes) + 7, 2), nullptr, 16));
      const std::vector<uint8_t> info = cid2 == 0x42 ? model.analogInfo(adr) : model.alarmInfo(adr);
      reply = SimBms::asciiFrame(adr, cid1, 0, info);
    } else if (count >= 4 && bytes[0] == 0x7E) {
      const std::vector<uint8_t> f = SimBms::binaryFrame(bytes[1], bytes[2], model.versionData(bytes[1]));
      reply.assign(f.begin(), f.end());
    }
    return count;
  }
  int32_t CommInputByte(uint8_t *buffer, int32_t) override {
    std::memcpy(buffer, reply.data(), reply.size());
    return int32_t(reply.size());
  }
  bool CommRecForceExit() override { return true; }
};

using Clock = std::chrono::steady_clock;
double usSince(Clock::time_point t) {
  return std::chrono::duration<double, std::micro>(Clock::now() - t).count();
}

// Bytes of the record files written so far in the program's folder (Pack_<n>/ folders).
qint64 recordBytes(const QString &programDir) {
  qint64 total = 0;
  QDirIterator it(programDir, {QStringLiteral("*.csv")}, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext())
    total += QFileInfo(it.next()).size();
  return total;
}


} // namespace

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QTemporaryDir dir;
  // One clock for the window's date and its tick; the memory run moves it 200 ms a tick.
  static qint64 clockMs = QDateTime(QDate(2026, 1, 1), QTime(8, 0)).toMSecsSinceEpoch();
  SetTickClock([] { return uint32_t(clockMs); });
  TFormMainEnv env;
  env.now = [] { return QDateTime::fromMSecsSinceEpoch(clockMs); };
  env.programDir = dir.path();
  env.commLibraryDir = dir.path(); // no library: the instant line stands in
  env.messageBox = [](QMessageBox::Icon, const QString &, const QString &, QMessageBox::StandardButtons) {
    return QMessageBox::Yes;
  };
  TForm_Main w(env);
  InstantLine line;
  for (int a = 0; a < 16; ++a) {
    SimPack p;
    p.cellMv.assign(24, 3300);
    for (int i = 0; i < 24; ++i)
      p.cellMv[i] += (i * 7 + a) % 40;
    p.tempsC.assign(4, 25.0);
    p.flags[1] = 0x05;
    p.flags[0] = 0x02;
    p.balance = 0x00F0;
    line.model.setPack(uint8_t(a), p);
  }
  w.Link.CommDll = &line;
  w.CommDllOk = true;
  w.CommConnected = true;
  line.cid1 = w.TT_CID1;
  w.CBox_StartAdr->setCurrentIndex(0);
  w.CBox_PacksNumber->setCurrentIndex(15);
  w.But_MultiAdditionClick();
  w.ChBox_AutoSaveEn->setChecked(true);
  w.CBox_NumOfRF->setCurrentIndex(9);
  w.CBox_NumOfRFChange();
  w.PageCtrl_Config->setCurrentIndex(1);
  w.PageCtrl_ConfigMouseUp();
  for (QTimer *t : w.findChildren<QTimer *>())
    t->stop();

  // Warm-up: every pack once.
  w.Timer_BatInfoTimer();
  for (int i = 0; i < 16 * 4; ++i)
    w.Timer_BatInfoTimer();

  const int rounds = 20;
  double decodeUs = 0, versionUs = 0, publishUs = 0;
  int packs = 0;
  for (int r = 0; r < rounds; ++r) {
    for (int p = 0; p < 16; ++p) {
      const AdrStep step = w.TestAdrStep[w.TestAdrIdx < w.TestAdrCnt ? w.TestAdrIdx : 0];
      if (step != AdrStep::Analog) {
        std::fprintf(stderr, "bench_monitor: the poll left its cycle (step %d)\n", static_cast<int>(step));
        return 1;
      }
      auto t = Clock::now();
      w.Timer_BatInfoTimer(); // analog
      w.Timer_BatInfoTimer(); // alarm
      decodeUs += usSince(t);
      t = Clock::now();
      w.Timer_BatInfoTimer(); // version
      versionUs += usSince(t);
      t = Clock::now();
      w.Timer_BatInfoTimer(); // publish: displays and record
      publishUs += usSince(t);
      ++packs;
    }
  }
  if (recordBytes(dir.path()) == 0) {
    std::fprintf(stderr, "bench_monitor: no record was written\n");
    return 1;
  }
  const double tickUs = 200000.0;
  const double perPackDecode = decodeUs / packs, perPackPublish = publishUs / packs;
  std::printf("16 packs x 24 cells, %d pack cycles\n", packs);
  std::printf("decode (analog + alarm ticks):      %8.1f us per pack = %6.3f %% of a 200 ms tick\n",
              perPackDecode, 100.0 * perPackDecode / tickUs);
  std::printf("version tick:                       %8.1f us per pack = %6.3f %% of a 200 ms tick\n",
              versionUs / packs, 100.0 * versionUs / packs / tickUs);
  std::printf("publish (displays + record):        %8.1f us per pack = %6.3f %% of a 200 ms tick\n",
              perPackPublish, 100.0 * perPackPublish / tickUs);
  const double step = perPackDecode + perPackPublish;
  std::printf("FIGURE Orvane publish step (decode, displays, record) / 200 ms poll tick: %.3f %% (aim: below "
              "1 %%) %s\n",
              100.0 * step / tickUs, step < tickUs / 100 ? "met" : "NOT MET");

  // Memory: records on with 300 records a file, so files are begun again and again.
  w.CBox_NumOfRF->setCurrentIndex(4);
  w.CBox_NumOfRFChange();
  constexpr long kExchanges = 100000, kWarmUp = 10000;
  auto poll = [&](long until) {
    while (line.exchanges < until) {
      clockMs += 200;
      w.Timer_BatInfoTimer();
      if (w.TestAdrIdx == 0)
        QCoreApplication::processEvents(); // the event loop runs between ticks, as in the program
    }
  };
  poll(line.exchanges + kWarmUp);
  const long startKiB = residentKiB();
  const qint64 startRecordBytes = recordBytes(dir.path());
  poll(line.exchanges + kExchanges);
  const long growthKiB = residentKiB() - startKiB;
  if (startKiB <= 0 || recordBytes(dir.path()) == startRecordBytes) {
    std::fprintf(stderr, "bench_monitor: no resident size, or no records in the memory run\n");
    return 1;
  }
  std::printf(
      "FIGURE Orvane resident memory growth over 100 000 polled exchanges, 16 packs, records on: %.2f MiB "
      "(aim: below 1 MiB) %s\n",
      growthKiB / 1024.0, growthKiB < 1024 ? "met" : "NOT MET");
  return 0;
}
