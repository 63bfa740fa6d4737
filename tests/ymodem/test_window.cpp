// The window's controls, texts and edge cases, with the test playing the BMS on the
// master of a pseudo-terminal.
#include "PtyPair.h"
#include "support_files.h"
#include "support_special.h"
#include "support_wait.h"
#include "support_window.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {
using Bytes = std::vector<uint8_t>;

class WindowTest : public ::testing::Test {
protected:
  PtyPair pty;
  QTemporaryDir dir;
  QString firmware;
  QString chosen;
  std::unique_ptr<Widget> window;
  std::unique_ptr<WindowControls> ui;
  std::vector<QStringList> warnings;

  void SetUp() override {
    ASSERT_TRUE(pty.ok() && dir.isValid());
    firmware = dir.filePath("fw.bin");
    ASSERT_TRUE(writeFile(firmware, patternBytes(3000)));
    chosen = firmware;
    window =
        std::make_unique<Widget>(QStringList{QString::fromStdString(pty.slavePath()), "/nonexistent/tty"});
    ui = std::make_unique<WindowControls>(*window);
    window->setOpenFileHook([this](const QString &, const QString &) { return chosen; });
    window->setWarningHook([this](const QString &t, const QString &x, const QString &b) {
      warnings.push_back({t, x, b});
    });
    window->show();
  }
  void bms(const std::string &text) { ASSERT_TRUE(pty.write(text)); }
  // Lets the window read a chunk (and its poll timer tick).
  void settle(int ms = 100) { spinFor(ms); }
  Bytes lineOutput(int ms) {
    spinFor(ms);
    return pty.read(0);
  }
  void openPortAndAsk() {
    ui->comButton->click();
    ASSERT_EQ(ui->comButton->text(), "关闭串口");
    bms("C");
    ASSERT_TRUE(waitUntil([&] { return ui->transmitBrowse->isEnabled(); }, 5000));
  }
  // Chooses path and clicks send in each language: the warning names the file and the reason,
  // no failure is counted and the window is ready for another file.
  void expectRefused(const QString &path, const QString &chinese, const QString &english) {
    for (int language : {0, 1}) {
      SCOPED_TRACE(language ? "in English" : "in Chinese");
      ui->language->setCurrentIndex(language);
      chosen = path;
      ui->transmitBrowse->click();
      ASSERT_TRUE(ui->transmitButton->isEnabled());
      warnings.clear();
      ui->transmitButton->click();
      const QStringList shown = language ? QStringList{"File cannot be sent", english, "close"}
                                         : QStringList{"文件无法发送", chinese, "关闭"};
      ASSERT_EQ(warnings.size(), 1u);
      EXPECT_EQ(warnings[0], shown);
      EXPECT_FALSE(window->failurePrompt()->isVisible());
      EXPECT_EQ(ui->failures->text(), "0");
      EXPECT_EQ(ui->transmitButton->text(), language ? "send" : "发送");
      EXPECT_TRUE(ui->comButton->isEnabled());
      EXPECT_TRUE(ui->transmitBrowse->isEnabled());
    }
  }
  // Opens the port and starts sending the chosen file; returns once the header is on its way,
  // with what the window sent so far read away.
  void startTransfer() {
    ASSERT_NO_FATAL_FAILURE(openPortAndAsk());
    ui->transmitBrowse->click();
    ui->transmitButton->click();
    bms("C");
    ASSERT_TRUE(waitUntil([&] { return pty.read(0).size() > 0; }, 5000)); // header on its way
    spinFor(50);
    pty.drain();
  }
};

struct TextRow {
  std::function<QString(Widget &, WindowControls &)> get;
  QString atStart, chinese, english;
};

