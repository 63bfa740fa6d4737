// The file transmitter over a pseudo-terminal: to lrzsz's rb through a relay, and to a
// receiver played by the test on the pty master, for the wire details and the failures.
#include "LrzszProcess.h"
#include "PacedLine.h"
#include "PtyPair.h"
#include "YmodemFileTransmit.h"
#include "support_crc.h"
#include "support_files.h"
#include "support_special.h"
#include "support_wait.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>

namespace {
using Bytes = std::vector<uint8_t>;
// Only these control bytes are checked on the wire; C is the receiver's request that starts each
// block phase, and FiveCan is the five-byte cancel sequence the transmitter must send whenever it
// gives up.
constexpr uint8_t SOH = 0x01, STX = 0x02, EOT = 0x04, ACK = 0x06, NAK = 0x15, C = 'C';
const Bytes FiveCan(5, 0x18);

// Everything the transmitter reports, in order: "P<n>" progress, "S<n>" status.
struct Recorder {
  // Signals as strings in arrival order, so a whole expected vector also checks how progress and
  // status interleave.
  std::vector<std::string> events;
  std::vector<int> progress;
  // Counts statuses at or above StatusFinish, so a test can check the end is reported once and not
  // repeated.
  int finals = 0;
  YmodemFileTransmit::Status last = YmodemFileTransmit::StatusEstablish;
  QElapsedTimer finalAt;

  void attach(YmodemFileTransmit &t) {
    QObject::connect(&t, &YmodemFileTransmit::transmitProgress, [this](int p) {
      events.push_back("P" + std::to_string(p));
      progress.push_back(p);
    });
    QObject::connect(&t, &YmodemFileTransmit::transmitStatus, [this](YmodemFileTransmit::Status s) {
      events.push_back("S" + std::to_string(s));
      last = s;
      // Any status whose value is at least StatusFinish counts as an end of the transfer.
      if (s >= YmodemFileTransmit::StatusFinish) {
        ++finals;
        finalAt.start();
      }
    });
  }
  // Turns true at the first end status; tests poll it through waitUntil while the event loop runs.
  bool done() const { return finals > 0; }
};

// --- against rb ---

class ToRb : public ::testing::TestWithParam<int> {
protected:
  // Two pty pairs: the transmitter uses brisel's slave and rb uses rbLine's slave, and PacedLine
  // relays bytes between the two masters.
  PtyPair brisel, rbLine;
  QTemporaryDir sourceDir, rbDir;
  std::unique_ptr<PacedLine> line;
  LrzszProcess rb;
  YmodemFileTransmit transmit;
  Recorder rec;

  void SetUp() override {
    ASSERT_TRUE(brisel.ok() && rbLine.ok() && sourceDir.isValid() && rbDir.isValid());
    // Made only after the pty checks pass, since it needs both master descriptors.
    line = std::make_unique<PacedLine>(brisel.masterFd(), rbLine.masterFd());
    ASSERT_TRUE(line->start());
    rec.attach(transmit);
  }

  // The name stays fw.bin by default because the size test compares rbDir's fw.bin with the
  // source.
  QString makeSource(int size, const QString &name = "fw.bin") {
    const QString path = sourceDir.filePath(name);
    EXPECT_TRUE(writeFile(path, patternBytes(size, size)));
    return path;
  }

