// Keltro's whole update (Start Update: BREAK, boot loader check, erase, 17 blocks, entry page,
// run) of a 17-block image over a paced serial line (115200 baud, 8N1) to the simulated PIC
// boot loader, with the program's own waits. Prints the time it took over the time its waits
// and the bytes on the line impose, computed here from the same image:
//   the BREAK seconds, the fixed waits after the information request, the device-id read,
//   the entry-page erase (its first wait always ends before the acknowledgement is judged, so
//   one resend wait is part of it), the entry page and the run command; and for every erase
//   row and every block, its frame and acknowledgement on the line plus the 100 ms receive gap
//   that judges the acknowledgement, rounded up to whole 10 ms polls.
// The receive gap runs on a coarse Qt timer, which may end a little early as well as late, so
// an acknowledgement is sometimes seen one poll sooner and the ratio can dip just under 1.
// The port is the program's own serial port on a pseudo-terminal; only the BREAK, which a
// pseudo-terminal cannot carry, is taken as done. Usage: bench_keltro [baud [rounds]]
#include "../Figure.h"
#include "KeltroEnv.h"
#include "MainWindow.h"
#include "PacedLine.h"
#include "PicBootSim.h"
#include "PtyPair.h"
#include "SerialLink.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

// The window's widgets, found by their object names.
struct Form {
  explicit Form(QWidget &w)
      : RateBox(w.findChild<QComboBox *>("RateBox")), DelayBox(w.findChild<QComboBox *>("DelayBox")),
        importButton(w.findChild<QPushButton *>("importButton")),
        openButton(w.findChild<QPushButton *>("openButton")),
        updateButton(w.findChild<QPushButton *>("updateButton")),
        textEdit(w.findChild<QTextEdit *>("textEdit")) {}
  QComboBox *RateBox, *DelayBox;
  QPushButton *importButton, *openButton, *updateButton;
  QTextEdit *textEdit;
};

namespace {
constexpr int kBlocks = 17;
constexpr int kBlockBytes = 3776;
constexpr double kAimRatio = 1.05;

// The program's serial port with the BREAK taken as done: a pseudo-terminal cannot carry it.
class NoBreakLink : public SerialLink {
public:
  NoBreakLink() : inner_(makeQtSerialLink()) {
    connect(inner_.get(), &SerialLink::readyRead, this, &SerialLink::readyRead);
    connect(inner_.get(), &SerialLink::bytesWritten, this, &SerialLink::bytesWritten);
  }
  QString portName() const override { return inner_->portName(); }
  bool open(const QString &name) override { return inner_->open(name); }
  void configure(qint32 baudRate) override { inner_->configure(baudRate); }
  bool isOpen() const override { return inner_->isOpen(); }
  void clear() override { inner_->clear(); }
  void close() override { inner_->close(); }
  qint64 write(const QByteArray &bytes) override { return inner_->write(bytes); }
  bool waitForBytesWritten(int ms) override { return inner_->waitForBytesWritten(ms); }
  QByteArray readAll() override { return inner_->readAll(); }
  bool flush() override { return inner_->flush(); }
  bool setBreakEnabled(bool) override { return true; }

private:
  std::unique_ptr<SerialLink> inner_;
};

// A program of 17 blocks less 64 bytes (no 0xFF byte, so no all-0xFF record early), then 0xFF
// fill to the end of block 17: 4012 records of 16 bytes from address 0, and the end record.
QByteArray image() {
  QByteArray data(kBlocks * kBlockBytes, '\xFF');
  quint32 x = 2024;
  for (int i = 0; i < data.size() - 64; ++i) {
    x = x * 1103515245u + 12345u;
    data[i] = static_cast<char>((x >> 24) % 255);
  }
  return data;
}

QByteArray hexText(const QByteArray &data) {
  QByteArray out;
  for (int a = 0; a < data.size(); a += 16) {
    QByteArray rec;
    rec.append(char(16)).append(char(a >> 8)).append(char(a & 0xFF)).append(char(0)).append(data.mid(a, 16));
    int sum = 0;
    for (char c : rec)
      sum += static_cast<uint8_t>(c);
    rec.append(char((0x100 - (sum & 0xFF)) & 0xFF));
    out += ':' + rec.toHex().toUpper() + "\r\n";
  }
  return out + ":00000001FF\r\n";
}

// Time the waits and the line impose, in ms.
double imposedMs(const QByteArray &data, const SequenceTimings &t, int breakSeconds, int baud,
                 double *breakMs) {
  const double msPerByte = 10000.0 / baud;
  auto frameBytes = [](const std::vector<uint8_t> &payload) { return PicBootSim::frame(payload).size(); };
  const double ackBytes = frameBytes({0x03}); // erase and write acknowledgements are alike in size
  auto polled = [&](double requestBytes) {
    const double ms = (requestBytes + ackBytes) * msPerByte + t.rxGapMs;
    return t.pollMs * std::ceil(ms / t.pollMs);
  };
  *breakMs = breakSeconds * double(t.breakSecondMs);
  double ms = *breakMs + t.afterInfoMs + t.readFlashWaitMs + t.entryEraseFirstMs + t.entryEraseResendMs +
              t.entryPageWaitMs + t.runGapMs;
  // Erase rows n/16 down to 0, n being the records before the first all-0xFF one.
  int records = 0;
  while (records * 16 < data.size() && data.mid(records * 16, 16) != QByteArray(16, '\xFF'))
    ++records;
  for (int row = records / 16; row >= 0; --row)
    ms += polled(frameBytes({0x03, 0x40, uint8_t(row), 0x00, 0x00, 0x04}));
  for (int b = 0; b < kBlocks; ++b) {
    const int address = b * kBlockBytes;
    std::vector<uint8_t> payload = {0x04, uint8_t(address & 0xFF), uint8_t(address >> 8), 0x00, 0x00, 0x3B};
    const QByteArray block = data.mid(address, kBlockBytes);
    payload.insert(payload.end(), block.begin(), block.end());
    if (b == 0)
      std::copy_n("\x01\xEF\x7E\xF0", 4, payload.begin() + 6);
    ms += polled(frameBytes(payload));
  }
  return ms;
}
} // namespace

