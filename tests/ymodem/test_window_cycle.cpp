// The window against a simulated board over a pseudo-terminal: the boot prompt answered,
// the firmware sent with the transmitter and received by rb, once by hand and for two
// boards in a row in automatic mode.
#include "support_board.h"
#include "support_files.h"
#include "support_wait.h"
#include "support_window.h"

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

  ASSERT_TRUE(waitUntil([&] { return window->successes() == 1; }, 30000));
  EXPECT_TRUE(window->resetPrompt()->isVisible());
  EXPECT_FALSE(window->successPrompt()->isVisible());
  EXPECT_FALSE(ui->transmitBrowse->isEnabled());
  EXPECT_FALSE(ui->transmitButton->isEnabled());

  // Board 2 runs without a click: its 'C' starts the transfer, which cannot be cancelled.
  ASSERT_TRUE(
      waitUntil([&] { return ui->transmitButton->text() == "取消" || window->successes() == 2; }, 15000));
  if (window->successes() < 2) {
    EXPECT_FALSE(ui->transmitButton->isEnabled());
  }
  ASSERT_TRUE(waitUntil([&] { return window->successes() == 2; }, 30000));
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
} // namespace
