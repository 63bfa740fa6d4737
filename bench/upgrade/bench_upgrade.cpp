// Upgrades a 64 KiB image through the window, the real serial library and a paced serial line
// (115200 baud boot rate, 8N1) to the simulated boot loader, at 256 and 1024-byte packets and at
// byte intervals of 2, 10 and 60 ms. The window is shown on a private Xvfb server, on the upgrade
// page, as a user sees it (offscreen only when no server starts, which is said). Each packet
// phase is set against a plain stop-and-wait sender on the same line, the two taking turns in
// each round: it writes each packet frame and reads the reply by its length field, nothing else.
// The figure is the sender's time over the window's (1 means the window is as fast as the line
// and the boot loader allow one exchange at a time), the median of the rounds with their spread.
// Usage: bench_upgrade [bootBaud [rounds]]
#include "../Figure.h"
#include "../PrivateXvfb.h"
#include "../RunUntil.h"
#include "DllLoad.h"
#include "MultiMonitor.h"
#include "PacedLine.h"
#include "PortMap.h"
#include "PtyPair.h"
#include "SimBms.h"
#include "SimBoot.h"
#include "UpgradePage.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {
constexpr int kImageSize = 64 * 1024;
constexpr double kAim = 0.97;
constexpr uint8_t kDevType = 10, kDevAdr = 1;

int64_t steadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Forwards to the real library and notes when the packet phase starts and ends.
class TimingLine : public ForwardingCommApi {
public:
  explicit TimingLine(ICommApi &real) : ForwardingCommApi(real) {}
  int32_t CommOutputByte(const uint8_t *bytes, int32_t count) override {
    const int64_t now = steadyNs();
    if (lastWasPacket_) { // the window's own time from the reply to this packet
      ownNs += now - lastPacketReplyNs;
      ++owns;
    }
    lastWasPacket_ = count > 4 && bytes[4] == 0xA2;
    if (lastWasPacket_ && firstPacketNs < 0)
      firstPacketNs = now;
    return ForwardingCommApi::CommOutputByte(bytes, count);
  }
  int32_t CommInputByte(uint8_t *buffer, int32_t waitMs) override {
    const int32_t n = ForwardingCommApi::CommInputByte(buffer, waitMs);
    if (lastWasPacket_)
      lastPacketReplyNs = steadyNs();
    return n;
  }

  int64_t firstPacketNs = -1, lastPacketReplyNs = -1;
  int64_t ownNs = 0; // summed over the packets after the first
  int owns = 0;

private:
  bool lastWasPacket_ = false;
};

// The boot loader's frame as the reference sender builds it: CRC-16/XMODEM low byte first.
std::vector<uint8_t> bootFrame(uint8_t command, const std::vector<uint8_t> &data) {
  return SimBoot::frame(kDevType, kDevAdr, command, data);
}

// A stop-and-wait sender on its own descriptor: one frame out, its reply read by the length
// field, then the next. Returns the packet phase in seconds, or a negative value on failure.
class StopAndWaitSender {
public:
  explicit StopAndWaitSender(const std::string &device) {
    fd_ = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios t{};
    if (fd_ >= 0 && ::tcgetattr(fd_, &t) == 0) {
      ::cfmakeraw(&t);
      ::tcsetattr(fd_, TCSANOW, &t);
    }
  }
  ~StopAndWaitSender() {
    if (fd_ >= 0)
      ::close(fd_);
  }
  double run(const QByteArray &file, int packetSize) {
    if (fd_ < 0)
      return -1;
    ::tcflush(fd_, TCIOFLUSH);
    const uint32_t size = static_cast<uint32_t>(file.size());
    const std::vector<uint8_t> handshake = {
        uint8_t(size), uint8_t(size >> 8), uint8_t(size >> 16), uint8_t(size >> 24), 0, 0};
    // The application firmware, then the boot loader, answer the handshake.
    for (int i = 0; i < 2; ++i)
      if (!exchange(bootFrame(0xA1, handshake)))
        return -1;
    const int packets = (file.size() + packetSize - 1) / packetSize;
    const int64_t start = steadyNs();
    ownNs = 0;
    for (int m = 0; m < packets; ++m) {
      const int64_t from = steadyNs();
      const int at = m * packetSize;
      const int k = std::min(packetSize, static_cast<int>(file.size()) - at);
      std::vector<uint8_t> data(static_cast<size_t>(k) + 2);
      data[0] = static_cast<uint8_t>((m + 1) & 0xFF);
      data[1] = static_cast<uint8_t>((m + 1) >> 8);
      std::memcpy(data.data() + 2, file.constData() + at, static_cast<size_t>(k));
      const std::vector<uint8_t> frame = bootFrame(0xA2, data);
      if (m > 0)
        ownNs += steadyNs() - from;
      if (!exchange(frame))
        return -1;
    }
    ownPerPacketMs = packets > 1 ? ownNs / 1e6 / (packets - 1) : 0;
    return (steadyNs() - start) / 1e9;
  }
  double ownPerPacketMs = 0; // from a reply read whole to the next packet's write

private:
  bool exchange(const std::vector<uint8_t> &frame) {
    size_t done = 0;
    while (done < frame.size()) {
      const ssize_t n = ::write(fd_, frame.data() + done, frame.size() - done);
      if (n <= 0)
        return false;
      done += static_cast<size_t>(n);
    }
    std::vector<uint8_t> head;
    if (!readExactly(7, head)) // "ZV", type, address, command, length
      return false;
    std::vector<uint8_t> rest;
    return readExactly(static_cast<size_t>(head[5] | head[6] << 8) + 2, rest);
  }
  bool readExactly(size_t count, std::vector<uint8_t> &out) {
    out.resize(count);
    size_t got = 0;
    while (got < count) {
      pollfd pf{fd_, POLLIN, 0};
      if (::poll(&pf, 1, 3000) <= 0)
        return false;
      const ssize_t n = ::read(fd_, out.data() + got, count - got);
      if (n <= 0)
        return false;
      got += static_cast<size_t>(n);
    }
    return true;
  }
  int fd_ = -1;
  int64_t ownNs = 0;
};