int main(int argc, char **argv) {
  // The window's debug lines would only clutter the figures.
  qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
    if (type != QtDebugMsg)
      std::fprintf(stderr, "%s\n", qPrintable(text));
  });
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int baud = argc > 1 ? std::atoi(argv[1]) : 115200;

  QTemporaryDir dir;
  const QByteArray data = image();
  const QString hexPath = dir.filePath("image.hex");
  QFile hex(hexPath);
  if (!dir.isValid() || !hex.open(QIODevice::WriteOnly) || hex.write(hexText(data)) < 0)
    return 1;
  hex.close();

  // One update per round, each on a line and a boot loader of its own.
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  auto update = [&]() -> double {
    // Keltro's port on one pseudo-terminal, the boot loader on another, the paced line between.
    PtyPair keltroSide, deviceSide;
    if (!keltroSide.ok() || !deviceSide.ok())
      return -1.0;
    const int deviceSlave = ::open(deviceSide.slavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    PacedLine line(keltroSide.masterFd(), deviceSlave, baud);
    PicBootSim device(deviceSide);
    if (deviceSlave < 0 || !line.start())
      return -1.0;

    KeltroEnv env = KeltroEnv::system();
    const QString port = QString::fromStdString(keltroSide.slavePath());
    env.availablePorts = [port] { return QStringList{port}; };
    env.makePort = [] { return std::unique_ptr<SerialLink>(new NoBreakLink); };
    env.settingsPath = dir.filePath("Setting.ini");
    env.openFile = [hexPath](QWidget *, const QString &, const QString &, const QString &) {
      return hexPath;
    };
    env.warn = [](QWidget *, const QString &title, const QString &text) {
      std::fprintf(stderr, "bench_keltro: warning %s: %s\n", qPrintable(title), qPrintable(text));
    };
    MainWindow window(nullptr, env);
    Form ui(window);
    ui.RateBox->setCurrentText(QString::number(baud));
    ui.importButton->click();
    ui.openButton->click();
    if (!ui.updateButton->isEnabled() || ui.RateBox->currentText().toInt() != baud) {
      std::fprintf(stderr, "bench_keltro: the port did not open at %d baud\n", baud);
      return -1.0;
    }

    QElapsedTimer clock;
    clock.start();
    ui.updateButton->click(); // starts the whole sequence, which runs from the event loop
    while (window.sequenceRunning() && clock.elapsed() < 3600 * 1000)
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    const double tookMs = clock.nsecsElapsed() / 1e6;
    QTest::qWait(50);

    const auto writes = device.writes();
    const bool finished = ui.textEdit->toPlainText().contains(QStringLiteral("update finish")) &&
                          writes.size() == kBlocks + 1 && device.runCount() == 2 && device.badFrames() == 0;
    if (!finished) {
      std::fprintf(
          stderr, "bench_keltro: the update did not finish (%zu writes, %d runs, %d bad frames)\n%s\n",
          writes.size(), device.runCount(), device.badFrames(), qPrintable(ui.textEdit->toPlainText()));
      line.stop();
      ::close(deviceSlave);
      return -1.0;
    }
    double breakMs = 0;
    const double imposed = imposedMs(data, env.timings, ui.DelayBox->currentText().toInt(), baud, &breakMs);
    const double ratio = tookMs / imposed;
    std::printf("17-block image (%d erase frames, %d blocks) at %d baud (8N1)\n", int(device.erases().size()),
                kBlocks, baud);
    std::printf("  without the BREAK: %.3f of the time the rest imposes\n",
                (tookMs - breakMs) / (imposed - breakMs));
    line.stop();
    ::close(deviceSlave);
    return ratio;
  };
  std::vector<double> ratios;
  for (int round = 0; round < rounds; ++round) {
    const double ratio = update();
    if (ratio < 0)
      return 1;
    ratios.push_back(ratio);
  }
  printFigure("Keltro update time / time its waits and the line impose", ratios, FigureAim::AtMost,
              kAimRatio);
  return 0;
}