// Every text of the window and of its message boxes: at start, once the language list chose
// Chinese, once it chose English.
std::vector<TextRow> windowTexts() {
  auto label = [](const char *n) { return [n](Widget &, WindowControls &c) { return c.label(n)->text(); }; };
  auto group = [](const char *n) { return [n](Widget &, WindowControls &c) { return c.group(n)->title(); }; };
  const std::vector<TextRow> rows{
      {[](Widget &w, WindowControls &) { return w.windowTitle(); }, "Brisel  V1.04", "Brisel  V1.04",
       "Brisel V1.04"},
      {label("label_4"), "语言/language：", "语言/language：", "语言/language："},
      {label("label_10"), "模式：", "模式：", "model"},
      {[](Widget &, WindowControls &c) { return c.mode->itemText(0) + "|" + c.mode->itemText(1); },
       "手动|自动", "手动|自动", "manual|auto"},
      {label("label_6"), "成功：", "成功", "successful"},
      {label("label_7"), "失败：", "失败", "failtures"},
      {group("groupBox"), "配置串口", "配置串口", "Configure Serial Port"},
      {label("label"), "端口：", "端口", "Port"},
      {label("label_2"), "波特率：", "波特率", "Baud rate"},
      {[](Widget &, WindowControls &c) { return c.comButton->text(); }, "打开串口", "打开串口",
       "open serial port"},
      {group("groupBox_2"), "文件发送", "文件发送", "文件发送"},
      {label("label_3"), "文件路径：", "文件路径", "File load"},
      {[](Widget &, WindowControls &c) { return c.transmitBrowse->text(); }, "浏览...", "浏览...",
       "Browse..."},
      {[](Widget &, WindowControls &c) { return c.transmitButton->text(); }, "发送", "发送", "send"},
      {label("label_5"), "传输进度：", "传输进度", "Transmission schedule"},
      {[](Widget &w, WindowControls &) { return w.resetPrompt()->windowTitle(); }, "提示", "提示",
       "infomation"},
      {[](Widget &w, WindowControls &) { return w.resetPrompt()->text(); }, "如需烧录，请复位BMS！",
       "如需烧录,请复位BMS！", "PLEASE RESET BMS！"},
      {[](Widget &w, WindowControls &) { return w.resetPrompt()->button(QMessageBox::Ok)->text(); }, "关闭",
       "关闭", "关闭"},
      {[](Widget &w, WindowControls &) { return w.successPrompt()->windowTitle(); }, "成功", "成功",
       "sussced"},
      {[](Widget &w, WindowControls &) { return w.successPrompt()->text(); }, "文件发送成功", "文件发送成功",
       "File sent successfully!"},
      {[](Widget &w, WindowControls &) { return w.continuePromptButton()->text(); }, "继续烧录", "继续烧录",
       "Continue to burn"},
      {[](Widget &w, WindowControls &) { return w.closePromptButton()->text(); }, "关闭", "关闭", "close"},
      {[](Widget &w, WindowControls &) { return w.failurePrompt()->windowTitle(); }, "失败", "失败", "error"},
      {[](Widget &w, WindowControls &) { return w.failurePrompt()->text(); },
       "文件发送失败！\r\n请重新打开串口", "文件发送失败！\r\n请重新打开串口",
       "File sending failed!\r\nPlease reopen the serial port"},
  };
  return rows;
}

// Column 0: at start, 1: Chinese chosen, 2: English chosen. As shown: after the language change
// has reached every widget (Qt renames its own buttons then).
void expectTexts(Widget &window, WindowControls &controls, int column) {
  QCoreApplication::sendPostedEvents();
  const std::vector<TextRow> rows = windowTexts();
  for (size_t i = 0; i < rows.size(); ++i) {
    const QString expect = column == 0 ? rows[i].atStart : column == 1 ? rows[i].chinese : rows[i].english;
    EXPECT_EQ(rows[i].get(window, controls), expect) << "row " << i << " column " << column;
  }
}

TEST_F(WindowTest, TextsAtStartAndAfterEachLanguageSwitch) {
  auto check = [&](int column) { expectTexts(*window, *ui, column); };
  check(0);
  EXPECT_EQ(ui->language->itemText(0), "中文");
  EXPECT_EQ(ui->language->itemText(1), "English");
  EXPECT_EQ(ui->comBaudRate->currentText(), "115200");
  EXPECT_EQ(ui->comBaudRate->count(), 11);
  EXPECT_EQ(window->size(), QSize(444, 255));
  // The icon follows the first frame.
  window->show();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !window->windowIcon().isNull(); }, 5000));
  ui->language->setCurrentIndex(1);
  check(2);
  window->resetPrompt()->open();
  saveShot(window.get(), "en_start");
  saveShot(window->resetPrompt(), "en_reset_prompt");
  window->resetPrompt()->close();
  ui->language->setCurrentIndex(0);
  check(1);
}

