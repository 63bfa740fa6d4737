// Brisel's demo: the folder scripts/demo-brisel lays out and the simulated board's program
// (simboard_demo) on its pseudo-terminal, reset from its terminal, answered as Brisel answers its
// boot prompt and sent the sample by lrzsz's sb, board after board.
#include "support_demo.h"

#include "LrzszProcess.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <unistd.h>

namespace {
using Clock = std::chrono::steady_clock;

// The board's line as Brisel's own port sees it.
class Port {
public:
  explicit Port(const QString &path)
      : fd_(::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK)) {}
  ~Port() {
    if (fd_ >= 0)
      ::close(fd_);
  }
  bool ok() const { return fd_ >= 0; }
  // What arrives until the line has been quiet for quietMs after a first byte, or firstByteMs
  // passed with nothing.
  QByteArray chunk(int firstByteMs, int quietMs = 100) {
    QByteArray got;
    int waitMs = firstByteMs;
    for (;;) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, waitMs) <= 0)
        return got;
      char buf[4096];
      const ssize_t n = ::read(fd_, buf, sizeof buf);
      if (n > 0)
        got.append(buf, static_cast<int>(n));
      waitMs = quietMs;
    }
  }
  bool write(const QByteArray &bytes) {
    return ::write(fd_, bytes.constData(), bytes.size()) == bytes.size();
  }

private:
  int fd_;
};

QByteArray fileBytes(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(cannot read " + path.toLocal8Bit() + ")");
}

class BriselDemo : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    ASSERT_EQ(prepareDemoFolder("demo-brisel", "BRISEL_DEMO_DIR", dir.path()), QString());
    board = std::make_unique<DemoDevice>(dir.path());
    ASSERT_FALSE(board->tty().isEmpty()) << board->told();
  }
  // Enter in the terminal; the prompt Brisel sees on its port.
  QByteArray resetAndReadPrompt(Port &port) {
    board->type("\n");
    return port.chunk(5000);
  }

  QTemporaryDir dir;
  std::unique_ptr<DemoDevice> board;
};
} // namespace

// Each reset is a new board: Brisel's answer to its prompt starts the boot loader, which asks
// for the file with 'C'; sb sends the sample and the board's rb writes it into received/ (the
// next board's copy replaces it).
TEST_F(BriselDemo, EachResetBoardReceivesTheSample) {
  const QString sample = dir.filePath("sample.bin");
  const QByteArray sent = fileBytes(sample);
  ASSERT_EQ(sent.size(), 23600);
  for (int n = 1; n <= 2; ++n) {
    SCOPED_TRACE(n);
    {
      Port port(board->tty());
      ASSERT_TRUE(port.ok());
      const QByteArray prompt = resetAndReadPrompt(port);
      // Brisel takes a chunk whose byte 8 places before its end is 'F' for the boot prompt.
      ASSERT_GE(prompt.size(), 8) << board->told();
      EXPECT_EQ(prompt.at(prompt.size() - 8), 'F') << prompt.toStdString();
      ASSERT_TRUE(port.write("1"));
      const QByteArray request = port.chunk(5000);
      ASSERT_TRUE(request.startsWith('C')) << request.toHex().toStdString();
    }
    QFile::remove(dir.filePath("received/sample.bin")); // this board's copy, not the last one's
    QTemporaryDir sbDir;
    LrzszProcess sb;
    ASSERT_TRUE(sb.start("sb", {"--ymodem", sample.toStdString()}, board->tty().toStdString(),
                         sbDir.path().toStdString()));
    const bool sbFinished = sb.waitFinished(60000);
    const QString rbLog = QString::fromLocal8Bit(fileBytes(dir.filePath("received/lrzsz.log")));
    ASSERT_TRUE(sbFinished) << sb.log() << "\nboard:\n" << board->told() << "\nrb:\n" << rbLog;
    EXPECT_EQ(sb.exitCode(), 0) << sb.log() << "\nboard:\n" << board->told() << "\nrb:\n" << rbLog;
    const QString told = QString("Board %1: received sample.bin (23600 bytes) in ").arg(n);
    ASSERT_TRUE(board->waitToTell(told, 10000)) << board->told();
    EXPECT_EQ(fileBytes(dir.filePath("received/sample.bin")), sent);
  }
  EXPECT_TRUE(board->stop());
}

// A prompt left unanswered (Brisel's port not open yet) lets the application run: the board
// asks for no file and says so, and the next reset prompts again.
TEST_F(BriselDemo, UnansweredPromptLetsTheApplicationRun) {
  Port port(board->tty());
  ASSERT_TRUE(port.ok());
  ASSERT_FALSE(resetAndReadPrompt(port).isEmpty());
  ASSERT_TRUE(board->waitToTell("Board 1: no answer within 3 s", 10000)) << board->told();
  EXPECT_EQ(port.chunk(500), QByteArray());
  EXPECT_FALSE(resetAndReadPrompt(port).isEmpty());
  EXPECT_TRUE(board->stop());
}
