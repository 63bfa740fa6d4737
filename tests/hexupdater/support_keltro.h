#pragma once
// Shared fixtures of the Keltro tests: the window's widgets, a port that records what a
// pseudo-terminal cannot carry, an environment pointing at temporary files, HEX files made
// by srec_cat.
#include "KeltroEnv.h"
#include "MainWindow.h"
#include "SerialLink.h"

#include <QByteArray>
#include <QComboBox>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <atomic>
#include <functional>
#include <memory>
#include <ostream>
#include <set>
#include <thread>
#include <vector>

// Readable QString values in test messages.
inline std::ostream &operator<<(std::ostream &os, const QString &s) {
  return os << s.toStdString();
}
inline void PrintTo(const QString &s, std::ostream *os) {
  *os << '"' << s.toStdString() << '"';
}

// The window's widgets, found by their object names as a user's tools would find them.
struct KeltroForm {
  explicit KeltroForm(QWidget &window);
  QWidget *centralWidget, *tab2;
  QTabWidget *tabWidget;
  QComboBox *PortBox, *RateBox, *DelayBox;
  QPushButton *importButton, *openButton, *updateButton, *TestButton, *TestButton_2, *clearButton;
  QLabel *label_4;
  QTextEdit *textEdit, *textEdit2, *textEdit3;
  QProgressBar *progressBar;
};

// What the recording ports saw, shared by every port object of one window.
struct LinkLog {
  struct Event {
    // "open <name>", "configure <baud>", "flush", "break on", "break off", "write <n>" (the
    // write called), "left <n>" (n bytes have left for the line), "close"
    QString what;
    qint64 atMs;
    qint64 atUs;
  };
  QElapsedTimer clock;
  std::vector<Event> events;
  std::set<QString> refuse; // port names whose open fails
  int liveLinks = 0;
  // In step with a device: when set, a write returns only when the device has dealt with every
  // byte written so far; inStep(bytesWritten, waitMs) waits up to waitMs and says whether it has.
  std::function<bool(qint64 bytesWritten, int waitMs)> inStep;
  qint64 bytesWritten = 0;
  LinkLog() { clock.start(); }
  void add(const QString &what) {
    const qint64 ns = clock.nsecsElapsed();
    events.push_back({what, ns / 1000000, ns / 1000});
  }
  int count(const QString &prefix) const;
  qint64 firstAt(const QString &prefix) const; // -1 when absent
};

// Bytes go through a real serial port on a pseudo-terminal; BREAK, flush and the line
// settings are recorded instead of sent.
class RecordingLink : public SerialLink {
public:
  explicit RecordingLink(std::shared_ptr<LinkLog> log);
  ~RecordingLink() override;
  QString portName() const override { return inner_->portName(); }
  bool open(const QString &name) override;
  void configure(qint32 baudRate) override;
  bool isOpen() const override { return inner_->isOpen(); }
  void clear() override { inner_->clear(); }
  void close() override;
  qint64 write(const QByteArray &bytes) override;
  bool waitForBytesWritten(int ms) override;
  QByteArray readAll() override { return inner_->readAll(); }
  bool flush() override;
  bool setBreakEnabled(bool on) override;

private:
  std::shared_ptr<LinkLog> log_;
  std::unique_ptr<SerialLink> inner_;
  bool allWritten_ = false; // in step: the last write left whole
};

// A window environment in a temporary folder: ports from `ports`, recording links,
// scripted file dialog answers and collected warnings.
struct TestEnv {
  QTemporaryDir dir;
  std::shared_ptr<LinkLog> log = std::make_shared<LinkLog>();
  QStringList ports;
  std::shared_ptr<QStringList> dialogAnswers = std::make_shared<QStringList>();
  std::shared_ptr<QStringList> dialogStartDirs = std::make_shared<QStringList>();
  std::shared_ptr<QStringList> warnings = std::make_shared<QStringList>();
  SequenceTimings timings = fastTimings();

  KeltroEnv make();
  QString settingsPath() const { return dir.filePath("Setting.ini"); }
  QString path(const QString &name) const { return dir.filePath(name); }
  static SequenceTimings fastTimings();
};

// Files made with srec_cat.
bool writeFile(const QString &path, const QByteArray &bytes);
bool srecBinToHex(const QString &bin, const QString &hex, const QStringList &extraArgs = {});
QByteArray srecHexToBin(const QString &hex, int fillEnd);
QString hexRecord(int address, int type, const QByteArray &data); // checksum computed here
QByteArray randomProgram(int bytes, unsigned seed = 7);           // no 0xFF bytes, so no all-0xFF record
QStringList readLines(const QString &path);
bool writeLines(const QString &path, const QStringList &lines);

// Text of a QTextEdit, one entry per paragraph.
QStringList paneLines(class QTextEdit *edit);

// Paints the widget and returns the picture; saves it as <name> only when KELTRO_SCREENSHOT_DIR
// names a folder, so ordinary runs write nothing. A failed painting or save fails the test.
QImage screenshot(class QWidget *widget, const QString &name);

// Counts the opens of the given files from construction on, whoever opens them (inotify).
class OpenWatch {
public:
  explicit OpenWatch(const QStringList &paths);
  ~OpenWatch();
  OpenWatch(const OpenWatch &) = delete;
  OpenWatch &operator=(const OpenWatch &) = delete;
  bool ok() const { return ok_; }
  int opens(); // opens seen so far; an open is counted as it happens, so none is pending

private:
  int fd_ = -1;
  bool ok_ = false;
  int opens_ = 0;
};

// A FIFO that cannot hang a test: should a reader block on it (in open() or read()), a
// watchdog opens and closes its write end after boundMs, so the reader sees an empty file and
// the test fails instead of hanging. intervened() says whether that was needed.
class BoundedFifo {
public:
  explicit BoundedFifo(const QString &path, int boundMs = 5000);
  ~BoundedFifo();
  BoundedFifo(const BoundedFifo &) = delete;
  BoundedFifo &operator=(const BoundedFifo &) = delete;
  bool ok() const { return ok_; }
  bool intervened() const { return intervened_; }

private:
  QByteArray path_;
  bool ok_ = false;
  std::atomic<bool> stop_{false};
  std::atomic<bool> intervened_{false};
  std::thread thread_;
};
