// Reads entries of one app from the simulated history store over a paced line (at 9600 and at
// 115200 baud, or at the rate given as the first argument), in rounds on the same line: each round
// first with a plain stop-and-wait reader of the same protocol written here (each reply read by
// its length field), then through Orvane's window, the real Comm library and the page's own
// timers. Then, at 115200 baud, Orvane reads 600 entries clean and again with one reply in 100
// lost on the line (it arrives spoiled): the figure is what a loss adds. Usage:
// bench_history [baud [entries [rounds [lossEvery]]]] (with lossEvery: only that read with losses).
//
// The floor of a read is the time the bytes that crossed the line need at baud/10 bytes a second,
// the read's own wait (the quiet second after the terminate request) and the time the far side
// (the paced line and the store behind it) took beyond its line time, as the line saw it: from
// the request's last byte due at the store to the reply's first byte back from it, and how late
// the line put each frame's last byte out. So the figure measures the reader, not its peer.
// Each exchange is split into its parts (the far side's, the reader's; for Orvane its library
// calls too), and each figure is the median over the rounds with their spread. Orvane's window is
// shown on a private Xvfb server, on the history page, as a user sees it (offscreen only when no
// server starts, which is said). The aim is set against the plain reader; the time over the floor
// is printed beside it without one (a plain reader on a pseudo-terminal is itself a few percent
// above that floor).
#include "../Figure.h"
#include "../PrivateXvfb.h"
#include "../RunUntil.h"
#include "ConfigPage.h"
#include "DllLoad.h"
#include "HistoryPage.h"
#include "LinePath.h"
#include "MultiMonitor.h"
#include "PacedLine.h"
#include "PortMap.h"
#include "PtyPair.h"
#include "SimHistoryDemo.h"
#include "SimHistoryStore.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <poll.h>
#include <termios.h>
#include <thread>
#include <time.h>
#include <unistd.h>

namespace {

constexpr double kAimPlainRatio = 0.97;
constexpr double kAimSecondsPerLoss = 1.5; // a terminate, its quiet second and a start
constexpr int kTerminateWaitMs = 1000;
constexpr int kReplyWaitMs = 1000;

// A history frame's whole length from its first 6 bytes (no address byte), 0 while unknown.
size_t frameLength(const std::vector<uint8_t> &bytes) {
  if (bytes.size() < 6)
    return 0;
  return 8u + (bytes[4] | bytes[5] << 8);
}

int64_t nowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The store's own answering time of one request: from the read that brought the request's last
// byte to the write of the reply's first byte (steady clock, nanoseconds).
struct StoreAnswer {
  int64_t lastInNs = 0;
  int64_t firstOutNs = 0;
};

class StoreAnswers {
public:
  void add(StoreAnswer a) {
    std::lock_guard<std::mutex> lock(mutex_);
    answers_.push_back(a);
  }
  std::vector<StoreAnswer> all() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return answers_;
  }

private:
  mutable std::mutex mutex_;
  std::vector<StoreAnswer> answers_;
};

// The store on the far end of the paced line; like a BMS, it takes a request as soon as the
// frame's length says it is whole.
void serveStore(const std::string &path, SimHistoryStore &store, std::atomic<bool> &stop,
                StoreAnswers &answers) {
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY);
  if (fd < 0)
    return;
  termios t{};
  if (::tcgetattr(fd, &t) == 0) {
    ::cfmakeraw(&t);
    ::tcsetattr(fd, TCSANOW, &t);
  }
  std::vector<uint8_t> chunk;
  int64_t lastInNs = 0;
  while (!stop) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 50) > 0 && (p.revents & POLLIN)) {
      uint8_t buf[1024];
      const ssize_t n = ::read(fd, buf, sizeof buf);
      lastInNs = nowNs();
      if (n > 0)
        chunk.insert(chunk.end(), buf, buf + n);
    }
    if (chunk.size() >= 2 && (chunk[0] != 'Z' || chunk[1] != 'V'))
      chunk.clear(); // not a frame's start: drop it
    const size_t whole = frameLength(chunk);
    if (whole == 0 || chunk.size() < whole)
      continue;
    if (auto reply = store.handle(std::vector<uint8_t>(chunk.begin(), chunk.begin() + long(whole)));
        reply && !reply->empty()) {
      answers.add({lastInNs, nowNs()});
      if (::write(fd, reply->data(), reply->size()) < 0)
        break;
    }
    chunk.erase(chunk.begin(), chunk.begin() + long(whole));
  }
  ::close(fd);
}

