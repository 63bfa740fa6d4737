// The live monitor as a user sees it, in three parts.
//
// 1. Work per pack: decode of the analog and alarm replies, the publish step (displays and record
//    file) and the repaint they cause, with the window shown on a private Xvfb server and 24
//    cells a pack, through the window's own tick with an instant line (a scripted serial library
//    answering from the pack model). Measured for 1 and 16 packs, on the single-pack page and on
//    the multi-pack page; each figure is the median over repeats of the work of one pack's cycle
//    as a share of the 200 ms poll tick.
// 2. The poll's cycle over a paced 9600 baud line to the simulated packs, through the real serial
//    library with the program's default settings, as a ratio to a plain stop-and-wait exchange of
//    the same frames on the same line in the same run, which reads each reply by its length;
//    three rounds, each figure their median with their spread.
// 3. The poll goes on for 100 000 exchanges with records on, under an injected clock that moves
//    200 ms a tick (no waits): how much the resident memory grew meanwhile.
// Usage: bench_monitor [repeats]
#include "../Figure.h"
#include "../PrivateXvfb.h"
#include "../ResidentMemory.h"
#include "../RunUntil.h"
#include "BatInfoPage.h"
#include "ConfigPage.h"
#include "DllLoad.h"
#include "MultiMonitor.h"
#include "MultiPacksPage.h"
#include "PacedLine.h"
#include "PackModel.h"
#include "PortMap.h"
#include "PtyPair.h"
#include "SimBms.h"
#include "Tick.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <string>
#include <termios.h>
#include <unistd.h>
#include <vector>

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

// Forwards to the real library and keeps each request and the length of its reply.
class RecordingLine : public ForwardingCommApi {
public:
  explicit RecordingLine(ICommApi &real) : ForwardingCommApi(real) {}
  int32_t CommOutputByte(const uint8_t *bytes, int32_t count) override {
    requests.emplace_back(bytes, bytes + std::max(count, 0));
    replyLengths.push_back(0);
    return ForwardingCommApi::CommOutputByte(bytes, count);
  }
  int32_t CommInputByte(uint8_t *buffer, int32_t waitMs) override {
    const int32_t n = ForwardingCommApi::CommInputByte(buffer, waitMs);
    // A reply may be read in pieces (its first byte, its fixed part, the rest): they add up.
    if (!replyLengths.empty())
      replyLengths.back() += std::max(n, 0);
    return n;
  }

  std::vector<std::vector<uint8_t>> requests;
  std::vector<int> replyLengths;
};