  // Through &&, the transmitter is not started at all if rb fails to start.
  bool startBoth(const QString &path) {
    transmit.setFileName(path);
    transmit.setPortName(QString::fromStdString(brisel.slavePath()));
    transmit.setBaudRate(115200);
    return rb.start("rb", {"--ymodem", "-y"}, rbLine.slavePath(), rbDir.path().toStdString()) &&
           transmit.startTransmit();
  }
};

// Progress must end at 100 and never fall; an empty file sends no data block, so no progress is
// emitted.
TEST_P(ToRb, FileArrivesByteIdenticalAndBothSidesFinish) {
  const int size = GetParam();
  const QString path = makeSource(size);
  ASSERT_TRUE(startBoth(path));
  ASSERT_TRUE(waitUntil([&] { return rec.done(); }, 60000)) << rb.log();
  ASSERT_TRUE(waitUntil([&] { return rb.finished(); }, 5000)) << rb.log();

  EXPECT_EQ(rec.last, YmodemFileTransmit::StatusFinish);
  EXPECT_EQ(rec.finals, 1);
  EXPECT_EQ(rb.exitCode(), 0) << rb.log();
  EXPECT_EQ(readFile(rbDir.filePath("fw.bin")), readFile(path));
  if (size > 0) {
    ASSERT_FALSE(rec.progress.empty());
    EXPECT_EQ(rec.progress.back(), 100);
    EXPECT_TRUE(std::is_sorted(rec.progress.begin(), rec.progress.end()));
  } else {
    EXPECT_TRUE(rec.progress.empty());
  }
}
// Sizes sit on both sides of the 128 and 1024 field lengths, plus 257 * 1024 + 5 = 263173 bytes
// for a long run.
INSTANTIATE_TEST_SUITE_P(Sizes, ToRb, ::testing::Values(0, 1, 128, 129, 1024, 1100, 257 * 1024 + 5),
                         [](const auto &paramInfo) { return std::to_string(paramInfo.param) + "Bytes"; });

// rb is interrupted only after 5 percent has gone through, so the cancel lands in the data phase.
TEST_F(ToRb, RbCancellingEndsInAbort) {
  const QString path = makeSource(200 * 1024);
  ASSERT_TRUE(startBoth(path));
  ASSERT_TRUE(waitUntil([&] { return !rec.progress.empty() && rec.progress.back() >= 5; }, 20000))
      << rb.log();
  rb.signal(SIGINT);
  ASSERT_TRUE(waitUntil([&] { return rec.done(); }, 10000));
  EXPECT_EQ(rec.last, YmodemFileTransmit::StatusAbort);
  EXPECT_TRUE(waitUntil([&] { return rb.finished(); }, 5000));
}

// --- against a receiver played on the pty master ---

class RawReceiver : public ::testing::Test {
protected:
  // The test is the receiver: it writes requests to the master and reads packets from it, while
  // the transmitter owns the slave.
  PtyPair pty;
  QTemporaryDir dir;
  YmodemFileTransmit transmit;
  Recorder rec;