// The plain reader: one request, then its reply read by its length, as fast as the line allows.
class PlainReader {
public:
  explicit PlainReader(int fd) : fd_(fd) {}

  // The read of Orvane's machine without its timers: terminate, the quiet second, select the
  // app, start the transfer, acknowledge each block until the store answers with code 3.
  // Returns the entries received, or -1 when the store stopped answering.
  int read(uint8_t app, uint32_t from, uint32_t to) {
    send({5});
    std::this_thread::sleep_for(std::chrono::milliseconds(kTerminateWaitMs));
    send({1, app});
    auto r = receive();
    if (!r || (*r)[3] != 0xA4)
      return -1;
    send({2, app, uint8_t(from >> 16), uint8_t(from >> 8), uint8_t(from), uint8_t(to >> 16), uint8_t(to >> 8),
          uint8_t(to)});
    int entries = 0;
    for (;;) {
      r = receive();
      if (!r)
        return -1;
      if ((*r)[3] == 0xA4)
        return entries;
      ++entries;
      send({4, 0});
    }
  }

private:
  void send(std::vector<uint8_t> head) {
    head.resize(8, 0xFF);
    const std::vector<uint8_t> f = SimHistoryStore::frame(std::nullopt, 0xA4, head);
    if (::write(fd_, f.data(), f.size()) != ssize_t(f.size()))
      std::fprintf(stderr, "bench_history: plain reader: write failed\n");
  }
  std::optional<std::vector<uint8_t>> receive() {
    std::vector<uint8_t> got;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReplyWaitMs);
    for (;;) {
      const size_t whole = frameLength(got);
      if (whole && got.size() >= whole) {
        got.resize(whole);
        const uint16_t crc = SimHistoryStore::crcModbus(std::vector<uint8_t>(got.begin(), got.end() - 2));
        if (got[whole - 2] != (crc & 0xFF) || got[whole - 1] != (crc >> 8))
          return std::nullopt;
        return got;
      }
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      pollfd p{fd_, POLLIN, 0};
      if (left.count() <= 0 || ::poll(&p, 1, int(left.count())) <= 0)
        return std::nullopt;
      uint8_t buf[512];
      const ssize_t n = ::read(fd_, buf, sizeof buf);
      if (n > 0)
        got.insert(got.end(), buf, buf + n);
    }
  }
  int fd_;
};

double plainRead(const std::string &slavePath, int entries, PacedLine &line, uint64_t &bytes) {
  const int fd = ::open(slavePath.c_str(), O_RDWR | O_NOCTTY);
  if (fd < 0)
    return -1;
  termios t{};
  ::tcgetattr(fd, &t);
  ::cfmakeraw(&t);
  ::tcsetattr(fd, TCSANOW, &t);
  const uint64_t before = line.bytesAtoB() + line.bytesBtoA();
  QElapsedTimer clock;
  clock.start();
  const int got = PlainReader(fd).read(0, 1, uint32_t(entries));
  const double seconds = clock.nsecsElapsed() / 1e9;
  bytes = line.bytesAtoB() + line.bytesBtoA() - before;
  ::close(fd);
  return got == entries ? seconds : -1;
}

} // namespace