// The message boxes are made when first needed: a box first needed after the language list was
// changed shows what a box made at start and switched along shows.
TEST_F(WindowTest, BoxesFirstNeededAfterALanguageSwitchShowItsTexts) {
  struct Case {
    std::vector<int> choices; // language list indices chosen in turn
    int column;               // of expectTexts()
  };
  for (const Case &c : {Case{{1}, 2}, Case{{1, 0}, 1}}) {
    window = std::make_unique<Widget>(QStringList{QString::fromStdString(pty.slavePath())});
    ui = std::make_unique<WindowControls>(*window);
    window->show();
    for (int index : c.choices)
      ui->language->setCurrentIndex(index);
    expectTexts(*window, *ui, c.column);
  }
}

TEST_F(WindowTest, StateButtonsFollowTheLanguage) {
  openPortAndAsk();
  ui->language->setCurrentIndex(1);
  EXPECT_EQ(ui->comButton->text(), "close serial port");
  ui->transmitBrowse->click();
  ui->transmitButton->click();
  EXPECT_EQ(ui->transmitButton->text(), "Cancel");
  ui->language->setCurrentIndex(0);
  EXPECT_EQ(ui->transmitButton->text(), "取消");
  ui->language->setCurrentIndex(1);
  saveShot(window.get(), "en_transferring");
  ui->transmitButton->click(); // cancel
  ASSERT_TRUE(waitUntil([&] { return ui->failures->text() == "1"; }, 3000));
  EXPECT_EQ(ui->transmitButton->text(), "send");
}

TEST_F(WindowTest, PortThatCannotOpenOnlyWarns) {
  ui->comPort->setCurrentIndex(1);
  ui->comButton->click();
  ui->language->setCurrentIndex(1);
  ui->comButton->click();
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_EQ(warnings[0], (QStringList{"串口打开失败", "请检查串口是否已被占用！", "关闭"}));
  EXPECT_EQ(warnings[1], (QStringList{"Failed to open the serial port.",
                                      "Check whether the serial port is occupied！", "close"}));
  EXPECT_EQ(ui->comButton->text(), "open serial port");
  EXPECT_TRUE(ui->comPort->isEnabled());
  EXPECT_FALSE(window->resetPrompt()->isVisible());
}

// The BMS's prompt: the byte 8 places before the end of a chunk is the mark; 'F' is
// answered with "1" once per run of the poll timer.
TEST_F(WindowTest, MarkByteFIsAnsweredOnceWithOne) {
  ui->comButton->click();
  bms("short F"); // fewer than 8 bytes: no mark
  settle(50);
  bms("xF23456\n"); // 'F' 7 places before the end: the mark is 'x'
  settle(50);
  EXPECT_TRUE(lineOutput(700).empty());
  EXPECT_TRUE(window->resetPrompt()->isVisible());

  bms("BMS boot\r\nF[1]ok\r\n");
  EXPECT_EQ(readWhileRunning(pty, 1, 5000), Bytes{'1'}); // at the poll timer's next tick
  EXPECT_FALSE(window->resetPrompt()->isVisible());
  bms("BMS boot\r\nF[1]ok\r\n");
  EXPECT_TRUE(lineOutput(1200).empty()) << "the poll timer stops after one answer";
}

TEST_F(WindowTest, OnlyAChunkStartingWithCIsARequest) {
  ui->comButton->click();
  bms("xC");
  settle(300); // far longer than the quiet gap that ends a chunk, so "C" comes as a chunk of its own
  EXPECT_TRUE(window->resetPrompt()->isVisible());
  EXPECT_FALSE(ui->transmitBrowse->isEnabled());
  bms("C");
  EXPECT_TRUE(waitUntil([&] { return ui->transmitBrowse->isEnabled(); }, 5000));
  EXPECT_FALSE(window->resetPrompt()->isVisible());
}

TEST_F(WindowTest, RequestInAutomaticModeBeforeAnySuccessOnlyEnablesTheChoice) {
  ui->mode->setCurrentIndex(1);
  ui->comButton->click();
  bms("C");
  EXPECT_TRUE(waitUntil([&] { return ui->transmitBrowse->isEnabled(); }, 5000));
  settle(); // nothing further follows the request in this mode
  EXPECT_FALSE(ui->transmitButton->isEnabled());
  EXPECT_EQ(ui->transmitButton->text(), "发送");
  EXPECT_TRUE(ui->comButton->isEnabled());
}

