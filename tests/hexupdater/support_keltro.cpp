/*
 * Support code for the Keltro tests: widget lookup by object name, a serial link that logs every
 * call before passing it to a Qt serial link, a KeltroEnv wired to temporary files and shared
 * lists, HEX helpers that run srec_cat, an inotify open counter and a FIFO guarded by a watchdog
 * thread. TestEnv::make gives the window a port factory whose RecordingLinks all share the one
 * LinkLog, so the test reads every port's events in a single timeline. When LinkLog::inStep is
 * set, each write blocks until the device reports that it has taken all bytes so far.
 */
#include "support_keltro.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTextBlock>
#include <QTextEdit>
#include <QWidget>
#include <chrono>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <random>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// A missing name only adds a non-fatal failure; the caller still gets the null pointer.
template <typename T> T *widget(QWidget &window, const char *name) {
  T *w = window.findChild<T *>(QString::fromLatin1(name));
  EXPECT_NE(w, nullptr) << "no widget " << name;
  return w;
}
} // namespace

KeltroForm::KeltroForm(QWidget &window)
    : centralWidget(widget<QWidget>(window, "centralWidget")), tab2(widget<QWidget>(window, "tab2")),
      tabWidget(widget<QTabWidget>(window, "tabWidget")), PortBox(widget<QComboBox>(window, "PortBox")),
      RateBox(widget<QComboBox>(window, "RateBox")), DelayBox(widget<QComboBox>(window, "DelayBox")),
      importButton(widget<QPushButton>(window, "importButton")),
      openButton(widget<QPushButton>(window, "openButton")),
      updateButton(widget<QPushButton>(window, "updateButton")),
      TestButton(widget<QPushButton>(window, "TestButton")),
      TestButton_2(widget<QPushButton>(window, "TestButton_2")),
      clearButton(widget<QPushButton>(window, "clearButton")), label_4(widget<QLabel>(window, "label_4")),
      textEdit(widget<QTextEdit>(window, "textEdit")), textEdit2(widget<QTextEdit>(window, "textEdit2")),
      textEdit3(widget<QTextEdit>(window, "textEdit3")),
      progressBar(widget<QProgressBar>(window, "progressBar")) {}

// Matches by prefix, so "break" counts both "break on" and "break off".
int LinkLog::count(const QString &prefix) const {
  int n = 0;
  for (const Event &e : events)
    n += e.what.startsWith(prefix) ? 1 : 0;
  return n;
}

// Events are appended in time order, so the first match is also the earliest.
qint64 LinkLog::firstAt(const QString &prefix) const {
  for (const Event &e : events)
    if (e.what.startsWith(prefix))
      return e.atMs;
  return -1;
}

// The inner link's signals are re-emitted as this link's own; bytesWritten is logged as "left n"
// before it is passed on, so the log shows when bytes left as well as when write was called.
RecordingLink::RecordingLink(std::shared_ptr<LinkLog> log)
    : log_(std::move(log)), inner_(makeQtSerialLink()) {
  connect(inner_.get(), &SerialLink::readyRead, this, &SerialLink::readyRead);
  connect(inner_.get(), &SerialLink::failed, this, &SerialLink::failed);
  connect(inner_.get(), &SerialLink::bytesWritten, this, [this](qint64 n) {
    log_->add(QString("left %1").arg(n));
    emit bytesWritten(n);
  });
  // liveLinks rises here and falls in the destructor, so a test can check that the window let go
  // of every port.
  ++log_->liveLinks;
}

RecordingLink::~RecordingLink() {
  --log_->liveLinks;
}

// The attempt is logged even when the name is refused, and a refused name never reaches the real
// port.
bool RecordingLink::open(const QString &name) {
  log_->add("open " + name);
  if (log_->refuse.count(name))
    return false;
  return inner_->open(name);
}

void RecordingLink::configure(qint32 baudRate) {
  log_->add(QString("configure %1").arg(baudRate));
  inner_->configure(baudRate);
}

void RecordingLink::close() {
  log_->add("close");
  inner_->close();
}