namespace {
// Orvane's calls into the serial library, timed on the steady clock only (read without a system
// call), so the timing adds next to nothing to the read it times.
struct LibraryCall {
  bool send = false;
  int32_t count = 0; // bytes written or received
  int64_t startNs = 0, endNs = 0;
};

class TimedLine : public ForwardingCommApi {
public:
  explicit TimedLine(ICommApi &real) : ForwardingCommApi(real) { calls.reserve(1 << 16); }
  int32_t CommOutputByte(const uint8_t *bytes, int32_t count) override {
    const int64_t start = nowNs();
    const int32_t n = ForwardingCommApi::CommOutputByte(bytes, count);
    calls.push_back({true, n, start, nowNs()});
    return n;
  }
  int32_t CommInputByte(uint8_t *buffer, int32_t waitMs) override {
    const int64_t start = nowNs();
    const int32_t n = ForwardingCommApi::CommInputByte(buffer, waitMs);
    calls.push_back({false, n, start, nowNs()});
    return n;
  }
  std::vector<LibraryCall> calls;
};

// Sums over the exchanges of one read (nanoseconds), each request with its reply.
struct ExchangeParts {
  int exchanges = 0;
  int64_t requestLine = 0, requestLate = 0; // the request's line time, and how late its last byte went out
  int64_t farEnd = 0;   // the request's last byte out to the store, to the reply's first byte from it
  int64_t storeOwn = 0; // of which the store's own answering (from its read to its write)
  int64_t replyLine = 0, replyLate = 0;
  int64_t nearEnd = 0; // the reply's last byte out to the reader, to the next request's first byte in
  // Orvane only: its library calls within nearEnd and the reply
  int64_t receiveTail = 0;  // the reply's last byte out to the receive's return
  int64_t between = 0;      // the receive's return to the next send call (decoding, lines, timer, window)
  int64_t sendToLine = 0;   // the send call to the request's first byte on the line
  int64_t sentToLine = 0;   //   of which after the call returned (the paced line noticing the bytes)
  int64_t receiveCalls = 0; // receive calls per reply, summed

