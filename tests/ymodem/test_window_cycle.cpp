// The window against a simulated board over a pseudo-terminal: the boot prompt answered,
// the firmware sent with the transmitter and received by rb, once by hand and for two
// boards in a row in automatic mode.
#include "support_board.h"
#include "support_files.h"
#include "support_special.h"
#include "support_wait.h"
#include "support_window.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
class WindowCycle : public ::testing::Test {
protected:
  SimBoard board;
  QTemporaryDir dir;
  QString firmware;
  QByteArray content;
  std::unique_ptr<Widget> window;
  std::unique_ptr<WindowControls> ui;
  int dialogs = 0;

  void SetUp() override {
    ASSERT_TRUE(board.ok() && dir.isValid());
    content = patternBytes(5000, 11);
    firmware = dir.filePath("fw.bin");
    ASSERT_TRUE(writeFile(firmware, content));
    window = std::make_unique<Widget>(QStringList{QString::fromStdString(board.portPath())});
    ui = std::make_unique<WindowControls>(*window);
    window->setOpenFileHook([this](const QString &, const QString &) {
      ++dialogs;
      return firmware;
    });
    window->show();
  }
  void TearDown() override { board.stop(); }

  QByteArray boardFile(int n) { return readFile(dir.filePath(QString("board%1/fw.bin").arg(n))); }
};

TEST_F(WindowCycle, ManualModeSendsOnceAndOffersToContinue) {
  ui->comButton->click();
  EXPECT_EQ(ui->comButton->text(), "关闭串口");
  EXPECT_TRUE(window->resetPrompt()->isVisible());
  EXPECT_FALSE(ui->transmitBrowse->isEnabled());
  saveShot(window.get(), "zh_port_open");

  board.start(1, dir.path().toStdString(), 200);
  // The 'C' of the receiver enables the file choice.
  ASSERT_TRUE(waitUntil([&] { return ui->transmitBrowse->isEnabled(); }, 10000));
  EXPECT_FALSE(window->resetPrompt()->isVisible());
  ui->transmitBrowse->click();
  EXPECT_EQ(ui->transmitPath->text(), firmware);
  ASSERT_TRUE(ui->transmitButton->isEnabled());
  ui->transmitButton->click();
  EXPECT_EQ(ui->transmitButton->text(), "取消");
  EXPECT_FALSE(ui->comButton->isEnabled());

  ASSERT_TRUE(waitUntil([&] { return window->successPrompt()->isVisible(); }, 30000));
  saveShot(window.get(), "zh_after_success");
  saveShot(window->successPrompt(), "zh_success_box");
  EXPECT_EQ(ui->successes->text(), "1");
  EXPECT_EQ(ui->failures->text(), "0");
  EXPECT_EQ(ui->progress->value(), 100);
  EXPECT_EQ(ui->transmitButton->text(), "发送");
  EXPECT_TRUE(ui->comButton->isEnabled());
  ASSERT_TRUE(waitUntil([&] { return board.finished(); }, 5000));
  const auto results = board.results();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_TRUE(results[0].answered);
  EXPECT_EQ(results[0].rbExitCode, 0) << results[0].rbLog;
  EXPECT_EQ(boardFile(1), content);

  // "继续烧录": prompt for the next board, own port open again, send still possible.
  window->continuePromptButton()->click();
  EXPECT_FALSE(window->successPrompt()->isVisible());
  EXPECT_TRUE(window->resetPrompt()->isVisible());
  EXPECT_EQ(ui->progress->value(), 0);
  EXPECT_TRUE(ui->transmitButton->isEnabled());
}

TEST_F(WindowCycle, CloseInTheSuccessBoxDisablesSending) {
  ui->comButton->click();
  board.start(1, dir.path().toStdString(), 200);
  ASSERT_TRUE(waitUntil([&] { return ui->transmitBrowse->isEnabled(); }, 10000));
  ui->transmitBrowse->click();
  ui->transmitButton->click();
  ASSERT_TRUE(waitUntil([&] { return window->successPrompt()->isVisible(); }, 30000));
  window->closePromptButton()->click();
  EXPECT_FALSE(window->successPrompt()->isVisible());
  EXPECT_FALSE(ui->transmitButton->isEnabled());
}