// Logged before writing, so "write n" precedes any "left n" for the same bytes.
qint64 RecordingLink::write(const QByteArray &bytes) {
  log_->add(QString("write %1").arg(bytes.size()));
  const qint64 n = inner_->write(bytes);
  // A failed or empty write, or a test not in step, gets the inner result at once.
  if (n <= 0 || !log_->inStep)
    return n;
  // The port writes from its buffer when it gets the chance: give it that chance until the
  // device has dealt with every byte written so far.
  log_->bytesWritten += n;
  constexpr int kSliceMs = 5, kBoundMs = 10000;
  QDeadlineTimer deadline(kBoundMs);
  // Each turn lets inStep wait 5 ms and then gives the port 5 ms to push out its buffer; with a
  // 10000 ms bound that is about 1000 turns before the failure.
  while (!log_->inStep(log_->bytesWritten, kSliceMs)) {
    if (deadline.hasExpired()) {
      ADD_FAILURE() << "the device did not take the bytes written within " << kBoundMs << " ms";
      allWritten_ = false;
      return n;
    }
    inner_->waitForBytesWritten(kSliceMs);
  }
  allWritten_ = true;
  return n;
}

// Reports the outcome of the last in-step write instead of waiting again.
bool RecordingLink::waitForBytesWritten(int ms) {
  // In step the bytes left in write(): the wait has nothing more to write.
  if (log_->inStep)
    return allWritten_;
  return inner_->waitForBytesWritten(ms);
}

// Recorded only; nothing reaches the real port and the call always succeeds.
bool RecordingLink::flush() {
  log_->add("flush");
  return true;
}

// Recorded only; the result follows whether the real port is open.
bool RecordingLink::setBreakEnabled(bool on) {
  log_->add(on ? "break on" : "break off");
  return isOpen();
}

SequenceTimings TestEnv::fastTimings() {
  SequenceTimings t;
  t.breakSecondMs = 2;
  // Longer than the receive gap (rxGapMs), as in the program's own timings: the information
  // reply is judged on its own before the read request goes out. Shorter, it joins the read's
  // reply in one chunk that matches nothing, and every update loses its first read.
  t.afterInfoMs = 150;
  // Resend counts below are multiples of pollMs: 60 × 5 ms = 300 ms, 80 × 5 ms = 400 ms.
  t.readFlashWaitMs = 150;
  t.entryEraseFirstMs = 150;
  t.entryEraseResendMs = 150;
  t.pollMs = 5;
  t.erasePollsPerResend = 60; // 300 ms: no resend from a busy machine alone
  t.blockPollsPerResend = 80; // 400 ms
  t.entryPageWaitMs = 150;
  t.runGapMs = 20;
  t.rxGapMs = 30;
  return t;
}

// The lambdas hold copies of the shared pointers, so what the window does through them shows up in
// this TestEnv's lists.
KeltroEnv TestEnv::make() {
  KeltroEnv env;
  const QStringList names = ports;
  env.availablePorts = [names] { return names; };
  auto linkLog = log;
  env.makePort = [linkLog] { return std::unique_ptr<SerialLink>(new RecordingLink(linkLog)); };
  env.settingsPath = settingsPath();
  auto answers = dialogAnswers;
  auto dirs = dialogStartDirs;
  // Answers are taken in order, and once they run out the dialog returns an empty string, as a
  // cancelled dialog would.
  env.openFile = [answers, dirs](QWidget *, const QString &, const QString &startDir, const QString &) {
    dirs->append(startDir);
    return answers->isEmpty() ? QString() : answers->takeFirst();
  };
  auto warned = warnings;
  env.warn = [warned](QWidget *, const QString &title, const QString &text) {
    warned->append(title + "|" + text);
  };
  env.timings = timings;
  return env;
}