using Clock = std::chrono::steady_clock;
double usSince(Clock::time_point t) {
  return std::chrono::duration<double, std::micro>(Clock::now() - t).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Bytes of the record files written so far in the program's folder (Pack_<n>/ folders).
qint64 recordBytes(const QString &programDir) {
  qint64 total = 0;
  QDirIterator it(programDir, {QStringLiteral("*.csv")}, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext())
    total += QFileInfo(it.next()).size();
  return total;
}

SimPack benchPack(int address) {
  SimPack p;
  p.cellMv.assign(24, 3300);
  for (int i = 0; i < 24; ++i)
    p.cellMv[i] += (i * 7 + address) % 40;
  p.tempsC.assign(4, 25.0);
  p.flags[1] = 0x05;
  p.flags[0] = 0x02;
  p.balance = 0x00F0;
  return p;
}

// A sequence of `packs` addresses from 0, the battery-information page shown on `page`, the
// poll's own timers stopped (the benchmark ticks it).
void pollPacks(TForm_Main &w, int packs, QWidget *page) {
  w.PageCtrl_Config->setCurrentWidget(w.TabSheet_BatInfo);
  w.PageCtrl_ConfigMouseUp();
  w.Page_BatInfo->CBox_StartAdr->setCurrentIndex(0);
  w.Page_BatInfo->CBox_PacksNumber->setCurrentIndex(packs - 1);
  w.Page_BatInfo->But_MultiAdditionClick();
  if (page)
    w.Page_BatInfo->PageCtrl_BatInfo->setCurrentWidget(page);
  for (QTimer *t : w.findChildren<QTimer *>())
    t->stop();
  w.Context->Monitor->timersStop();
}

// Ticks until the poll is at the start of a pack's cycle; false if it never gets there.
bool toCycleStart(TForm_Main &w) {
  for (int i = 0; i < 200; ++i) {
    if (w.Context->Monitor->poll().firstRoundDone &&
        w.Context->Monitor->poll()
                .testAdrStep[w.Context->Monitor->poll().testAdrIdx < w.Context->Monitor->poll().testAdrCnt
                                 ? w.Context->Monitor->poll().testAdrIdx
                                 : 0] == live::AdrStep::Analog)
      return true;
    w.Context->Monitor->pollTick();
  }
  return false;
}

struct CycleShares {
  double decodeAndPublish = 0;                 // analog, alarm and publish ticks with their repaints
  double version = 0;                          // the version tick with its repaint
  std::vector<double> decodeAndPublishRepeats; // per repeat
};

// Median over `repeats` of the work of one pack's cycle, each repeat averaging 16 cycles; the
// repaints are drawn by the event loop right after each tick, as in the program.
bool measureCycles(TForm_Main &w, int repeats, CycleShares &out) {
  const auto tickAndDraw = [&w] {
    w.Context->Monitor->pollTick();
    QCoreApplication::processEvents();
  };
  if (!toCycleStart(w))
    return false;
  for (int i = 0; i < 16 * 4 * 2; ++i) // warm-up: two rounds of 16 cycles
    tickAndDraw();
  if (!toCycleStart(w))
    return false;
  std::vector<double> work, version;
  for (int r = 0; r < repeats; ++r) {
    double workUs = 0, versionUs = 0;
    for (int c = 0; c < 16; ++c) {
      if (w.Context->Monitor->poll()
              .testAdrStep[w.Context->Monitor->poll().testAdrIdx < w.Context->Monitor->poll().testAdrCnt
                               ? w.Context->Monitor->poll().testAdrIdx
                               : 0] != live::AdrStep::Analog) {
        std::fprintf(stderr, "bench_monitor: the poll left its cycle\n");
        return false;
      }
      auto t = Clock::now();
      tickAndDraw(); // analog
      tickAndDraw(); // alarm
      workUs += usSince(t);
      t = Clock::now();
      tickAndDraw(); // version
      versionUs += usSince(t);
      t = Clock::now();
      tickAndDraw(); // publish: displays and record
      workUs += usSince(t);
    }
    work.push_back(workUs / 16);
    version.push_back(versionUs / 16);
  }
  out.decodeAndPublish = 100.0 * median(work) / 200000.0;
  for (const double us : work)
    out.decodeAndPublishRepeats.push_back(100.0 * us / 200000.0);
  out.version = 100.0 * median(version) / 200000.0;
  return true;
}

// Writes each request and reads its reply by its known length, one after the other; the time of
// the whole run in seconds, or a negative value when a reply did not come.
double stopAndWait(const std::string &device, const RecordingLine &recorded, size_t from) {
  const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0)
    return -1;
  termios tio{};
  ::tcgetattr(fd, &tio);
  ::cfmakeraw(&tio);
  ::tcsetattr(fd, TCSANOW, &tio);
  std::vector<uint8_t> buffer(8192);
  const auto start = Clock::now();
  bool ok = true;
  for (size_t i = from; i < recorded.requests.size() && ok; ++i) {
    const std::vector<uint8_t> &request = recorded.requests[i];
    ::tcflush(fd, TCIFLUSH);
    ok = ::write(fd, request.data(), request.size()) == ssize_t(request.size());
    size_t got = 0;
    const size_t want = size_t(recorded.replyLengths[i]);
    const auto sent = Clock::now();
    while (ok && got < want) {
      pollfd p{fd, POLLIN, 0};
      if (usSince(sent) > 3e6 || ::poll(&p, 1, 100) < 0) {
        ok = false;
        break;
      }
      if (p.revents & POLLIN) {
        const ssize_t n = ::read(fd, buffer.data() + got, std::min(buffer.size() - got, want - got));
        if (n > 0)
          got += size_t(n);
      }
    }
  }
  const double seconds = usSince(start) / 1e6;
  ::close(fd);
  return ok ? seconds : -1;
}