// The line and the boot loader of one packet size: product's pty -> paced relay -> boot loader.
struct Rig {
  PtyPair productLine, bootLine;
  int bootSide = -1;
  std::unique_ptr<PacedLine> line;
  std::unique_ptr<SimBms> bus;
  std::unique_ptr<SimBoot> boot;
  Rig(int baud, int packetSize) {
    bootSide = ::open(bootLine.slavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    line = std::make_unique<PacedLine>(productLine.masterFd(), bootSide, baud);
    bus = std::make_unique<SimBms>(bootLine);
    // The boot loader takes a frame by its length field and answers once it is whole, as boot
    // loaders do, rather than after a quiet time of its own.
    bus->setRequestGapMs(0);
    SimBoot::Settings settings;
    settings.packetSize = static_cast<uint16_t>(packetSize);
    settings.appBaud = 0; // the relay runs at one rate; the product's rates are checked in the tests
    settings.bootBaud = 0;
    boot = std::make_unique<SimBoot>(*bus, productLine, settings);
  }
  bool start() { return productLine.ok() && bootLine.ok() && bootSide >= 0 && line->start() && bus->start(); }
  ~Rig() {
    bus->stop();
    line->stop();
    if (bootSide >= 0)
      ::close(bootSide);
  }
};

// The window's packet phase in seconds at one byte interval, or a negative value on failure.
double windowRun(Rig &rig, const QTemporaryDir &dir, int byteIntervalMs, const QByteArray &file,
                 double &ownPerPacketMs) {
  PortMap::reset();
  PortMap::setDiscoveryEnabled(false);
  PortMap::setPort(3, rig.productLine.slavePath());
  {
    QFile config(dir.filePath("Config.zvini"));
    const QByteArray text =
        QByteArray("[SystemPar]\r\nPortNum=COM3\r\nAppBaudrate=7\r\nBootBaudrate=7\r\nByteInterval=") +
        QByteArray::number(byteIntervalMs - 2) + "\r\n";
    if (!config.open(QIODevice::WriteOnly | QIODevice::Truncate) || config.write(text) != text.size())
      return -1;
  }
  TFormMainEnv env;
  env.programDir = dir.path();
  env.commLibraryDir = QCoreApplication::applicationDirPath();
  env.fileDialog = [&](FileDialogKind, const QString &, const QString &, const QString &) {
    return dir.filePath("fw.binc");
  };
  TForm_Main w(env);
  UpgradePage &page = *w.Page_Upgrade;
  if (!runUntil([&] { return w.Context->Link.portConnected; }, 5000)) {
    std::printf("bench_upgrade: the port did not open\n");
    return -1;
  }
  w.resize(1280, 800);
  w.show();
  w.PageCtrl_Config->setCurrentWidget(w.TabSheet_ProgramUpgrade);
  if (!runUntil([&] { return w.windowHandle() && w.windowHandle()->isExposed(); }, 10000)) {
    std::printf("bench_upgrade: the window was not shown\n");
    return -1;
  }
  page.But_FileLoadClick();
  runUntil([] { return false; }, 300); // the page drawn with the file's labels, as a user clicks
  TimingLine timing(*w.Context->Link.commApi);
  w.Context->Link.commApi = &timing;
  page.But_UpdateClick();
  w.Context->Link.commApi = w.Context->CommDll.get();
  const QString last = page.REdit_ProUpgrade->toPlainText().split('\n').last();
  const std::vector<uint8_t> received = rig.boot->image();
  if (last != QStringLiteral("Upgrade successful!") ||
      QByteArray(reinterpret_cast<const char *>(received.data()), static_cast<int>(received.size())) !=
          file) {
    std::printf("bench_upgrade: the upgrade failed (%s)\n", last.toUtf8().constData());
    return -1;
  }
  ownPerPacketMs = timing.owns > 0 ? timing.ownNs / 1e6 / timing.owns : 0;
  return (timing.lastPacketReplyNs - timing.firstPacketNs) / 1e9;
}
} // namespace