TEST_F(WindowTest, SendButtonFollowsTheChosenFileAndTheMode) {
  openPortAndAsk();
  chosen.clear(); // dialog cancelled
  ui->transmitBrowse->click();
  EXPECT_TRUE(ui->transmitPath->text().isEmpty());
  EXPECT_FALSE(ui->transmitButton->isEnabled());
  chosen = firmware;
  ui->transmitBrowse->click();
  EXPECT_TRUE(ui->transmitButton->isEnabled());

  for (int mode : {0, 1}) {
    ui->comButton->click(); // close
    EXPECT_FALSE(ui->transmitButton->isEnabled());
    ui->mode->setCurrentIndex(mode);
    ui->comButton->click(); // open with a file chosen
    EXPECT_EQ(ui->transmitButton->isEnabled(), mode == 0) << mode;
  }
}

// After a failed transfer the window's own port is closed while comButton still says it
// is open: the first click only resets the controls, the second opens the port.
TEST_F(WindowTest, FailedTransferCountsAndTheNextTwoClicksReopen) {
  window->transmitter()->setPeriodLength(9);
  window->transmitter()->setMaxPeriods(1);
  openPortAndAsk();
  ui->transmitBrowse->click();
  ui->transmitButton->click();
  ASSERT_TRUE(waitUntil([&] { return window->failurePrompt()->isVisible(); }, 5000));
  saveShot(window.get(), "zh_after_failure");
  EXPECT_EQ(ui->failures->text(), "1");
  EXPECT_EQ(ui->successes->text(), "0");
  EXPECT_TRUE(ui->comButton->isEnabled());
  EXPECT_EQ(ui->comButton->text(), "关闭串口");
  EXPECT_EQ(ui->transmitButton->text(), "发送");
  window->failurePrompt()->close();
  pty.drain();

  ui->comButton->click();
  EXPECT_EQ(ui->comButton->text(), "打开串口");
  EXPECT_TRUE(ui->comPort->isEnabled());
  EXPECT_FALSE(ui->transmitButton->isEnabled());
  EXPECT_FALSE(window->resetPrompt()->isVisible());
  ui->comButton->click();
  EXPECT_EQ(ui->comButton->text(), "关闭串口");
  EXPECT_TRUE(window->resetPrompt()->isVisible());
}

TEST_F(WindowTest, CancelSendsFiveCanAndCountsAFailure) {
  ASSERT_NO_FATAL_FAILURE(startTransfer());
  ui->transmitButton->click();
  EXPECT_EQ(readWhileRunning(pty, 5, 5000), Bytes(5, 0x18));
  ASSERT_TRUE(waitUntil([&] { return ui->failures->text() == "1"; }, 3000));
  EXPECT_TRUE(window->failurePrompt()->isVisible());
  EXPECT_EQ(ui->failures->text(), "1");
}

// Closing the window in the middle of a transfer tells the board with the cancel sequence
// rather than leaving it waiting in silence.
TEST_F(WindowTest, ClosingTheWindowDuringATransferCancelsIt) {
  ASSERT_NO_FATAL_FAILURE(startTransfer());
  window.reset();
  EXPECT_EQ(pty.read(1000, 5), Bytes(5, 0x18));
}

// Qt's own buttons and dialogs speak the window's language.
TEST_F(WindowTest, QtOwnTextsFollowTheLanguage) {
  auto yesText = [] {
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::Cancel);
    return box.button(QMessageBox::Yes)->text() + "|" + box.button(QMessageBox::Cancel)->text();
  };
  EXPECT_EQ(yesText(), QString::fromUtf8("是(&Y)|取消"));
  window->failurePrompt()->open();
  saveShot(window->failurePrompt(), "zh_failure_box");
  window->failurePrompt()->close();
  ui->language->setCurrentIndex(1);
  EXPECT_EQ(yesText(), "&Yes|Cancel");
  ui->language->setCurrentIndex(0);
  EXPECT_EQ(yesText(), QString::fromUtf8("是(&Y)|取消"));
}

// An open(2) that refuses every file named "locked…" as a file without read permission is
// refused, whoever runs the test (root opens a file of mode 000).
int openRefusingLocked(const char *path, int flags) {
  if (std::strstr(path, "/locked") != nullptr) {
    errno = EACCES;
    return -1;
  }
  return ::open(path, flags);
}

QString cannotRead(const QString &path, int code, bool chinese) {
  const QString reason = QString::fromLocal8Bit(std::strerror(code));
  return chinese ? "无法读取文件“" + path + "”：" + reason : "Cannot read \"" + path + "\": " + reason;
}