  void SetUp() override {
    ASSERT_TRUE(pty.ok() && dir.isValid());
    rec.attach(transmit);
  }
  // Starts the fixture's transmitter, or another one a test made for a case of its own.
  void start(const QString &path, YmodemFileTransmit *t = nullptr) {
    // No transmitter given means the fixture's own, already attached to rec.
    if (!t)
      t = &transmit;
    t->setFileName(path);
    t->setPortName(QString::fromStdString(pty.slavePath()));
    t->setBaudRate(115200);
    // An ASSERT in a void helper only leaves this helper, so callers wrap start() in
    // ASSERT_NO_FATAL_FAILURE to stop the test.
    ASSERT_TRUE(t->startTransmit());
  }
  void send(const Bytes &b) { ASSERT_TRUE(pty.write(b)); }
  // Reads n bytes while the transmitter's event loop keeps running.
  Bytes readN(size_t n, int timeoutMs = 3000) { return readWhileRunning(pty, n, timeoutMs); }
  // SOH is followed by 132 more bytes (block number, complement, 128 data, 2 CRC) and STX by 1028;
  // any other first byte, such as EOT or CAN, is returned alone, and a timeout returns it empty.
  Bytes readPacket() {
    Bytes first = readN(1);
    if (first.empty() || (first[0] != SOH && first[0] != STX))
      return first;
    Bytes rest = readN(first[0] == SOH ? 132 : 1028);
    first.insert(first.end(), rest.begin(), rest.end());
    return first;
  }
  // Runs the event loop for ms first, then takes whatever is pending without waiting, so an empty
  // result means the line stayed silent.
  Bytes quietRead(int ms) {
    spinFor(ms);
    return pty.read(0);
  }
};

// Independent check of one packet; returns the data field.
Bytes checkedData(const Bytes &p, uint8_t block) {
  // 133 is 3 header bytes + 128 data + 2 CRC; 1029 is the same with 1024 data.
  EXPECT_TRUE(p.size() == 133 || p.size() == 1029) << p.size();
  if (p.size() != 133 && p.size() != 1029)
    return {};
  // Data length is the packet minus 5, e.g. 133 gives 128.
  const size_t field = p.size() - 5;
  EXPECT_EQ(p[1], block);
  // The second byte is the complement, e.g. block 1 must carry 254.
  EXPECT_EQ(p[2], 255 - block);
  // The CRC covers only the data field and goes out high byte first.
  const uint16_t crc = testCrcXmodem(p.data() + 3, field);
  EXPECT_EQ(p[3 + field], crc >> 8);
  EXPECT_EQ(p[4 + field], crc & 0xFF);
  return Bytes(p.begin() + 3, p.end() - 2);
}

struct WireCase {
  int size;
  // Expected data-field length of each data block in order, e.g. {1024, 128} for 1100 bytes.
  std::vector<size_t> blockFields;
  std::vector<int> progress;
};

class TransmitWire : public RawReceiver, public ::testing::WithParamInterface<WireCase> {};

TEST_P(TransmitWire, HeaderBlocksPaddingProgressAndEnd) {
  const WireCase &w = GetParam();
  const QByteArray content = patternBytes(w.size, 7);
  const QString path = dir.filePath("image.bin");
  ASSERT_TRUE(writeFile(path, content));
  start(path);

  send({C});
  const Bytes header = checkedData(readPacket(), 0);
  // The header holds the name, a NUL, the size in decimal and a NUL; only that prefix is compared.
  const std::string expect = std::string("image.bin") + '\0' + std::to_string(w.size) + '\0';
  ASSERT_EQ(header.size(), 128u);
  EXPECT_EQ(std::string(header.begin(), header.begin() + static_cast<long>(expect.size())), expect);
  // ACK accepts the header and C asks for the first data block.
  send({ACK, C});
  Bytes data;
  for (size_t i = 0; i < w.blockFields.size(); ++i) {
    const Bytes d = checkedData(readPacket(), static_cast<uint8_t>(i + 1));
    EXPECT_EQ(d.size(), w.blockFields[i]);
    data.insert(data.end(), d.begin(), d.end());
    send({ACK});
  }
  EXPECT_EQ(readN(1), Bytes{EOT});
  // The first EOT is refused with NAK, so the transmitter must send EOT again.
  send({NAK});
  EXPECT_EQ(readN(1), Bytes{EOT});
  // After the second EOT is accepted, C asks for the closing header, which must be 128 zero bytes.
  send({ACK, C});
  EXPECT_EQ(checkedData(readPacket(), 0), Bytes(128, 0));
  QElapsedTimer sinceLastAck;
  send({ACK});
  sinceLastAck.start();
  ASSERT_TRUE(waitUntil([&] { return rec.done(); }, 3000));
  // The end is reported by a timer at least 80 ms after the last ACK.
  EXPECT_GE(sinceLastAck.elapsed(), 80); // reported by the end timer, not at once
  EXPECT_EQ(rec.last, YmodemFileTransmit::StatusFinish);

  ASSERT_EQ(data.size(), std::accumulate(w.blockFields.begin(), w.blockFields.end(), size_t(0)));
  EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(data.data()), w.size), content);
  // Bytes past the file size in the last block must all be zero padding.
  EXPECT_TRUE(std::all_of(data.begin() + w.size, data.end(), [](uint8_t b) { return b == 0; }));
  EXPECT_EQ(rec.progress, w.progress);
  // Establish once, then per block progress before status, then the EOT's status and the end.
  std::vector<std::string> expectEvents{"S0"};
  for (int p : w.progress) {
    expectEvents.push_back("P" + std::to_string(p));
    expectEvents.push_back("S1");
  }
  // The EOT exchange adds one more S1 before the final S2.
  expectEvents.push_back("S1");
  expectEvents.push_back("S2");
  EXPECT_EQ(rec.events, expectEvents);
}
// Progress is truncated: for 1100 bytes, 1024 * 100 / 1100 = 93.09 gives 93; for 2100, 48.76 and
// 97.52 give 48 and 97. A 129-byte file already takes one 1024 field, padded with 895 zeros.
INSTANTIATE_TEST_SUITE_P(Sizes, TransmitWire,
                         ::testing::Values(WireCase{128, {128}, {100}}, WireCase{129, {1024}, {100}},
                                           WireCase{1100, {1024, 128}, {93, 100}},
                                           WireCase{2100, {1024, 1024, 128}, {48, 97, 100}}),
                         [](const auto &paramInfo) {
                           return std::to_string(paramInfo.param.size) + "Bytes";
                         });

