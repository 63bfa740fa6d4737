// The file receiver over a pseudo-terminal: from lrzsz's sb through a relay, and from a
// sender played by the test, for crafted headers and failures.
#include "LrzszProcess.h"
#include "PacedLine.h"
#include "PtyPair.h"
#include "YmodemFileReceive.h"
#include "support_files.h"
#include "support_scripted.h"
#include "support_special.h"
#include "support_wait.h"

#include <QDir>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace {
// The single-byte replies exchanged with the receiver; 'C' is its request for CRC-checked blocks.
constexpr uint8_t EOT = 0x04, ACK = 0x06, NAK = 0x15, C = 'C';

// Watches one receiver's signals. It keeps every progress value and counts statuses at or beyond
// StatusFinish as final, which relies on the end statuses being ordered from StatusFinish on.
struct ReceiveRecorder {
  std::vector<int> progress;
  int finals = 0;
  // Starts at StatusEstablish, so reading it before any signal never looks like a finished
  // transfer.
  YmodemFileReceive::Status last = YmodemFileReceive::StatusEstablish;
  void attach(YmodemFileReceive &r) {
    QObject::connect(&r, &YmodemFileReceive::receiveProgress, [this](int p) { progress.push_back(p); });
    QObject::connect(&r, &YmodemFileReceive::receiveStatus, [this](YmodemFileReceive::Status s) {
      last = s;
      if (s >= YmodemFileReceive::StatusFinish)
        ++finals;
    });
  }
  bool done() const { return finals > 0; }
};

// size is the file length in bytes; oneK passes sb's -k option so it sends 1024-byte blocks.
struct SbCase {
  int size;
  bool oneK;
};

class FromSb : public ::testing::TestWithParam<SbCase> {};

TEST_P(FromSb, FileArrivesByteIdentical) {
  PtyPair receiverLine, sbLine;
  QTemporaryDir sourceDir, targetDir;
  ASSERT_TRUE(receiverLine.ok() && sbLine.ok() && sourceDir.isValid() && targetDir.isValid());
  // Joins the two pty masters so bytes between the receiver and sb pass through the paced relay.
  PacedLine line(receiverLine.masterFd(), sbLine.masterFd());
  ASSERT_TRUE(line.start());
  const QByteArray content = patternBytes(GetParam().size, 3);
  ASSERT_TRUE(writeFile(sourceDir.filePath("fw.bin"), content));

  YmodemFileReceive receive;
  ReceiveRecorder rec;
  rec.attach(receive);
  receive.setPeriodLength(49); // ask again every half second
  // A folder: the file name itself comes from the header.
  receive.setFilePath(targetDir.path());
  receive.setPortName(QString::fromStdString(receiverLine.slavePath()));
  LrzszProcess sb;
  std::vector<std::string> args{"--ymodem"};
  if (GetParam().oneK)
    args.push_back("-k");
  args.push_back("fw.bin");
  // sb runs inside sourceDir, so its header announces the bare name "fw.bin".
  ASSERT_TRUE(sb.start("sb", args, sbLine.slavePath(), sourceDir.path().toStdString()));
  ASSERT_TRUE(receive.startReceive());

  // The 60-second bound leaves room for the 70000-byte case on the paced line. sb's log is
  // attached when the wait fails.
  ASSERT_TRUE(waitUntil([&] { return rec.done(); }, 60000)) << sb.log();
  EXPECT_EQ(rec.last, YmodemFileReceive::StatusFinish) << sb.log();
  // Exactly one file, under the announced name, and nothing else.
  EXPECT_EQ(QDir(targetDir.path()).entryList(QDir::Files), QStringList{"fw.bin"});
  EXPECT_EQ(readFile(targetDir.filePath("fw.bin")), content);
  ASSERT_TRUE(waitUntil([&] { return sb.finished(); }, 10000));
  EXPECT_EQ(sb.exitCode(), 0) << sb.log();
  // A zero-byte file may give no progress signal, so progress is checked only for non-empty files.
  if (GetParam().size > 0) {
    ASSERT_FALSE(rec.progress.empty());
    EXPECT_EQ(rec.progress.back(), 100);
  }
}
INSTANTIATE_TEST_SUITE_P(Sizes, FromSb,
                         ::testing::Values(SbCase{0, false}, SbCase{1100, false}, SbCase{1100, true},
                                           SbCase{5000, false}, SbCase{70000, true}),
                         [](const auto &paramInfo) {
                           // Gives names such as "0Bytes" and "OneK70000Bytes".
                           return (paramInfo.param.oneK ? "OneK" : "") +
                                  std::to_string(paramInfo.param.size) + "Bytes";
                         });

