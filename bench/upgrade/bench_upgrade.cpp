// Upgrades a 128 KiB image through the window, the real serial library and a paced serial line
// (115200 baud boot rate, 8N1) to the simulated boot loader, and prints the share of the line's
// limit (file bytes at baud/10 bytes a second) reached by the packet phase and by the whole run.
// Usage: bench_upgrade [bootBaud] [packetSize]
#include "DllLoad.h"
#include "MultiMonitor.h"
#include "PacedLine.h"
#include "PortMap.h"
#include "PtyPair.h"
#include "SimBms.h"
#include "SimBoot.h"
#include "UpgradePage.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <unistd.h>

namespace {
constexpr int kImageSize = 128 * 1024;

bool runUntil(const std::function<bool()> &done, int timeoutMs) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > timeoutMs)
      return false;
    QEventLoop loop;
    QTimer::singleShot(1, &loop, &QEventLoop::quit);
    loop.exec();
  }
  return true;
}

// Forwards to the real library and notes when the packet phase starts and ends.
class TimingLine : public ICommApi {
public:
  TimingLine(ICommApi &real, const PacedLine &line) : real_(real), line_(line) { clock.start(); }
  bool OpenAndSetComm(uint8_t p, uint32_t b, uint8_t d, uint8_t pa, uint8_t s, int32_t i) override {
    return real_.OpenAndSetComm(p, b, d, pa, s, i);
  }
  bool CloseComm() override { return real_.CloseComm(); }
  int32_t CommOutputByte(const uint8_t *bytes, int32_t count) override {
    lastWasPacket = count > 4 && bytes[4] == 0xA2;
    const qint64 at = clock.nsecsElapsed();
    if (lastWasPacket && firstPacketNs < 0)
      firstPacketNs = at;
    sentAtNs_ = steadyNs();
    const int32_t n = real_.CommOutputByte(bytes, count);
    if (lastWasPacket) {
      ++packets;
      inLibraryNs += clock.nsecsElapsed() - at;
    }
    return n;
  }
  int32_t CommInputByte(uint8_t *buffer, int32_t waitMs) override {
    const qint64 at = clock.nsecsElapsed();
    const int32_t n = real_.CommInputByte(buffer, waitMs);
    if (lastWasPacket) {
      lastPacketReplyNs = clock.nsecsElapsed();
      inLibraryNs += lastPacketReplyNs - at;
      const int64_t replyIn = line_.lastReadFromBNs(), replyOut = line_.lastWriteToANs();
      if (n > 0 && replyIn > sentAtNs_ && replyOut >= replyIn) {
        ++timedReplies;
        requestAndTurnNs += replyIn - sentAtNs_;
        replyOnLineNs += replyOut - replyIn;
        replyQuietNs += steadyNs() - replyOut;
      }
    }
    return n;
  }
  bool CommRecForceExit() override { return real_.CommRecForceExit(); }