// The missing file shows only when the request comes: five CAN answer it and the only status is
// the error, with no establish first.
TEST_F(RawReceiver, MissingFileCancelsWithError) {
  start(dir.filePath("absent.bin"));
  send({C});
  EXPECT_EQ(readN(5), FiveCan);
  ASSERT_TRUE(waitUntil([&] { return rec.done(); }, 3000));
  EXPECT_EQ(rec.last, YmodemFileTransmit::StatusError);
  EXPECT_EQ(rec.events, std::vector<std::string>{"S5"});
}

// Name in the local 8-bit encoding + 0x00 + size digits + 0x00 must fit 128 bytes; a
// longer header is refused, never cut.
TEST_F(RawReceiver, HeaderThatWouldNotHoldTheWholeNameIsRefused) {
  // 124 + 1 NUL + 2 size digits + 1 NUL is exactly 128 and fits; 125 would need 129 and is
  // refused.
  for (int nameLength : {124, 125}) {
    const QString path = dir.filePath(QString(nameLength, 'n'));
    ASSERT_TRUE(writeFile(path, patternBytes(10))); // size "10": two digits
    Recorder r;
    YmodemFileTransmit t;
    r.attach(t);
    ASSERT_NO_FATAL_FAILURE(start(path, &t));
    send({C});
    // A fitting name yields a full 133-byte header; a refused one yields only the five CAN.
    const Bytes got = readN(nameLength == 124 ? 133 : 5);
    if (nameLength == 124) {
      const Bytes d = checkedData(got, 0);
      EXPECT_EQ(std::string(d.begin(), d.begin() + 124), std::string(124, 'n'));
      EXPECT_EQ(std::string(d.begin() + 124, d.end()), std::string("\0"
                                                                   "10\0",
                                                                   4));
      // The accepted transfer is stopped so the next round starts from a quiet line.
      t.stopTransmit();
      waitUntil([&] { return r.done(); }, 3000);
    } else {
      EXPECT_EQ(got, FiveCan);
      ASSERT_TRUE(waitUntil([&] { return r.done(); }, 3000));
      EXPECT_EQ(r.last, YmodemFileTransmit::StatusError);
    }
    // Leftover bytes such as the stop's CAN are drained so the next round reads only its own.
    pty.drain();
  }
}

// Only a regular file within the size bound is sent: a FIFO, a socket, a link to either or
// a file above the bound is refused with five CAN before any header, and the reason names
// the path. The FIFO is held open at both ends with bytes in it, so a regression opening
// it neither blocks in open() nor in a read.
TEST_F(RawReceiver, FileThatIsNotRegularOrTooLargeIsRefusedBeforeTheHeader) {
  const QString fifo = dir.filePath("fifo.bin");
  ASSERT_TRUE(makeFifo(fifo));
  // Opened read-write without blocking, so the FIFO has both ends open and "data" waiting in it.
  const int holder = ::open(fifo.toLocal8Bit().constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::write(holder, "data", 4), 4);
  const int socketFd = makeSocket(dir.filePath("socket.bin"));
  ASSERT_GE(socketFd, 0);
  ASSERT_TRUE(QFile::link(fifo, dir.filePath("link-to-fifo.bin")));
  ASSERT_TRUE(QFile::link(dir.filePath("socket.bin"), dir.filePath("link-to-socket.bin")));
  // Sparse, so one byte over MaxFileBytes costs no real disk space.
  ASSERT_TRUE(makeSparse(dir.filePath("big.bin"), YmodemFileTransmit::MaxFileBytes + 1));

  for (const char *name : {"fifo.bin", "socket.bin", "link-to-fifo.bin", "link-to-socket.bin", "big.bin"}) {
    SCOPED_TRACE(name);
    const QString path = dir.filePath(name);
    Recorder r;
    YmodemFileTransmit t;
    r.attach(t);
    ASSERT_NO_FATAL_FAILURE(start(path, &t));
    send({C});
    EXPECT_EQ(readN(5), FiveCan);
    ASSERT_TRUE(waitUntil([&] { return r.done(); }, 3000));
    EXPECT_EQ(r.last, YmodemFileTransmit::StatusError);
    EXPECT_EQ(r.events, std::vector<std::string>{"S5"});
    EXPECT_TRUE(t.fileError().contains(path)) << t.fileError().toStdString();
    pty.drain();
  }
  ::close(socketFd);
  ::close(holder);
}