int main(int argc, char **argv) {
  PrivateXvfb xvfb;
  const bool shown = showOnPrivateServer(xvfb, "bench_upgrade");
  QApplication app(argc, argv);
  const int bootBaud = argc > 1 ? std::atoi(argv[1]) : 115200;
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;

  QTemporaryDir dir;
  if (!dir.isValid())
    return 1;
  QByteArray image(kImageSize, '\0');
  uint32_t x = 12345;
  for (int i = 0; i < kImageSize; ++i) {
    x = x * 1103515245u + 12345u;
    image[i] = static_cast<char>(x >> 24);
  }
  QByteArray file("WXKR    \xFF\xFF\xE4\x9E", 12);
  file += image;
  const uint16_t crc =
      SimBoot::crc16Xmodem(reinterpret_cast<const uint8_t *>(image.constData()), image.size());
  file += static_cast<char>(crc >> 8);
  file += static_cast<char>(crc & 0xFF);
  {
    QFile f(dir.filePath("fw.binc"));
    f.open(QIODevice::WriteOnly);
    f.write(file);
  }
  const double lineLimitSeconds = file.size() / (bootBaud / 10.0);
  std::printf("64 KiB image (%d-byte file) at %d baud (8N1), paced line, simulated boot loader, window %s, "
              "%d rounds\n",
              static_cast<int>(file.size()), bootBaud, shown ? "shown (1280 x 800, Xvfb)" : "OFFSCREEN",
              rounds);
  bool failed = false;
  for (int packetSize : {256, 1024}) {
    Rig rig(bootBaud, packetSize);
    if (!rig.start())
      return 1;
    for (int intervalMs : {2, 10, 60}) {
      std::vector<double> ratios;
      for (int round = 0; round < rounds; ++round) {
        double reference = -1, senderOwnMs = 0, windowOwnMs = 0;
        {
          StopAndWaitSender sender(rig.productLine.slavePath());
          reference = sender.run(file, packetSize);
          senderOwnMs = sender.ownPerPacketMs;
        }
        const double window = windowRun(rig, dir, intervalMs, file, windowOwnMs);
        if (reference <= 0 || window <= 0) {
          std::printf("bench_upgrade: no figure for %d-byte packets at %d ms\n", packetSize, intervalMs);
          failed = true;
          break;
        }
        std::printf(
            "%4d-byte packets, %2d ms byte interval, round %d: window %.3f s, stop-and-wait sender "
            "%.3f s (%.2f ms a packet more); shares of the line's limit %.1f %% and %.1f %%; own time "
            "from a reply to the next packet: window %.3f ms, sender %.3f ms\n",
            packetSize, intervalMs, round + 1, window, reference,
            1000.0 * (window - reference) / ((file.size() + packetSize - 1) / packetSize),
            100.0 * lineLimitSeconds / window, 100.0 * lineLimitSeconds / reference, windowOwnMs,
            senderOwnMs);
        ratios.push_back(reference / window);
      }
      if (static_cast<int>(ratios.size()) == rounds)
        printFigure("Orvane upgrade packet phase, " + std::to_string(packetSize) + "-byte packets, " +
                        std::to_string(intervalMs) + " ms byte interval, window " +
                        (shown ? "shown" : "OFFSCREEN") + " / stop-and-wait sender",
                    ratios, FigureAim::AtLeast, kAim, "%.3f");
    }
  }
  PortMap::reset();
  return failed ? 1 : 0;
}