  QElapsedTimer clock;
  qint64 firstPacketNs = -1, lastPacketReplyNs = -1;
  qint64 inLibraryNs = 0; // packet phase time spent sending and waiting for replies
  int packets = 0;
  // Each packet's exchange in three parts: from the send until the boot loader's reply reaches the
  // line, the reply on the line, and from its last byte until the library returns it.
  int timedReplies = 0;
  int64_t requestAndTurnNs = 0, replyOnLineNs = 0, replyQuietNs = 0;
  bool lastWasPacket = false;

private:
  static int64_t steadyNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  ICommApi &real_;
  const PacedLine &line_;
  int64_t sentAtNs_ = 0;
};
} // namespace

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  const int bootBaud = argc > 1 ? std::atoi(argv[1]) : 115200;
  const int packetSize = argc > 2 ? std::atoi(argv[2]) : 1024;
  const char *bootIndex = bootBaud == 57600 ? "6" : bootBaud == 38400 ? "5" : "7";

  QTemporaryDir dir;
  PtyPair productLine, bootLine;
  if (!dir.isValid() || !productLine.ok() || !bootLine.ok())
    return 1;
  // The relay paces between the product's line and the boot loader's terminal.
  const int bootSide = ::open(bootLine.slavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  PacedLine line(productLine.masterFd(), bootSide, bootBaud);
  SimBms bus(bootLine);
  // The boot loader takes a frame by its length field and answers once it is whole, as boot
  // loaders do, rather than after a quiet time of its own.
  bus.setRequestGapMs(0);
  SimBoot::Settings settings;
  settings.packetSize = static_cast<uint16_t>(packetSize);
  settings.appBaud = 0; // the relay runs at one rate; the product's rates are checked in the tests
  settings.bootBaud = 0;
  SimBoot boot(bus, productLine, settings);
  if (bootSide < 0 || !line.start() || !bus.start())
    return 1;

  PortMap::reset();
  PortMap::setDiscoveryEnabled(false);
  PortMap::setPort(3, productLine.slavePath());
  {
    QFile config(dir.filePath("Config.zvini"));
    config.open(QIODevice::WriteOnly);
    config.write(QByteArray("[SystemPar]\r\nPortNum=COM3\r\nAppBaudrate=7\r\nBootBaudrate=") + bootIndex +
                 "\r\nByteInterval=0\r\n");
  }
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

  TFormMainEnv env;
  env.programDir = dir.path();
  env.commLibraryDir = QCoreApplication::applicationDirPath();
  env.fileDialog = [&](FileDialogKind, const QString &, const QString &, const QString &) {
    return dir.filePath("fw.binc");
  };
  TForm_Main w(env);
  UpgradePage &page = *w.Page_Upgrade;
  if (!runUntil([&] { return w.CommConnected; }, 5000)) {
    std::printf("bench_upgrade: the port did not open\n");
    return 1;
  }
  page.But_FileLoadClick();
  TimingLine timing(*w.Link.CommDll, line);
  w.Link.CommDll = &timing;
  QElapsedTimer whole;
  whole.start();
  page.But_UpdateClick();
  const double wholeSeconds = whole.nsecsElapsed() / 1e9;
  w.Link.CommDll = w.CommDll.get();

  const QString last = page.REdit_ProUpgrade->toPlainText().split('\n').last();
  const std::vector<uint8_t> received = boot.image();
  if (last != QStringLiteral("Upgrade successful!") ||
      QByteArray(reinterpret_cast<const char *>(received.data()), static_cast<int>(received.size())) !=
          file) {
    std::printf("bench_upgrade: the upgrade failed (%s; %d handshakes, %d packets seen)\n%s\n",
                last.toUtf8().constData(), boot.handshakes(), boot.packets(),
                page.REdit_ProUpgrade->toPlainText().toUtf8().constData());
    return 1;
  }
  const double packetSeconds = (timing.lastPacketReplyNs - timing.firstPacketNs) / 1e9;
  const double lineLimitSeconds = file.size() / (bootBaud / 10.0);
  std::printf("128 KiB image (%d-byte file) in %d-byte packets at %d baud (8N1), 2 ms byte interval\n",
              static_cast<int>(file.size()), packetSize, bootBaud);
  const double packetShare = 100.0 * lineLimitSeconds / packetSeconds;
  std::printf("FIGURE Orvane upgrade packet phase share of the line's limit: %.1f %% (aim: above 90 %%) %s\n",
              packetShare, packetShare > 90 ? "met" : "NOT MET");
  // Where a packet's time goes: in the library (the bytes on the line, the boot loader's turn,
  // the quiet that ends a reply) or in the window between one reply and the next packet.
  const double linePerPacketMs = file.size() / (bootBaud / 10.0) * 1000.0 / std::max(timing.packets, 1);
  const double libraryPerPacketMs = timing.inLibraryNs / 1e6 / std::max(timing.packets, 1);
  const double windowPerPacketMs = (timing.lastPacketReplyNs - timing.firstPacketNs - timing.inLibraryNs) /
                                   1e6 / std::max(timing.packets, 1);
  std::printf("per packet (%d): %.2f ms of file bytes at the line's limit, %.2f ms in the library, "
              "%.2f ms in the window\n",
              timing.packets, linePerPacketMs, libraryPerPacketMs, windowPerPacketMs);
  if (timing.timedReplies > 0) {
    const double k = 1e6 * timing.timedReplies;
    std::printf(
        "per packet: %.2f ms from the send until the reply reaches the line (the request's %.2f ms on "
        "the line, then the boot loader's turn), %.2f ms for the reply on the line, %.2f ms from its "
        "last byte until the library returns it\n",
        timing.requestAndTurnNs / k,
        1000.0 * (file.size() + 11.0 * timing.packets) / timing.packets / (bootBaud / 10.0),
        timing.replyOnLineNs / k, timing.replyQuietNs / k);
  }
  std::printf("whole run share of the line's limit:    %.1f %%\n", 100.0 * lineLimitSeconds / wholeSeconds);
  bus.stop();
  line.stop();
  ::close(bootSide);
  return 0;
}