// A sender played on the pty master.
class RawSender : public ::testing::Test {
protected:
  PtyPair pty;
  QTemporaryDir dir;
  YmodemFileReceive receive;
  ReceiveRecorder rec;

  void SetUp() override {
    ASSERT_TRUE(pty.ok() && dir.isValid());
    rec.attach(receive);
    // Receives into the subfolder "in", so a test can see whether anything lands beside it in dir.
    receive.setFilePath(dir.path() + "/in");
    ASSERT_TRUE(QDir(dir.path()).mkdir("in"));
    receive.setPortName(QString::fromStdString(pty.slavePath()));
    ASSERT_TRUE(receive.startReceive());
    // Waits for the receiver's first 'C' before any test writes, so each packet meets the stage it
    // is meant for.
    ASSERT_EQ(readN(1), Bytes{C});
  }
  // Returns fewer bytes after the timeout, so a comparison fails rather than hangs.
  Bytes readN(size_t n, int timeoutMs = 3000) { return readWhileRunning(pty, n, timeoutMs); }
  // Header, data blocks, both EOTs and the end block; returns false at the first answer
  // that is not the expected one.
  bool sendFile(const std::string &name, const std::string &sizeField, const std::vector<Bytes> &blocks) {
    // An accepted header is answered with ACK, then 'C' asking for the data.
    pty.write(headerPacket(name, sizeField));
    if (readN(2) != Bytes{ACK, C})
      return false;
    // Data blocks count from 1; the uint8_t wraps to 0 after 255.
    uint8_t n = 1;
    for (const Bytes &b : blocks) {
      // Packets longer than 128 bytes go out as STX packets.
      pty.write(packet(n++, b, b.size() > 128));
      if (readN(1) != Bytes{ACK})
        return false;
    }
    // The first EOT must be refused with NAK and the second answered with ACK and 'C'. An empty
    // block 0 then ends the batch.
    pty.write(Bytes{EOT});
    if (readN(1) != Bytes{NAK})
      return false;
    pty.write(Bytes{EOT});
    if (readN(2) != Bytes{ACK, C})
      return false;
    pty.write(packet(0, {}));
    return readN(1) == Bytes{ACK};
  }
  // Reads the stored file from the "in" folder; a missing file reads as "<missing>".
  QByteArray target(const QString &name) { return readFile(dir.path() + "/in/" + name); }
};

TEST_F(RawSender, PathInTheNameWritesOnlyItsBaseNameInsideTheFolder) {
  const Bytes data(10, 'x');
  ASSERT_TRUE(sendFile("../x", "10", {data}));
  ASSERT_TRUE(waitUntil([&] { return rec.done(); }, 3000));
  EXPECT_EQ(rec.last, YmodemFileReceive::StatusFinish);
  EXPECT_EQ(target("x"), QByteArray(10, 'x'));
  // Nothing escaped to the parent folder that "../" points at.
  EXPECT_FALSE(QFile::exists(dir.filePath("x")));
  EXPECT_EQ(QDir(dir.path() + "/in").entryList(QDir::Files), QStringList{"x"});
}

TEST(YmodemFileReceiveNames, OnlyAPlainBaseNameIsKept) {
  // Backslashes count as separators too. A name that is empty, ends in a separator, or is "." or
  // ".." gives an empty result.
  const std::vector<std::pair<QString, QString>> cases{{"fw.bin", "fw.bin"},
                                                       {"../x", "x"},
                                                       {"/etc/passwd", "passwd"},
                                                       {"a\\..\\b.bin", "b.bin"},
                                                       {"", ""},
                                                       {".", ""},
                                                       {"..", ""},
                                                       {"dir/", ""},
                                                       {"../..", ""},
                                                       {"a/.", ""}};
  for (const auto &c : cases)
    EXPECT_EQ(YmodemFileReceive::safeBaseName(c.first), c.second) << c.first.toStdString();
}

TEST_F(RawSender, UnusableNameIsRefusedWithFiveCan) {
  // ".." has no usable base name, so the receiver answers with five CANs instead of ACK.
  pty.write(headerPacket("..", "10"));
  EXPECT_EQ(readN(5), FiveCan);
  ASSERT_TRUE(waitUntil([&] { return rec.done(); }, 3000));
  EXPECT_EQ(rec.last, YmodemFileReceive::StatusError);
}