// 2. The poll's cycle over a paced line, against stop-and-wait on the same line. Orvane's own
// settings (the defaults of a new "Config.zvini" but the port).
constexpr int kLinePacks = 2, kLineRounds = 3;
bool measureLine(double &pollSeconds, double &referenceSeconds, QString &settings) {
  PtyPair productLine, bmsLine;
  QTemporaryDir lineDir;
  const int bmsSide = ::open(bmsLine.slavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  constexpr int kBaud = 9600;
  PacedLine paced(productLine.masterFd(), bmsSide, kBaud);
  SimBms bus(bmsLine);
  PackModel packs;
  for (int a = 0; a < kLinePacks; ++a)
    packs.setPack(uint8_t(a), benchPack(a));
  packs.attach(bus);
  if (!productLine.ok() || !bmsLine.ok() || bmsSide < 0 || !lineDir.isValid() || !paced.start() ||
      !bus.start()) {
    std::printf("bench_monitor: the paced line could not be set up\n");
    return false;
  }
  PortMap::reset();
  PortMap::setDiscoveryEnabled(false);
  PortMap::setPort(3, productLine.slavePath());
  {
    QFile config(lineDir.filePath("Config.zvini"));
    if (!config.open(QIODevice::WriteOnly) || config.write("[SystemPar]\r\nPortNum=COM3\r\n") <= 0)
      return false;
  }
  TFormMainEnv lineEnv;
  lineEnv.programDir = lineDir.path();
  lineEnv.commLibraryDir = QCoreApplication::applicationDirPath();
  lineEnv.messageBox = [](QMessageBox::Icon, const QString &, const QString &, QMessageBox::StandardButtons) {
    return QMessageBox::Yes;
  };
  {
    TForm_Main w(lineEnv);
    if (!runUntil([&] { return w.Context->Link.portConnected; }, 5000)) {
      std::printf("bench_monitor: the port did not open\n");
      return false;
    }
    settings = w.Page_Config->CBox_Baud->currentText() + QStringLiteral(" baud, byte interval ") +
               w.Page_Config->CBox_ByteInt->currentText() + QStringLiteral(" ms");
    RecordingLine recording(*w.Context->Link.commApi);
    w.Context->Link.commApi = &recording;
    pollPacks(w, kLinePacks, nullptr);
    // A first round warms the line; the measured rounds start at the first pack's cycle.
    for (int i = 0; i < kLinePacks * 4 + 1; ++i)
      w.Context->Monitor->pollTick();
    for (int i = 0;
         i < kLinePacks * 4 && !(w.Context->Monitor->poll().firstRoundDone &&
                                 w.Context->Monitor->poll().testAdrIdx % kLinePacks == 0 &&
                                 w.Context->Monitor->poll().testAdrStep[0] == live::AdrStep::Analog);
         ++i)
      w.Context->Monitor->pollTick();
    const size_t from = recording.requests.size();
    const long rxBefore = w.Context->Monitor->poll().rxCnt[0] + w.Context->Monitor->poll().rxCnt[1];
    const auto start = Clock::now();
    for (int i = 0; i < kLinePacks * kLineRounds * 4; ++i)
      w.Context->Monitor->pollTick();
    pollSeconds = usSince(start) / 1e6;
    const long replies = w.Context->Monitor->poll().rxCnt[0] + w.Context->Monitor->poll().rxCnt[1] - rxBefore;
    w.Context->Link.commApi = w.Context->CommDll.get();
    const long expected = long(kLinePacks) * kLineRounds * 3;
    if (replies != expected) {
      std::printf("bench_monitor: the poll got %ld of %ld replies on the paced line\n", replies, expected);
      return false;
    }
    // The window lets go of the port; the reference takes the same line.
    w.Context->CommDll->CloseComm();
    w.Context->Link.portConnected = false;
    referenceSeconds = stopAndWait(productLine.slavePath(), recording, from);
    if (referenceSeconds <= 0) {
      std::printf("bench_monitor: the stop-and-wait exchange did not get its replies\n");
      return false;
    }
  }
  bus.stop();
  paced.stop();
  ::close(bmsSide);
  return true;
}

} // namespace

