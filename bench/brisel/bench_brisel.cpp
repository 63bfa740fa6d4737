// Sends a 256 KiB file to lrzsz's rb over a paced serial line (115200 baud, 8N1), once
// with Brisel's transmitter and once with `sb --ymodem -k`, and prints Brisel's time over
// sb's and Brisel's share of the line's limit (file bytes at baud/10 bytes a second).
// Usage: bench_brisel [baud] [delayMsPerDirection] [rounds]; each round sends with Brisel, then sb.
#include "../Figure.h"
#include "LrzszProcess.h"
#include "PacedLine.h"
#include "PtyPair.h"
#include "YmodemFileTransmit.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {
constexpr int FileSize = 256 * 1024;
constexpr int LimitMs = 120000;

// Runs the event loop until done() or the bound; checks every millisecond.
bool runUntil(const std::function<bool()> &done, int timeoutMs) {
  QElapsedTimer clock;
  clock.start();
  QEventLoop loop;
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, &loop, &QEventLoop::quit);
  tick.start(1);
  while (!done()) {
    if (clock.elapsed() > timeoutMs)
      return false;
    loop.exec();
  }
  return true;
}

struct Run {
  bool ok = false;
  double seconds = 0;
};

// Times from the receiver's first 'C' on the line to rb's exit, and checks the copy.
Run timeTransfer(const QString &source, int baud, int delayMs, bool useBrisel) {
  Run result;
  PtyPair senderLine, rbLine;
  QTemporaryDir rbDir;
  PacedLine line(senderLine.masterFd(), rbLine.masterFd(), baud, delayMs, delayMs);
  if (!senderLine.ok() || !rbLine.ok() || !rbDir.isValid() || !line.start())
    return result;

  YmodemFileTransmit transmit;
  bool briselDone = false;
  YmodemFileTransmit::Status briselStatus = YmodemFileTransmit::StatusError;
  LrzszProcess sb, rb;
  if (useBrisel) {
    QObject::connect(&transmit, &YmodemFileTransmit::transmitStatus, [&](YmodemFileTransmit::Status s) {
      if (s >= YmodemFileTransmit::StatusFinish) {
        briselDone = true;
        briselStatus = s;
      }
    });
    transmit.setFileName(source);
    transmit.setPortName(QString::fromStdString(senderLine.slavePath()));
    transmit.setBaudRate(baud);
    if (!transmit.startTransmit())
      return result;
  }
  const std::string folder = QFileInfo(source).absolutePath().toStdString();
  if (!useBrisel && !sb.start("sb", {"--ymodem", "-k", QFileInfo(source).fileName().toStdString()},
                              senderLine.slavePath(), folder))
    return result;
  if (!rb.start("rb", {"--ymodem", "-y"}, rbLine.slavePath(), rbDir.path().toStdString()))
    return result;

  if (!runUntil([&] { return line.bytesBtoA() > 0; }, LimitMs))
    return result;
  QElapsedTimer clock;
  clock.start();
  if (!runUntil([&] { return rb.finished(); }, LimitMs))
    return result;
  result.seconds = clock.nsecsElapsed() / 1e9;
  if (useBrisel)
    runUntil([&] { return briselDone; }, 5000);
  else
    runUntil([&] { return sb.finished(); }, 5000);

  QFile a(source), b(rbDir.filePath(QFileInfo(source).fileName()));
  const bool same = a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly) && a.readAll() == b.readAll();
  result.ok = same && rb.exitCode() == 0 &&
              (useBrisel ? briselStatus == YmodemFileTransmit::StatusFinish : sb.exitCode() == 0);
  if (!result.ok)
    std::fprintf(stderr, "%s run failed: same=%d rb=%d\n%s\n", useBrisel ? "Brisel" : "sb", same,
                 rb.exitCode(), rb.log().c_str());
  return result;
}
} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  const int baud = argc > 1 ? std::atoi(argv[1]) : 115200;
  const int delayMs = argc > 2 ? std::atoi(argv[2]) : 0;

  QTemporaryDir dir;
  const QString source = dir.filePath("firmware.bin");
  QFile f(source);
  if (!dir.isValid() || !f.open(QIODevice::WriteOnly))
    return 1;
  QByteArray data(FileSize, '\0');
  quint32 x = 12345;
  for (int i = 0; i < FileSize; ++i) {
    x = x * 1103515245u + 12345u;
    data[i] = static_cast<char>(x >> 24);
  }
  f.write(data);
  f.close();

  // lrzsz on a pseudo-terminal now and then gives up on a heavily loaded machine; such a run says
  // nothing about the speed, so a failed transfer is tried again (at most three times).
  auto timed = [&](bool useBrisel) {
    Run run;
    for (int attempt = 0; attempt < 3 && !run.ok; ++attempt)
      run = timeTransfer(source, baud, delayMs, useBrisel);
    return run;
  };
  const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
  const double lineLimit = FileSize / (baud / 10.0);
  std::printf("256 KiB at %d baud (8N1), %d ms delay per direction, %d rounds\n", baud, delayMs, rounds);
  std::vector<double> ratios;
  for (int round = 0; round < rounds; ++round) {
    const Run brisel = timed(true);
    const Run sb = timed(false);
    if (!brisel.ok || !sb.ok) {
      std::printf("bench_brisel: a transfer failed (Brisel %s, sb %s)\n", brisel.ok ? "ok" : "FAILED",
                  sb.ok ? "ok" : "FAILED");
      return 1;
    }
    std::printf("round %d: shares of the line's limit: Brisel %.1f %%, sb %.1f %%\n", round + 1,
                100.0 * lineLimit / brisel.seconds, 100.0 * lineLimit / sb.seconds);
    ratios.push_back(brisel.seconds / sb.seconds);
  }
  printFigure("Brisel send of 256 KiB / sb --ymodem -k send, paced line", ratios, FigureAim::AtMost, 1.10);
  return 0;
}