TEST_F(RawSender, FileThatCannotBeCreatedIsRefusedWithFiveCan) {
  // A folder already using the name makes creating the file fail.
  ASSERT_TRUE(QDir(dir.path() + "/in").mkdir("taken")); // a folder of that name
  pty.write(headerPacket("taken", "10"));
  EXPECT_EQ(readN(5), FiveCan);
  ASSERT_TRUE(waitUntil([&] { return rec.done(); }, 3000));
  EXPECT_EQ(rec.last, YmodemFileReceive::StatusError);
}

struct SizeCase {
  const char *name;
  const char *field;
  int written;
  int lastProgress;
};

// Uses the RawSender fixture with a SizeCase parameter.
class ReceiveSizeField : public RawSender, public ::testing::WithParamInterface<SizeCase> {};

// Two 128-byte blocks; the size field decides how much of them is kept.
TEST_P(ReceiveSizeField, DecidesTheBytesWritten) {
  // 256 bytes with values 0 to 255, sent as two 128-byte blocks.
  Bytes blocks(256);
  for (size_t i = 0; i < blocks.size(); ++i)
    blocks[i] = static_cast<uint8_t>(i);
  ASSERT_TRUE(
      sendFile("f.bin", GetParam().field,
               {Bytes(blocks.begin(), blocks.begin() + 128), Bytes(blocks.begin() + 128, blocks.end())}));
  ASSERT_TRUE(waitUntil([&] { return rec.done(); }, 3000));
  EXPECT_EQ(rec.last, YmodemFileReceive::StatusFinish);
  EXPECT_EQ(target("f.bin"), QByteArray(reinterpret_cast<const char *>(blocks.data()), GetParam().written));
  ASSERT_EQ(rec.progress.size(), 2u);
  EXPECT_EQ(rec.progress.back(), GetParam().lastProgress);
}
// Only a leading number counts. "200" keeps 200 of the 256 bytes and reaches 100 percent, and text
// after a space is ignored. Text, an empty field or an overlong number keep all 256 bytes with
// progress staying at 0. "0" keeps nothing yet reports 100. One progress value arrives per block.
INSTANTIATE_TEST_SUITE_P(Fields, ReceiveSizeField,
                         ::testing::Values(SizeCase{"NumberAlone", "200", 200, 100},
                                           SizeCase{"NumberThenMore", "200 14172275 100644", 200, 100},
                                           SizeCase{"NotANumber", "abc", 256, 0},
                                           SizeCase{"Empty", "", 256, 0}, SizeCase{"Zero", "0", 0, 100},
                                           SizeCase{"TooLong", "99999999999999999999", 256, 0}),
                         [](const auto &paramInfo) { return std::string(paramInfo.param.name); });

TEST_F(RawSender, HeaderWithoutTerminatorStaysInside128Bytes) {
  // The name's NUL and size fall past the 128-byte field and are cut: 128 + 1 + 0 + 1 = 130 bytes
  // shrink to 128. The whole field is then the name, with an unknown size.
  ASSERT_TRUE(sendFile(std::string(128, 'n'), "", {Bytes(128, 1)}));
  ASSERT_TRUE(waitUntil([&] { return rec.done(); }, 3000));
  EXPECT_EQ(rec.last, YmodemFileReceive::StatusFinish);
  EXPECT_EQ(QDir(dir.path() + "/in").entryList(QDir::Files), QStringList{QString(128, 'n')});
}

// A block that cannot be written is not acknowledged: the transfer ends in an error.
TEST_F(RawSender, FailedWriteCancelsWithError) {
  // The soft file-size limit is dropped to 1000 bytes, so writing the 1024-byte block fails.
  struct rlimit old {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  // SIGXFSZ is ignored so the oversized write returns an error instead of ending the test process.
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  small.rlim_cur = 1000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);

  pty.write(headerPacket("big.bin", "2048"));
  EXPECT_EQ(readN(2), (Bytes{ACK, C}));
  pty.write(packet(1, Bytes(1024, 7), true));
  const Bytes answer = readN(5);
  // The limit and handler are restored before any check, so a failing expectation never leaves
  // them changed.
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);

  EXPECT_EQ(answer, FiveCan);
  ASSERT_TRUE(waitUntil([&] { return rec.done(); }, 3000));
  EXPECT_EQ(rec.last, YmodemFileReceive::StatusError);
}