int main(int argc, char **argv) {
  const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
  // Shown and drawn on a server of its own, whatever the user's display.
  PrivateXvfb xvfb;
  if (!xvfb.start()) {
    std::printf("bench_monitor: no Xvfb server could be started\n");
    return 1;
  }
  qputenv("DISPLAY", QByteArray::fromStdString(xvfb.display()));
  qputenv("QT_QPA_PLATFORM", "xcb");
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
  InstantLine line;
  for (int a = 0; a < 16; ++a)
    line.model.setPack(uint8_t(a), benchPack(a));
  {
    TForm_Main w(env);
    w.Context->Link.commApi = &line;
    w.Context->Link.commApiOk = true;
    w.Context->Link.portConnected = true;
    line.cid1 = w.Context->Link.ttCid1;
    w.Page_Config->ChBox_AutoSaveEn->setChecked(true);
    w.Page_Config->CBox_NumOfRF->setCurrentIndex(9);
    w.Page_Config->CBox_NumOfRFChange();
    w.resize(1280, 800);
    w.show();
    if (!runUntil([&] { return w.windowHandle() && w.windowHandle()->isExposed(); }, 10000)) {
      std::printf("bench_monitor: the window was not shown\n");
      return 1;
    }

    // 1. Work per pack, window shown.
    std::printf(
        "Window shown (1280 x 800, Xvfb), 24 cells a pack, records on; median of %d repeats of 16 pack "
        "cycles:\n",
        repeats);
    struct Case {
      int packs;
      QWidget *page;
      const char *pageName;
      CycleShares shares;
    } cases[] = {{1, w.Page_BatInfo->TabSheet_SinglePack, "single-pack page", {}},
                 {16, w.Page_BatInfo->TabSheet_SinglePack, "single-pack page", {}},
                 {1, w.Page_BatInfo->Page_MultiPacks, "multi-pack page", {}},
                 {16, w.Page_BatInfo->Page_MultiPacks, "multi-pack page", {}}};
    for (Case &c : cases) {
      pollPacks(w, c.packs, c.page);
      if (!measureCycles(w, repeats, c.shares)) {
        std::printf("bench_monitor: the poll did not run its cycle (%d packs, %s)\n", c.packs, c.pageName);
        return 1;
      }
      std::printf("  %2d pack%s, %-16s: decode + publish + repaint %6.3f %% of a 200 ms tick; version tick "
                  "%6.3f %%\n",
                  c.packs, c.packs == 1 ? " " : "s", c.pageName, c.shares.decodeAndPublish, c.shares.version);
    }
    if (recordBytes(dir.path()) == 0) {
      std::fprintf(stderr, "bench_monitor: no record was written\n");
      return 1;
    }
    for (const Case &c : cases)
      if (c.packs == 16)
        printFigure(std::string("Orvane publish step (decode, displays, record, repaint), 16 packs, ") +
                        c.pageName + ", window shown / 200 ms poll tick",
                    c.shares.decodeAndPublishRepeats, FigureAim::AtMost, 1.0, "%.3f", " %");

    // 3. Memory: records on with 300 records a file, so files are begun again and again.
    pollPacks(w, 16, w.Page_BatInfo->TabSheet_SinglePack);
    w.Page_Config->CBox_NumOfRF->setCurrentIndex(4);
    w.Page_Config->CBox_NumOfRFChange();
    constexpr long kExchanges = 100000, kWarmUp = 10000;
    auto poll = [&](long until) {
      while (line.exchanges < until) {
        clockMs += 200;
        w.Context->Monitor->pollTick();
        if (w.Context->Monitor->poll().testAdrIdx == 0)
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
    printFigure("Orvane resident memory growth over 100 000 polled exchanges, 16 packs, records on",
                {growthKiB / 1024.0}, FigureAim::AtMost, 1.0, "%.2f", " MiB");
  }

  // 2. The poll on a paced line against stop-and-wait, three times over.
  std::vector<double> lineRatios;
  for (int round = 0; round < 3; ++round) {
    double pollSeconds = 0, referenceSeconds = -1;
    QString settings;
    if (!measureLine(pollSeconds, referenceSeconds, settings))
      return 1;
    std::printf(
        "Poll over a paced line (%s, 8N1), %d packs x %d cycles: %.3f s; stop-and-wait of the same frames "
        "reading each reply by its length: %.3f s\n",
        settings.toUtf8().constData(), kLinePacks, kLineRounds, pollSeconds, referenceSeconds);
    lineRatios.push_back(referenceSeconds / pollSeconds);
  }
  printFigure("Orvane live poll cycle on a paced line, stop-and-wait time / poll time", lineRatios,
              FigureAim::AtLeast, 0.97);
  return 0;
}