  // What the far side took beyond the line's time.
  int64_t peer() const { return requestLate + farEnd + replyLate; }
};

template <typename T, typename Key> const T *lastAtOrBefore(const std::vector<T> &v, int64_t t, Key key) {
  const T *found = nullptr;
  for (const T &x : v) {
    if (key(x) > t)
      break;
    found = &x;
  }
  return found;
}

// Splits the exchanges between fromNs and toNs into their parts, as the line, the store and
// (when given) Orvane's library calls saw them.
ExchangeParts splitExchanges(const PacedLine &line, const StoreAnswers &store, int64_t fromNs, int64_t toNs,
                             const std::vector<LibraryCall> *calls) {
  ExchangeParts e;
  std::vector<PacedLine::Burst> requests, replies;
  for (const auto &b : line.bursts(true))
    if (b.firstInNs >= fromNs && b.lastOutNs <= toNs)
      requests.push_back(b);
  for (const auto &b : line.bursts(false))
    if (b.firstInNs >= fromNs && b.lastOutNs <= toNs)
      replies.push_back(b);
  const std::vector<StoreAnswer> answers = store.all();
  size_t call = 0;
  for (const PacedLine::Burst &reply : replies) {
    const PacedLine::Burst *request =
        lastAtOrBefore(requests, reply.firstInNs, [](const PacedLine::Burst &b) { return b.lastOutNs; });
    const StoreAnswer *answer =
        lastAtOrBefore(answers, reply.firstInNs, [](const StoreAnswer &a) { return a.firstOutNs; });
    if (!request || !answer)
      continue;
    ++e.exchanges;
    e.requestLine += request->lastDueNs - request->firstInNs;
    e.requestLate += request->lastOutNs - request->lastDueNs;
    e.farEnd += reply.firstInNs - request->lastOutNs;
    e.storeOwn += answer->firstOutNs - answer->lastInNs;
    e.replyLine += reply.lastDueNs - reply.firstInNs;
    e.replyLate += reply.lastOutNs - reply.lastDueNs;
    const PacedLine::Burst *next = nullptr;
    for (const auto &b : requests)
      if (b.firstInNs > reply.lastOutNs) {
        next = &b;
        break;
      }
    if (next)
      e.nearEnd += next->firstInNs - reply.lastOutNs;
    if (!calls)
      continue;
    // The receive calls that ended after the reply began, up to the next send.
    const LibraryCall *lastReceive = nullptr, *nextSend = nullptr;
    for (; call < calls->size(); ++call) {
      const LibraryCall &c = (*calls)[call];
      if (c.send && c.startNs > reply.firstInNs) {
        nextSend = &c;
        break;
      }
      if (!c.send && c.endNs >= reply.firstInNs) {
        ++e.receiveCalls;
        lastReceive = &c;
      }
    }
    if (lastReceive)
      e.receiveTail += lastReceive->endNs - reply.lastOutNs;
    if (lastReceive && nextSend && next) {
      e.between += nextSend->startNs - lastReceive->endNs;
      e.sendToLine += next->firstInNs - nextSend->startNs;
      e.sentToLine += next->firstInNs - nextSend->endNs;
    }
  }
  return e;
}

void printParts(const char *who, const ExchangeParts &e) {
  const double n = e.exchanges > 0 ? e.exchanges : 1;
  auto us = [n](int64_t ns) { return ns / n / 1000.0; };
  std::printf(
      "  %s, %d exchanges, mean us each: request's line time %.0f, far side %.0f (request out %.0f late, "
      "store's turn %.0f of which its own %.1f, reply out %.0f late), reply's line time %.0f, reader's "
      "side %.0f\n",
      who, e.exchanges, us(e.requestLine), us(e.peer()), us(e.requestLate), us(e.farEnd), us(e.storeOwn),
      us(e.replyLate), us(e.replyLine), us(e.nearEnd));
  if (e.receiveCalls)
    std::printf(
        "    reader's side: reply's last byte to the receive's return %.0f (%.1f receive calls a reply), "
        "to the next send call %.0f, send call to the line %.0f (after its return %.0f)\n",
        us(e.receiveTail), e.receiveCalls / n, us(e.between), us(e.sendToLine), us(e.sentToLine));
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

int runAt(int baud, int entries, int rounds, bool shown, int lossEvery = 0) {
  PtyPair orvaneSide, storeSide;
  PacedLine line(orvaneSide.masterFd(), storeSide.masterFd(), baud);
  line.recordBursts(true);
  if (!orvaneSide.ok() || !storeSide.ok() || !line.start()) {
    std::fprintf(stderr, "bench_history: no paced line\n");
    return 1;
  }
  SimHistoryStore store(1);
  simhistory::fillDemoStore(store, entries);
  std::atomic<bool> stop{false};
  StoreAnswers answers;
  std::thread storeThread(serveStore, storeSide.slavePath(), std::ref(store), std::ref(stop),
                          std::ref(answers));
  auto finish = [&](int code) {
    stop = true;
    storeThread.join();
    line.stop();
    return code;
  };

  QTemporaryDir dir;
  QFile cfgFile(dir.filePath(QStringLiteral("RtdsDemo.txt")));
  cfgFile.open(QIODevice::WriteOnly);
  cfgFile.write(QByteArray::fromStdString(simhistory::demoConfigText()));
  cfgFile.close();
  PortMap::setDiscoveryEnabled(false);
  PortMap::setPort(3, orvaneSide.slavePath());
  TFormMainEnv env;
  env.programDir = dir.path();
  env.commLibraryDir = QCoreApplication::applicationDirPath();
  env.messageBox = [](QMessageBox::Icon, const QString &, const QString &, QMessageBox::StandardButtons) {
    return QMessageBox::Yes;
  };
  env.fileDialog = [&](FileDialogKind, const QString &, const QString &, const QString &) {
    return cfgFile.fileName();
  };
  TForm_Main w(env);
  w.resize(1280, 800);
  w.show();
  if (!runUntil([&] { return w.windowHandle() && w.windowHandle()->isExposed(); }, 10000)) {
    std::fprintf(stderr, "bench_history: the window was not shown\n");
    return finish(1);
  }
  w.Page_Config->CBox_Port->setCurrentIndex(w.Page_Config->CBox_Port->findText(QStringLiteral("COM3")));
  w.Page_Config->CBox_Baud->setCurrentIndex(w.Page_Config->CBox_Baud->findText(QString::number(baud)));
  w.Page_Config->CBox_ByteInt->setCurrentIndex(8); // 10 ms of quiet end a reply, as in the demo
  w.Page_Config->But_ConnectClick();
  if (!w.Context->Link.portConnected || w.Page_Config->CBox_Baud->currentText().toInt() != baud) {
    std::fprintf(stderr, "bench_history: the port did not open at %d baud (libComm.so beside the program?)\n",
                 baud);
    return finish(1);
  }
  w.Page_History->History.csvFolder = dir.path();
  w.Page_History->But_HD_OpenCfgFileClick();
  QEventLoop settle;
  QTimer::singleShot(1500, &settle, &QEventLoop::quit); // the store-information pass
  settle.exec();
  w.PageCtrl_Config->setCurrentWidget(w.TabSheet_HistroyData);
  w.Page_History->CBox_HD_AppID->setCurrentIndex(0);
  w.Page_History->Edit_HD_EF->setText(QStringLiteral("1"));
  w.Page_History->Edit_HD_TO->setText(QString::number(entries));

  // One read through the window, from the click on Start to its last log line (seconds). Its end
  // is seen from that line (the message, then the file saved), not by polling: a timer in the
  // window's own event loop would be counted against the read.
  auto orvaneRead = [&]() {
    QElapsedTimer clock;
    clock.start();
    QEventLoop reading;
    qint64 endNs = -1;
    const QMetaObject::Connection ended =
        QObject::connect(w.Page_History->REdit_HD_Info, &QTextEdit::textChanged, [&] {
          if (!w.Page_History->History.reader.running()) {
            endNs = clock.nsecsElapsed();
            QTimer::singleShot(0, &reading, &QEventLoop::quit);
          }
        });
    QTimer::singleShot(900000, &reading, &QEventLoop::quit);
    w.Page_History->But_HD_RBEStartClick();
    reading.exec();
    QObject::disconnect(ended);
    return (endNs >= 0 ? endNs : clock.nsecsElapsed()) / 1e9;
  };
  std::vector<double> lineRatios, waitRatios, floorRatios, plainFloorRatios, peerSeconds, plainRatios, lossCosts;
  for (int round = 0; round < rounds; ++round) {
    // Orvane alone: a clean read, then one with one reply in `lossEvery` lost on the line (it
    // arrives spoiled); each loss costs a new transfer.
    if (lossEvery > 0) {
      const double clean = orvaneRead();
      store.spoilEveryNthBlock(lossEvery);
      const int sentBefore = store.blocksSent();
      const double lossy = orvaneRead();
      const int losses = store.spoiledBlocks();
      store.clearFaults();
      const HDReadMachine &m = w.Page_History->History.reader;
      if (!m.whole() || losses == 0) {
        std::fprintf(stderr, "bench_history: the read with losses did not end whole (%d losses)\n%s\n", losses,
                     qPrintable(w.Page_History->REdit_HD_Info->toPlainText()));
        return finish(1);
      }
      std::printf("round %d: %d entries at %d baud: clean %.3f s; with %d replies lost of %d blocks sent %.3f s "
                  "(%d new transfers), %.3f s a loss\n",
                  round + 1, entries, baud, clean, losses, store.blocksSent() - sentBefore, lossy, m.goBacks(),
                  (lossy - clean) / losses);
      lossCosts.push_back((lossy - clean) / losses);
      continue;
    }
    // The plain reader takes the line while Orvane has let go of the port.
    w.Context->CommDll->CloseComm();
    w.Context->Link.portConnected = false;
    uint64_t plainBytes = 0;
    const int64_t plainFrom = nowNs();
    const double plainSeconds = plainRead(orvaneSide.slavePath(), entries, line, plainBytes);
    const int64_t plainTo = nowNs();
    if (plainSeconds < 0) {
      std::fprintf(stderr, "bench_history: the plain reader did not complete\n");
      return finish(1);
    }
    if (!LineReopen(w.Context->Link, uint32_t(baud))) {
      std::fprintf(stderr, "bench_history: the port did not open again\n");
      return finish(1);
    }

    TimedLine timed(*w.Context->Link.commApi);
    w.Context->Link.commApi = &timed;
    const uint64_t bytesBefore = line.bytesAtoB() + line.bytesBtoA();
    const int64_t orvaneFrom = nowNs();
    const double seconds = orvaneRead();
    const int64_t orvaneTo = nowNs();
    w.Context->Link.commApi = w.Context->CommDll.get();
    const uint64_t bytes = line.bytesAtoB() + line.bytesBtoA() - bytesBefore;

    const HDReadMachine &m = w.Page_History->History.reader;
    if (m.end != HDReadEnd::Complete || m.missingCount() != 0) {
      std::fprintf(stderr,
                   "bench_history: the read did not complete (end %d, %d entries, %lld missing)\n%s\n",
                   int(m.end), m.recvEntryCnt, static_cast<long long>(m.missingCount()),
                   qPrintable(w.Page_History->REdit_HD_Info->toPlainText()));
      return finish(1);
    }
    const ExchangeParts plainParts = splitExchanges(line, answers, plainFrom, plainTo, nullptr);
    const ExchangeParts orvaneParts = splitExchanges(line, answers, orvaneFrom, orvaneTo, &timed.calls);
    const double lineSeconds = bytes / (baud / 10.0);
    const double waitsSeconds = lineSeconds + kTerminateWaitMs / 1000.0;
    const double floorSeconds = waitsSeconds + orvaneParts.peer() / 1e9;
    const double plainFloorSeconds =
        plainBytes / (baud / 10.0) + kTerminateWaitMs / 1000.0 + plainParts.peer() / 1e9;
    std::printf(
        "round %d: %d entries at %d baud, %llu bytes over the line (plain reader: %llu): Orvane %.3f s, "
        "plain reader %.3f s; line and waits %.3f s, far side's time beyond the line %.3f s (in the plain "
        "reader's read %.3f s)\n",
        round + 1, entries, baud, static_cast<unsigned long long>(bytes),
        static_cast<unsigned long long>(plainBytes), seconds, plainSeconds, waitsSeconds,
        orvaneParts.peer() / 1e9, plainParts.peer() / 1e9);
    printParts("plain reader", plainParts);
    printParts("Orvane", orvaneParts);
    lineRatios.push_back(lineSeconds / seconds);
    waitRatios.push_back(seconds / waitsSeconds);
    floorRatios.push_back(seconds / floorSeconds);
    plainFloorRatios.push_back(plainSeconds / plainFloorSeconds);
    peerSeconds.push_back(orvaneParts.peer() / 1e9);
    plainRatios.push_back(plainSeconds / seconds);
  }
  if (lossEvery > 0) {
    printFigure("Orvane history read of " + std::to_string(entries) + " entries at " + std::to_string(baud) +
                    " baud, window " + (shown ? "shown" : "OFFSCREEN") + ", one reply in " +
                    std::to_string(lossEvery) + " lost: seconds a loss adds to the clean read",
                lossCosts, FigureAim::AtMost, kAimSecondsPerLoss, "%.2f", " s");
    return finish(0);
  }
  std::printf(
      "medians over %d rounds at %d baud: Orvane / (line + waits) %.3f, far side's time beyond the line "
      "%.3f s, plain reader / its floor %.3f\n",
      rounds, baud, median(waitRatios), median(peerSeconds), median(plainFloorRatios));
  const std::string at = "Orvane history read at " + std::to_string(baud) + " baud, window " +
                         (shown ? "shown" : "OFFSCREEN") + ", ";
  std::vector<double> linePercents;
  for (const double r : lineRatios)
    linePercents.push_back(100.0 * r);
  printFigure(at + "share of the line's limit", linePercents, FigureAim::None, 0, "%.1f", " %");
  char far[64];
  std::snprintf(far, sizeof far, "(far side %.3f s)", median(peerSeconds));
  printFigure(at + "time / time the line, its waits and the far side impose " + far, floorRatios,
              FigureAim::None, 0);
  printFigure(at + "plain stop-and-wait reader's time / Orvane's", plainRatios, FigureAim::AtLeast,
              kAimPlainRatio);
  return finish(0);
}
} // namespace

int main(int argc, char **argv) {
  PrivateXvfb xvfb;
  const bool shown = showOnPrivateServer(xvfb, "bench_history");
  QApplication app(argc, argv);
  // Both rates unless one is given; about 20 s of line time at either.
  const std::vector<int> rates =
      argc > 1 ? std::vector<int>{std::atoi(argv[1])} : std::vector<int>{9600, 115200};
  const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
  int status = 0;
  if (argc > 4) // one read with losses only
    return runAt(rates[0], argc > 2 ? std::atoi(argv[2]) : 600, rounds, shown, std::max(1, std::atoi(argv[4])));
  for (const int baud : rates)
    status |= runAt(baud, argc > 2 ? std::atoi(argv[2]) : (baud < 19200 ? 400 : 4000), rounds, shown);
  // What lost replies cost: 600 entries at 115200 baud, one reply in 100 lost.
  if (argc <= 1)
    status |= runAt(115200, 600, rounds, shown, 100);
  return status;
}
