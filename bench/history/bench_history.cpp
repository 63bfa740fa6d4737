// Reads 5000 entries of one app from the simulated history store through the window, the real
// Comm library and a line paced at 115200 baud, driven by the page's own timers. Prints the
// read's share of the line's limit: the time the bytes that crossed the line need at baud/10
// bytes a second, over the time the read took.
#include "FormMain_HistoryState.h"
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
#include <QTimer>
#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace {

// The store on the far end of the paced line: a request ends after 3 ms of quiet.
void serveStore(const std::string &path, SimHistoryStore &store, std::atomic<bool> &stop) {
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY);
  if (fd < 0)
    return;
  std::vector<uint8_t> chunk;
  while (!stop) {
    pollfd p{fd, POLLIN, 0};
    const int r = ::poll(&p, 1, chunk.empty() ? 50 : 3);
    if (r > 0 && (p.revents & POLLIN)) {
      uint8_t buf[1024];
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n > 0)
        chunk.insert(chunk.end(), buf, buf + n);
      continue;
    }
    if (r == 0 && !chunk.empty()) {
      if (auto reply = store.handle(chunk); reply && !reply->empty())
        if (::write(fd, reply->data(), reply->size()) < 0)
          break;
      chunk.clear();
    }
  }
  ::close(fd);
}

} // namespace

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  constexpr int kEntries = 5000;
  constexpr int kBaud = 115200;

  PtyPair orvaneSide, storeSide;
  PacedLine line(orvaneSide.masterFd(), storeSide.masterFd(), kBaud);
  if (!orvaneSide.ok() || !storeSide.ok() || !line.start()) {
    std::fprintf(stderr, "bench_history: no paced line\n");
    return 1;
  }
  SimHistoryStore store(1);
  simhistory::fillDemoStore(store, kEntries);
  std::atomic<bool> stop{false};
  std::thread storeThread(serveStore, storeSide.slavePath(), std::ref(store), std::ref(stop));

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
  w.CBox_Baud->setCurrentIndex(7);    // 115200
  w.CBox_ByteInt->setCurrentIndex(8); // 10 ms of quiet end a reply, as in the demo
  w.But_ConnectClick();
  if (!w.CommConnected) {
    std::fprintf(stderr, "bench_history: the port did not open (libComm.so beside the program?)\n");
    stop = true;
    storeThread.join();
    return 1;
  }
  w.History->csvFolder = dir.path();
  w.But_HD_OpenCfgFileClick();
  QEventLoop settle;
  QTimer::singleShot(600, &settle, &QEventLoop::quit); // the store-information pass
  settle.exec();

  w.CBox_HD_AppID->setCurrentIndex(0);
  w.Edit_HD_EF->setText(QStringLiteral("1"));
  w.Edit_HD_TO->setText(QString::number(kEntries));
  const uint64_t bytesBefore = line.bytesAtoB() + line.bytesBtoA();
  QElapsedTimer clock;
  clock.start();
  w.But_HD_RBEStartClick();
  QEventLoop reading;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (!w.History->reader.running() || clock.elapsed() > 600000)
      reading.quit();
  });
  poll.start(50);
  reading.exec();
  const double seconds = clock.nsecsElapsed() / 1e9;
  const uint64_t bytes = line.bytesAtoB() + line.bytesBtoA() - bytesBefore;
  stop = true;
  storeThread.join();

  const int entries = w.History->reader.recvEntryCnt;
  if (w.History->reader.end != HDReadEnd::Complete) {
    std::fprintf(stderr, "bench_history: the read did not complete (%d entries)\n", entries);
    return 1;
  }
  // A reply cut by a pause longer than the byte interval is lost to the read (the store takes the
  // repeated acknowledgement for the next one); on a loaded machine that happens now and then.
  const double lineLimit = bytes / (kBaud / 10.0);
  std::printf("%d of %d entries read, %llu bytes over the line at %d baud, 10 ms byte interval\n", entries,
              kEntries, static_cast<unsigned long long>(bytes), kBaud);
  // Its issue set no aim for this share; the figure is listed for comparison between runs.
  std::printf(
      "FIGURE Orvane history read of 5000 entries, share of the line's limit: %.1f %% (aim: none set) "
      "no aim\n",
      100.0 * lineLimit / seconds);
  // The terminate request's quiet second is part of every read; shown apart as well.
  std::printf("the same without the 1 s quiet after the terminate:      %5.1f %%\n",
              100.0 * lineLimit / (seconds - 1.0));
  return 0;
}