bool writeFile(const QString &path, const QByteArray &bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// extraArgs sit between the input and "-o", so they act as filters on the binary input; "-obs=16"
// puts 16 data bytes in each record.
bool srecBinToHex(const QString &bin, const QString &hex, const QStringList &extraArgs) {
  QStringList args{bin, "-binary"};
  args << extraArgs << QStringList{"-o", hex, "-intel", "-obs=16"};
  return QProcess::execute("srec_cat", args) == 0;
}

// Bytes in [0, fillEnd) that the HEX file leaves out come back as 0xFF; the exit code is not
// checked, only whether the file can be read.
QByteArray srecHexToBin(const QString &hex, int fillEnd) {
  const QString bin = hex + ".expected.bin";
  QProcess::execute("srec_cat", {hex, "-intel", "-crop", "0", QString::number(fillEnd), "-fill", "0xFF", "0",
                                 QString::number(fillEnd), "-o", bin, "-binary"});
  QFile f(bin);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray randomProgram(int bytes, unsigned seed) {
  std::mt19937 gen(seed);
  QByteArray out(bytes, '\0');
  for (int i = 0; i < bytes; ++i)
    out[i] = static_cast<char>(gen() % 255); // never 0xFF
  return out;
}

QStringList readLines(const QString &path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
    return {};
  // Blank lines are dropped, so a trailing newline adds no empty entry.
  return QString::fromLatin1(f.readAll()).split('\n', Qt::SkipEmptyParts);
}

bool writeLines(const QString &path, const QStringList &lines) {
  return writeFile(path, (lines.join("\n") + "\n").toLatin1());
}

QStringList paneLines(QTextEdit *edit) {
  QStringList out;
  for (QTextBlock b = edit->document()->begin(); b.isValid(); b = b.next())
    out << b.text();
  return out;
}

// Only the low 16 address bits are used. Example: address 0x0010, type 0, data 01 02 gives the
// byte sum 0x02+0x00+0x10+0x00+0x01+0x02 = 0x15, checksum 0x100−0x15 = 0xEB, result
// ":020010000102EB".
QString hexRecord(int address, int type, const QByteArray &data) {
  QByteArray all;
  all.append(static_cast<char>(data.size()));
  all.append(static_cast<char>(address >> 8));
  all.append(static_cast<char>(address & 0xFF));
  all.append(static_cast<char>(type));
  all.append(data);
  unsigned sum = 0;
  for (char c : all)
    sum += static_cast<unsigned char>(c);
  // The outer mask turns 0x100 into 0x00 when the byte sum is already a multiple of 256.
  all.append(static_cast<char>((0x100 - (sum & 0xFF)) & 0xFF));
  return ":" + QString::fromLatin1(all.toHex().toUpper());
}

QImage screenshot(QWidget *widget, const QString &name) {
  const QImage picture = widget->grab().toImage();
  EXPECT_FALSE(picture.isNull()) << "the window could not be painted";
  const QByteArray dir = qgetenv("KELTRO_SCREENSHOT_DIR");
  if (!dir.isEmpty() && !picture.isNull()) {
    EXPECT_TRUE(picture.save(QString::fromLocal8Bit(dir) + "/" + name)) << name;
  }
  return picture;
}

// After the first failed step, ok_ stays false and the && skips adding the remaining watches.
OpenWatch::OpenWatch(const QStringList &paths) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
  ok_ = fd_ >= 0;
  for (const QString &path : paths)
    ok_ = ok_ && ::inotify_add_watch(fd_, QFile::encodeName(path).constData(), IN_OPEN) >= 0;
}

OpenWatch::~OpenWatch() {
  if (fd_ >= 0)
    ::close(fd_);
}

int OpenWatch::opens() {
  alignas(inotify_event) char buffer[4096];
  ssize_t n;
  // The descriptor is non-blocking, so the loop ends once read finds no more events queued.
  while ((n = ::read(fd_, buffer, sizeof buffer)) > 0) {
    for (ssize_t at = 0; at < n;) {
      const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
      opens_ += (event->mask & IN_OPEN) ? 1 : 0;
      // Each event takes its header plus len name bytes, which is how the next event is reached.
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  return opens_;
}

BoundedFifo::BoundedFifo(const QString &path, int boundMs) : path_(QFile::encodeName(path)) {
  // mkfifo fails when the path already exists; then no watchdog thread is started.
  ok_ = ::mkfifo(path_.constData(), 0600) == 0;
  if (!ok_)
    return;
  thread_ = std::thread([this, boundMs] {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
    // Sleeping in 10 ms slices lets the destructor's stop_ end the thread well before the bound.
    while (!stop_ && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Past the bound: a reader waiting in open() gets a writer, one waiting in read() gets EOF.
    while (!stop_) {
      // A non-blocking write-only open of a FIFO fails while no reader has it open, so intervened_
      // is set only when a reader was actually there to release.
      const int fd = ::open(path_.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) {
        intervened_ = true;
        ::close(fd);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });
}

BoundedFifo::~BoundedFifo() {
  // stop_ must be set before join, or the second loop would never end.
  stop_ = true;
  if (thread_.joinable())
    thread_.join();
  if (ok_)
    ::unlink(path_.constData());
}