TEST_F(RawSender, StopSendsFiveCanAndReportsAbort) {
  // Stops while the receiver still waits for the header, right after its first 'C'.
  receive.stopReceive();
  EXPECT_EQ(readN(5), FiveCan);
  ASSERT_TRUE(waitUntil([&] { return rec.done(); }, 3000));
  EXPECT_EQ(rec.last, YmodemFileReceive::StatusAbort);
}
// A batch that ends before the announced size has arrived leaves a short file: an error.
TEST_F(RawSender, BatchEndingBeforeTheAnnouncedSizeIsAnError) {
  // 100 bytes are announced but no data block is sent before the EOTs.
  ASSERT_TRUE(sendFile("short.bin", "100", {}));
  ASSERT_TRUE(waitUntil([&] { return rec.done(); }, 3000));
  EXPECT_EQ(rec.last, YmodemFileReceive::StatusError);
}

TEST_F(RawSender, BatchEndingInsideTheLastBlockIsAnError) {
  // 300 bytes are announced and 256 are sent. The 256 bytes stay on disk, yet the transfer still
  // ends in an error.
  ASSERT_TRUE(sendFile("short.bin", "300", {Bytes(128, 1), Bytes(128, 2)}));
  ASSERT_TRUE(waitUntil([&] { return rec.done(); }, 3000));
  EXPECT_EQ(rec.last, YmodemFileReceive::StatusError);
  EXPECT_EQ(target("short.bin").size(), 256);
}

// A symbolic link standing in the folder is not written through, whether its target
// exists or not.
TEST_F(RawSender, LinkInTheFolderIsNotWrittenThrough) {
  const QString outside = dir.filePath("outside.bin");
  ASSERT_TRUE(writeFile(outside, QByteArray("keep")));
  // A symbolic link whose target exists takes the announced name inside "in".
  ASSERT_TRUE(QFile::link(outside, dir.path() + "/in/link.bin"));
  pty.write(headerPacket("link.bin", "10"));
  EXPECT_EQ(readN(5), FiveCan);
  ASSERT_TRUE(waitUntil([&] { return rec.done(); }, 3000));
  EXPECT_EQ(rec.last, YmodemFileReceive::StatusError);
  // The link's target keeps its old content.
  EXPECT_EQ(readFile(outside), QByteArray("keep"));
}

// A FIFO standing in the folder under the announced name is refused, and nothing reaches
// it. The test holds its reading end, so a regression writing into it does not block.
TEST_F(RawSender, FifoInTheFolderIsNotWritten) {
  const QString fifo = dir.path() + "/in/fifo.bin";
  ASSERT_TRUE(makeFifo(fifo));
  // A non-blocking open of the read end succeeds without a writer. Holding it open lets a writer
  // open the FIFO without waiting.
  const int reader = ::open(fifo.toLocal8Bit().constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  pty.write(headerPacket("fifo.bin", "10"));
  EXPECT_EQ(readN(5), FiveCan);
  ASSERT_TRUE(waitUntil([&] { return rec.done(); }, 3000));
  EXPECT_EQ(rec.last, YmodemFileReceive::StatusError);
  // The error text names the FIFO's path.
  EXPECT_TRUE(receive.fileError().contains(fifo)) << receive.fileError().toStdString();
  char got = 0;
  // With nothing written, read returns 0 or -1, never a byte.
  EXPECT_LE(::read(reader, &got, 1), 0);
  ::close(reader);
}

// Receives straight into dir, where the link points at a file that does not exist yet.
TEST(YmodemFileReceiveLinks, DanglingLinkIsNotFollowed) {
  PtyPair pty;
  QTemporaryDir dir;
  ASSERT_TRUE(pty.ok() && dir.isValid());
  ASSERT_TRUE(QFile::link(dir.filePath("created-outside.bin"), dir.filePath("dangling.bin")));
  YmodemFileReceive receive;
  ReceiveRecorder rec;
  rec.attach(receive);
  receive.setFilePath(dir.path());
  receive.setPortName(QString::fromStdString(pty.slavePath()));
  ASSERT_TRUE(receive.startReceive());
  ASSERT_EQ(readWhileRunning(pty, 1), Bytes{C});
  pty.write(headerPacket("dangling.bin", "10"));
  EXPECT_EQ(readWhileRunning(pty, 5), FiveCan);
  ASSERT_TRUE(waitUntil([&] { return rec.done(); }, 3000));
  EXPECT_EQ(rec.last, YmodemFileReceive::StatusError);
  // Following the link would have created its target.
  EXPECT_FALSE(QFile::exists(dir.filePath("created-outside.bin")));
}
} // namespace