// A file that cannot be sent is refused before anything goes to the board: the window names
// the file and the reason in its language, counts no failure and keeps its own port, so the
// next file chosen goes out as usual.
TEST_F(WindowTest, FileThatCannotBeSentIsRefusedBeforeSending) {
  const QString fifo = dir.filePath("fifo.bin"), folder = dir.filePath("folder.bin"),
                huge = dir.filePath("huge.bin"), missing = dir.filePath("missing.bin"),
                locked = dir.filePath("locked.bin"),
                longName = dir.filePath(QString(121, 'n') + ".bin"); // 125 + 4 size digits + 2 > 128
  ASSERT_TRUE(makeFifo(fifo));
  ASSERT_TRUE(QDir().mkdir(folder));
  ASSERT_TRUE(makeSparse(huge, qint64(5) << 30));
  ASSERT_TRUE(writeFile(longName, patternBytes(3000)));
  ASSERT_TRUE(writeFile(locked, patternBytes(3000)));
  window->transmitter()->setOpenCall(openRefusingLocked);
  const struct {
    QString path, chinese, english;
  } cases[] = {
      {fifo, "“" + fifo + "”不是普通文件", "\"" + fifo + "\" is not a regular file"},
      {folder, "“" + folder + "”不是普通文件", "\"" + folder + "\" is not a regular file"},
      {huge, "“" + huge + "”大于 67108864 字节", "\"" + huge + "\" is larger than 67108864 bytes"},
      {missing, cannotRead(missing, ENOENT, true), cannotRead(missing, ENOENT, false)},
      // A regular file within the bound whose open is refused.
      {locked, cannotRead(locked, EACCES, true), cannotRead(locked, EACCES, false)},
      {longName, "“" + longName + "”的文件名太长，文件头放不下",
       "The name of \"" + longName + "\" does not fit the file header"},
  };
  ASSERT_NO_FATAL_FAILURE(openPortAndAsk());
  for (const auto &c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    ASSERT_NO_FATAL_FAILURE(expectRefused(c.path, c.chinese, c.english));
  }
  bms("C"); // the board asks again: no refused file answers it
  EXPECT_TRUE(lineOutput(300).empty()) << "bytes reached the board";

  // The own port stayed open and watching, and a good file goes out as usual.
  ui->language->setCurrentIndex(0);
  chosen = firmware;
  ui->transmitBrowse->click();
  ui->transmitButton->click();
  bms("C");
  const Bytes header = readWhileRunning(pty, 9, 5000);
  EXPECT_EQ(header, (Bytes{0x01, 0x00, 0xFF, 'f', 'w', '.', 'b', 'i', 'n'})); // the header block of fw.bin
  EXPECT_EQ(ui->transmitButton->text(), "取消");
  ui->transmitButton->click(); // cancel
  ASSERT_TRUE(waitUntil([&] { return ui->failures->text() == "1"; }, 5000));
}

// The same through the file's own permissions, with the system's open: a file of mode 000 is
// refused. Root reads such a file, so there the test has nothing to show.
TEST_F(WindowTest, FileWithoutReadPermissionIsRefusedBeforeSending) {
  if (::geteuid() == 0)
    GTEST_SKIP() << "root reads a file of mode 000";
  const QString unreadable = dir.filePath("unreadable.bin");
  ASSERT_TRUE(writeFile(unreadable, patternBytes(3000)));
  ASSERT_TRUE(QFile::setPermissions(unreadable, QFileDevice::Permissions()));
  ASSERT_NO_FATAL_FAILURE(openPortAndAsk());
  ASSERT_NO_FATAL_FAILURE(
      expectRefused(unreadable, cannotRead(unreadable, EACCES, true), cannotRead(unreadable, EACCES, false)));
  bms("C");
  EXPECT_TRUE(lineOutput(300).empty()) << "bytes reached the board";
  EXPECT_EQ(ui->failures->text(), "0");
}

TEST_F(WindowTest, TransmitterPortThatCannotOpenCountsAFailure) {
  openPortAndAsk();
  ui->transmitBrowse->click();
  ui->comPort->setCurrentIndex(1); // the transmitter takes the port name from the list
  ui->transmitButton->click();
  EXPECT_TRUE(window->failurePrompt()->isVisible());
  EXPECT_EQ(ui->failures->text(), "1");
  EXPECT_EQ(ui->transmitButton->text(), "发送");
}
} // namespace