// After the first success every fresh board is answered and programmed by itself; the
// second board's prompt must be answered although the first board's mark was an 'F' too.
TEST_F(WindowCycle, AutomaticModeProgramsTwoBoardsInARow) {
  ui->mode->setCurrentIndex(1);
  ui->comButton->click();
  // The reset between boards takes longer than one poll period, as an operator's does.
  board.start(2, dir.path().toStdString(), 1200);
  ASSERT_TRUE(waitUntil([&] { return ui->transmitBrowse->isEnabled(); }, 10000));
  ui->transmitBrowse->click();
  ASSERT_TRUE(ui->transmitButton->isEnabled());
  ui->transmitButton->click();

  ASSERT_TRUE(waitUntil([&] { return ui->successes->text() == "1"; }, 30000));
  EXPECT_TRUE(window->resetPrompt()->isVisible());
  EXPECT_FALSE(window->successPrompt()->isVisible());
  EXPECT_FALSE(ui->transmitBrowse->isEnabled());
  EXPECT_FALSE(ui->transmitButton->isEnabled());

  // Board 2 runs without a click: its 'C' starts the transfer, which cannot be cancelled.
  ASSERT_TRUE(
      waitUntil([&] { return ui->transmitButton->text() == "取消" || ui->successes->text() == "2"; }, 15000));
  if (ui->successes->text().toInt() < 2) {
    EXPECT_FALSE(ui->transmitButton->isEnabled());
  }
  ASSERT_TRUE(waitUntil([&] { return ui->successes->text() == "2"; }, 30000));
  saveShot(window.get(), "zh_auto_two_boards");
  EXPECT_EQ(ui->successes->text(), "2");
  EXPECT_EQ(ui->failures->text(), "0");
  EXPECT_EQ(dialogs, 1);

  ASSERT_TRUE(waitUntil([&] { return board.finished(); }, 5000));
  const auto results = board.results();
  ASSERT_EQ(results.size(), 2u);
  for (size_t i = 0; i < results.size(); ++i) {
    EXPECT_TRUE(results[i].answered) << i;
    EXPECT_EQ(results[i].rbExitCode, 0) << results[i].rbLog;
  }
  EXPECT_EQ(boardFile(1), content);
  EXPECT_EQ(boardFile(2), content);
}
// In automatic mode a file that has become unsendable since the last board is refused at the
// next board's request, once, however often the board asks: no failure is counted, nothing
// starts by itself until a file is chosen, and the file chosen then goes to the waiting board.
TEST_F(WindowCycle, AutomaticModeRefusesAFileThatCannotBeSentOnce) {
  std::vector<QStringList> warnings;
  window->setWarningHook([&](const QString &t, const QString &x, const QString &b) {
    warnings.push_back({t, x, b});
  });
  ui->mode->setCurrentIndex(1);
  ui->comButton->click();
  board.start(2, dir.path().toStdString(), 1200);
  ASSERT_TRUE(waitUntil([&] { return ui->transmitBrowse->isEnabled(); }, 10000));
  ui->transmitBrowse->click();
  ui->transmitButton->click();
  ASSERT_TRUE(waitUntil([&] { return ui->successes->text() == "1"; }, 30000));

  // The file becomes a FIFO before the next board asks for it.
  const QString sent = firmware;
  ASSERT_TRUE(QFile::remove(sent));
  ASSERT_TRUE(makeFifo(sent));
  ASSERT_TRUE(waitUntil([&] { return !warnings.empty(); }, 15000));
  spinFor(1000); // the board keeps asking every 300 ms
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0], (QStringList{"文件无法发送", "“" + sent + "”不是普通文件", "关闭"}));
  EXPECT_EQ(ui->failures->text(), "0");
  EXPECT_EQ(ui->transmitButton->text(), "发送");
  EXPECT_TRUE(ui->transmitBrowse->isEnabled());
  EXPECT_EQ(board.boardsDone(), 1);

  // A file chosen now goes to the board that is still asking.
  firmware = dir.filePath("fw2.bin");
  ASSERT_TRUE(writeFile(firmware, content));
  ui->transmitBrowse->click();
  ASSERT_TRUE(waitUntil([&] { return ui->successes->text() == "2"; }, 30000));
  EXPECT_EQ(ui->failures->text(), "0");
  ASSERT_TRUE(waitUntil([&] { return board.finished(); }, 5000));
  EXPECT_EQ(readFile(dir.filePath("board2/fw2.bin")), content);
}

// Over a line paced as a real one the prompt arrives in small chunks; the window gathers
// what arrives without a pause, so the mark byte is the prompt's and the board is answered.
class PacedCycle : public ::testing::Test {
protected:
  std::unique_ptr<SimBoard> board;
  QTemporaryDir dir;
  QString firmware;
  QByteArray content;
  std::unique_ptr<Widget> window;
  std::unique_ptr<WindowControls> ui;

