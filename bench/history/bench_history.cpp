// Reads entries of one app from the simulated history store over a paced line (at 9600 and at
// 115200 baud, or at the rate given as the first argument), twice in the same run on the same line:
// first with a plain stop-and-wait reader of the same protocol written here (each reply read by
// its length field), then through Orvane's window, the real Comm library and the page's own
// timers. Prints Orvane's share of the line's limit (the time the bytes that crossed the line
// need at baud/10 bytes a second, over the time the read took), its time over the floor that the
// line and the read's own wait (the quiet second after the terminate request) impose, and the
// plain reader's time over Orvane's.
#include "HistoryPage.h"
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
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr double kAimFloorRatio = 1.05;
constexpr double kAimPlainRatio = 0.97;
constexpr int kTerminateWaitMs = 1000;
constexpr int kReplyWaitMs = 1000;

// A history frame's whole length from its first 6 bytes (no address byte), 0 while unknown.
size_t frameLength(const std::vector<uint8_t> &bytes) {
  if (bytes.size() < 6)
    return 0;
  return 8u + (bytes[4] | bytes[5] << 8);
}

// The store on the far end of the paced line; like a BMS, it takes a request as soon as the
// frame's length says it is whole.
void serveStore(const std::string &path, SimHistoryStore &store, std::atomic<bool> &stop) {
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY);
  if (fd < 0)
    return;
  termios t{};
  if (::tcgetattr(fd, &t) == 0) {
    ::cfmakeraw(&t);
    ::tcsetattr(fd, TCSANOW, &t);
  }
  std::vector<uint8_t> chunk;
  while (!stop) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 50) > 0 && (p.revents & POLLIN)) {
      uint8_t buf[1024];
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n > 0)
        chunk.insert(chunk.end(), buf, buf + n);
    }
    if (chunk.size() >= 2 && (chunk[0] != 'Z' || chunk[1] != 'V'))
      chunk.clear(); // not a frame's start: drop it
    const size_t whole = frameLength(chunk);
    if (whole == 0 || chunk.size() < whole)
      continue;
    if (auto reply = store.handle(std::vector<uint8_t>(chunk.begin(), chunk.begin() + long(whole)));
        reply && !reply->empty())
      if (::write(fd, reply->data(), reply->size()) < 0)
        break;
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
int runAt(int baud, int entries) {
  PtyPair orvaneSide, storeSide;
  PacedLine line(orvaneSide.masterFd(), storeSide.masterFd(), baud);
  if (!orvaneSide.ok() || !storeSide.ok() || !line.start()) {
    std::fprintf(stderr, "bench_history: no paced line\n");
    return 1;
  }
  SimHistoryStore store(1);
  simhistory::fillDemoStore(store, entries);
  std::atomic<bool> stop{false};
  std::thread storeThread(serveStore, storeSide.slavePath(), std::ref(store), std::ref(stop));
  auto finish = [&](int code) {
    stop = true;
    storeThread.join();
    line.stop();
    return code;
  };

  uint64_t plainBytes = 0;
  const double plainSeconds = plainRead(orvaneSide.slavePath(), entries, line, plainBytes);
  if (plainSeconds < 0) {
    std::fprintf(stderr, "bench_history: the plain reader did not complete\n");
    return finish(1);
  }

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
  w.CBox_Port->setCurrentIndex(w.CBox_Port->findText(QStringLiteral("COM3")));
  w.CBox_Baud->setCurrentIndex(w.CBox_Baud->findText(QString::number(baud)));
  w.CBox_ByteInt->setCurrentIndex(8); // 10 ms of quiet end a reply, as in the demo
  w.But_ConnectClick();
  if (!w.CommConnected || w.CBox_Baud->currentText().toInt() != baud) {
    std::fprintf(stderr, "bench_history: the port did not open at %d baud (libComm.so beside the program?)\n",
                 baud);
    return finish(1);
  }
  w.Page_History->History.csvFolder = dir.path();
  w.Page_History->But_HD_OpenCfgFileClick();
  QEventLoop settle;
  QTimer::singleShot(1500, &settle, &QEventLoop::quit); // the store-information pass
  settle.exec();

  w.Page_History->CBox_HD_AppID->setCurrentIndex(0);
  w.Page_History->Edit_HD_EF->setText(QStringLiteral("1"));
  w.Page_History->Edit_HD_TO->setText(QString::number(entries));
  const uint64_t bytesBefore = line.bytesAtoB() + line.bytesBtoA();
  QElapsedTimer clock;
  clock.start();
  w.Page_History->But_HD_RBEStartClick();
  QEventLoop reading;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (!w.Page_History->History.reader.running() || clock.elapsed() > 900000)
      reading.quit();
  });
  poll.start(5);
  reading.exec();
  const double seconds = clock.nsecsElapsed() / 1e9;
  const uint64_t bytes = line.bytesAtoB() + line.bytesBtoA() - bytesBefore;

  const HDReadMachine &m = w.Page_History->History.reader;
  if (m.end != HDReadEnd::Complete || m.missingCount() != 0) {
    std::fprintf(stderr, "bench_history: the read did not complete (end %d, %d entries, %lld missing)\n%s\n",
                 int(m.end), m.recvEntryCnt, static_cast<long long>(m.missingCount()),
                 qPrintable(w.Page_History->REdit_HD_Info->toPlainText()));
    return finish(1);
  }
  const double lineSeconds = bytes / (baud / 10.0);
  const double floorSeconds = lineSeconds + kTerminateWaitMs / 1000.0;
  std::printf("%d entries read at %d baud: %llu bytes over the line (plain reader: %llu), Orvane %.2f s, "
              "plain reader %.2f s, floor %.2f s; replies end after 10 ms of quiet\n",
              entries, baud, static_cast<unsigned long long>(bytes),
              static_cast<unsigned long long>(plainBytes), seconds, plainSeconds, floorSeconds);
  std::printf(
      "FIGURE Orvane history read at %d baud, share of the line's limit: %.1f %% (aim: none set) no aim\n",
      baud, 100.0 * lineSeconds / seconds);
  const double floorRatio = seconds / floorSeconds;
  std::printf(
      "FIGURE Orvane history read at %d baud, time / time the line and its waits impose: %.3f (aim: at "
      "most %.2f) %s\n",
      baud, floorRatio, kAimFloorRatio, floorRatio <= kAimFloorRatio ? "met" : "NOT MET");
  const double plainRatio = plainSeconds / seconds;
  std::printf(
      "FIGURE Orvane history read at %d baud, plain stop-and-wait reader's time / Orvane's: %.3f (aim: at "
      "least %.2f) %s\n",
      baud, plainRatio, kAimPlainRatio, plainRatio >= kAimPlainRatio ? "met" : "NOT MET");
  return finish(0);
}
} // namespace

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // Both rates unless one is given; about 20 s of line time at either.
  const std::vector<int> rates =
      argc > 1 ? std::vector<int>{std::atoi(argv[1])} : std::vector<int>{9600, 115200};
  int status = 0;
  for (const int baud : rates)
    status |= runAt(baud, argc > 2 ? std::atoi(argv[2]) : (baud < 19200 ? 400 : 4000));
  return status;
}