// The size in the header is a promise: a file that shrinks or grows meanwhile ends the
// transfer with an error instead of sending zero blocks or cutting it short.
TEST_F(RawReceiver, FileChangingDuringTheTransferEndsInError) {
  // Shrink: 3000 bytes cut to 1500 after block 1 carried 1024, so 476 bytes are missing; grow:
  // 1024 bytes, all sent in block 1, then 4 more appear.
  for (bool grow : {false, true}) {
    const QString path = dir.filePath(grow ? "grow.bin" : "shrink.bin");
    ASSERT_TRUE(writeFile(path, patternBytes(grow ? 1024 : 3000)));
    Recorder r;
    YmodemFileTransmit t;
    r.attach(t);
    ASSERT_NO_FATAL_FAILURE(start(path, &t));
    send({C});
    checkedData(readPacket(), 0);
    send({ACK, C});
    checkedData(readPacket(), 1);
    QFile f(path);
    if (grow) {
      ASSERT_TRUE(f.open(QIODevice::Append));
      f.write("more");
    } else {
      ASSERT_TRUE(f.resize(1500));
    }
    f.close();
    send({ACK});
    EXPECT_EQ(readN(5), FiveCan) << grow;
    ASSERT_TRUE(waitUntil([&] { return r.done(); }, 3000));
    EXPECT_EQ(r.last, YmodemFileTransmit::StatusError) << grow;
    // After the CAN, nothing more may follow, neither zero blocks nor an EOT.
    EXPECT_TRUE(quietRead(100).empty());
  }
}

TEST_F(RawReceiver, StopSendsFiveCanAndReportsAbortAfterTheEndTimer) {
  const QString path = dir.filePath("x.bin");
  ASSERT_TRUE(writeFile(path, patternBytes(5000)));
  start(path);
  send({C});
  checkedData(readPacket(), 0);
  // Stopped after the header was read, so the cancel comes in the middle of the session.
  transmit.stopTransmit();
  EXPECT_EQ(readN(5), FiveCan);
  ASSERT_TRUE(waitUntil([&] { return rec.done(); }, 3000));
  EXPECT_EQ(rec.last, YmodemFileTransmit::StatusAbort);
  EXPECT_EQ(rec.finals, 1);
  // Ready for the next transfer: the engine starts again from the receiver's 'C'.
  rec = Recorder();
  rec.attach(transmit);
  // The same transmitter object must answer a fresh C with a normal 133-byte header.
  start(path);
  send({C});
  EXPECT_EQ(readPacket().size(), 133u);
  transmit.stopTransmit();
  waitUntil([&] { return rec.done(); }, 3000);
}

TEST_F(RawReceiver, NoReceiverTimesOutWithFiveCan) {
  // A short period with only one allowed keeps the wait for a receiver brief.
  transmit.setPeriodLength(9);
  transmit.setMaxPeriods(1);
  const QString path = dir.filePath("x.bin");
  ASSERT_TRUE(writeFile(path, patternBytes(10)));
  start(path);
  ASSERT_TRUE(waitUntil([&] { return rec.done(); }, 5000));
  EXPECT_EQ(rec.last, YmodemFileTransmit::StatusTimeout);
  // The timeout ends with the five-CAN sequence, collected within 200 ms.
  EXPECT_EQ(pty.read(200), FiveCan);
}

// A port that cannot open makes startTransmit return false, and 150 ms of event loop shows that no
// signal follows.
TEST(YmodemFileTransmitPort, PortThatCannotOpenStartsNothing) {
  YmodemFileTransmit t;
  Recorder r;
  r.attach(t);
  t.setPortName("/nonexistent/tty");
  EXPECT_FALSE(t.startTransmit());
  spinFor(150);
  EXPECT_TRUE(r.events.empty());
}
} // namespace