  void start(SimBoard::Options options, int bytes = 3000) {
    if (options.lineBaud == 0)
      options.lineBaud = 38400;
    board = std::make_unique<SimBoard>(options);
    ASSERT_TRUE(board->ok() && dir.isValid());
    content = patternBytes(bytes, 5);
    firmware = dir.filePath("fw.bin");
    ASSERT_TRUE(writeFile(firmware, content));
    window = std::make_unique<Widget>(QStringList{QString::fromStdString(board->portPath())});
    ui = std::make_unique<WindowControls>(*window);
    window->setOpenFileHook([this](const QString &, const QString &) { return firmware; });
    window->show();
  }
  void TearDown() override {
    if (board)
      board->stop();
  }
  QByteArray boardFile(int n) { return readFile(dir.filePath(QString("board%1/fw.bin").arg(n))); }
  void sendWhenAsked() {
    ASSERT_TRUE(waitUntil([&] { return ui->transmitBrowse->isEnabled(); }, 10000));
    ui->transmitBrowse->click();
    ASSERT_TRUE(ui->transmitButton->isEnabled());
    ui->transmitButton->click();
  }
};

// At 2400 baud every byte of the prompt arrives on its own, some 4 ms apart.
TEST_F(PacedCycle, PromptInPiecesIsAnswered) {
  SimBoard::Options options;
  options.lineBaud = 2400;
  start(options, 128);
  ui->comButton->click();
  board->start(1, dir.path().toStdString(), 200);
  sendWhenAsked();
  ASSERT_TRUE(waitUntil([&] { return ui->successes->text() == "1"; }, 30000));
  ASSERT_TRUE(waitUntil([&] { return board->finished(); }, 5000));
  const auto results = board->results();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_TRUE(results[0].answered);
  EXPECT_EQ(results[0].rbExitCode, 0) << results[0].rbLog;
  EXPECT_EQ(boardFile(1), content);
}

// The board prints a further mark after its answer, while the poll is stopped: that mark
// is stale once the board is done, so the finished board gets no "1" and the next board's
// own prompt is answered.
TEST_F(PacedCycle, MarkAfterTheAnswerIsNotAnsweredAfterTheTransfer) {
  SimBoard::Options options;
  options.afterAnswer = "F[1]ok\r\n";
  start(options);
  ui->mode->setCurrentIndex(1);
  ui->comButton->click();
  board->start(2, dir.path().toStdString(), 1200);
  sendWhenAsked();
  ASSERT_TRUE(waitUntil([&] { return ui->successes->text() == "2" || board->finished(); }, 60000));
  ASSERT_TRUE(waitUntil([&] { return board->finished(); }, 10000));
  const auto results = board->results();
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[1].answersBeforePrompt, 0) << "the finished board was answered again";
  for (size_t i = 0; i < results.size(); ++i) {
    EXPECT_TRUE(results[i].answered) << i;
    EXPECT_EQ(results[i].rbExitCode, 0) << results[i].rbLog;
  }
  EXPECT_EQ(ui->successes->text(), "2");
  EXPECT_EQ(boardFile(2), content);
}

// After a failed transfer the operator reopens the port; the next board is answered again.
TEST_F(PacedCycle, NextBoardIsAnsweredAfterAFailedTransfer) {
  start({}, 40000);
  ui->mode->setCurrentIndex(1);
  ui->comButton->click();
  board->start(2, dir.path().toStdString(), 1500);
  sendWhenAsked();
  ASSERT_TRUE(waitUntil([&] { return ui->progress->value() > 0; }, 20000));
  ui->transmitButton->click(); // cancel: a failed transfer
  ASSERT_TRUE(waitUntil([&] { return ui->failures->text() == "1"; }, 5000));
  window->failurePrompt()->close();
  ui->comButton->click(); // resets the controls
  ui->comButton->click(); // opens the port again
  ASSERT_EQ(ui->comButton->text(), "关闭串口");

  ASSERT_TRUE(waitUntil([&] { return board->boardsDone() == 1; }, 30000));
  sendWhenAsked();
  ASSERT_TRUE(waitUntil([&] { return ui->successes->text() == "1"; }, 60000));
  ASSERT_TRUE(waitUntil([&] { return board->finished(); }, 10000));
  const auto results = board->results();
  ASSERT_EQ(results.size(), 2u);
  EXPECT_TRUE(results[1].answered);
  EXPECT_EQ(results[1].rbExitCode, 0) << results[1].rbLog;
  EXPECT_EQ(boardFile(2), content);
}
} // namespace
