// A board behind a line paced at 2400 baud whose boot prompt reaches the window's port while
// the window has it closed: the bytes wait in the line's input queue (a pseudo-terminal keeps
// them, as some adapters do). Only a prompt that arrives after the window opened its port for
// this board may be answered; the stale one must not use up the answer.
#include "PacedLine.h"
#include "PtyPair.h"
#include "support_board.h"
#include "support_wait.h"
#include "support_window.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {
class StalePrompt : public ::testing::Test {
protected:
  PtyPair windowLine; // the window's port is its slave
  PtyPair boardLine;  // the board speaks on its slave
  std::unique_ptr<PacedLine> line;
  int boardFd = -1;
  int probeFd = -1; // a second opener of the window's port, only to count what waits there
  std::unique_ptr<Widget> window;
  std::unique_ptr<WindowControls> ui;
  int answers = 0;

  void SetUp() override {
    ASSERT_TRUE(windowLine.ok() && boardLine.ok());
    line = std::make_unique<PacedLine>(windowLine.masterFd(), boardLine.masterFd(), 2400);
    ASSERT_TRUE(line->start());
    boardFd = ::open(boardLine.slavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    probeFd = ::open(windowLine.slavePath().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(boardFd, 0);
    ASSERT_GE(probeFd, 0);
    window = std::make_unique<Widget>(QStringList{QString::fromStdString(windowLine.slavePath())});
    ui = std::make_unique<WindowControls>(*window);
    window->show();
  }
  void TearDown() override {
    window.reset();
    line->stop();
    ::close(boardFd);
    ::close(probeFd);
  }

  void sendPrompt() {
    const std::string p = SimBoard::prompt();
    ASSERT_EQ(::write(boardFd, p.data(), p.size()), static_cast<ssize_t>(p.size()));
  }
  // Bytes waiting unread at the window's port.
  int pendingAtWindow() const {
    int n = 0;
    return ::ioctl(probeFd, FIONREAD, &n) == 0 ? n : -1;
  }
  // The whole prompt has crossed the line and waits at the closed port.
  void promptWhileClosed() {
    sendPrompt();
    const int size = static_cast<int>(SimBoard::prompt().size());
    ASSERT_TRUE(waitUntil([&] { return pendingAtWindow() == size; }, 5000)) << pendingAtWindow();
  }
  // Counts the "1"s that reach the board while the event loop runs for ms.
  void watchBoard(int ms) {
    waitUntil(
        [&] {
          char buf[64];
          const ssize_t n = ::read(boardFd, buf, sizeof buf);
          for (ssize_t i = 0; i < n; ++i)
            answers += buf[i] == '1' ? 1 : 0;
          return false;
        },
        ms);
  }
  bool answeredWithin(int ms) {
    return waitUntil(
        [&] {
          watchBoard(0);
          return answers > 0;
        },
        ms);
  }
  // The stale prompt gets no answer while the window polls for three periods; the board's
  // real prompt after that is answered, once. The real prompt is repeated if need be: on a
  // loaded machine a pause inside it can split it into two chunks, neither holding the mark.
  void expectOnlyTheRealPromptAnswered() {
    watchBoard(1600);
    EXPECT_EQ(answers, 0) << "a prompt from before the port was opened was answered";
    answers = 0;
    bool answered = false;
    for (int tries = 0; tries < 3 && !answered; ++tries) {
      sendPrompt();
      answered = answeredWithin(3000);
    }
    EXPECT_TRUE(answered) << "the board's real prompt went unanswered";
    watchBoard(1100);
    EXPECT_EQ(answers, 1);
  }
};

TEST_F(StalePrompt, ThePortButtonDropsWhatCameWhileTheLineWasClosed) {
  promptWhileClosed();
  ui->comButton->click();
  ASSERT_EQ(ui->comButton->text(), "关闭串口");
  expectOnlyTheRealPromptAnswered();
}

TEST_F(StalePrompt, ContinueToBurnDropsWhatCameWhileTheLineWasClosed) {
  // The state after a manual transfer ended well: own port closed, success box shown.
  ui->comButton->click();
  ui->comButton->click();
  ASSERT_EQ(ui->comButton->text(), "打开串口");
  emit window->transmitter()->transmitStatus(YmodemFileTransmit::StatusFinish);
  ASSERT_TRUE(window->successPrompt()->isVisible());
  promptWhileClosed();
  window->continuePromptButton()->click();
  EXPECT_TRUE(window->resetPrompt()->isVisible());
  expectOnlyTheRealPromptAnswered();
}
} // namespace
