// Keltro's demo: the folder scripts/demo-keltro lays out, the simulated PIC's program
// (picboot_demo) on its pseudo-terminal, and Keltro's window updating it as a user would; the
// PIC's memory file is then checked with the README's srec_cmp command.
#include "support_demo.h"

#include "KeltroEnv.h"
#include "MainWindow.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>

namespace {
// srec_cmp's exit code (0: the same) for the arguments, run in `dir`.
int srecCmp(const QString &dir, const QStringList &args, QString *output) {
  QProcess p;
  p.setWorkingDirectory(dir);
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start("srec_cmp", args);
  if (!p.waitForFinished(30000))
    return -1;
  *output = QString::fromLocal8Bit(p.readAll());
  return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

bool waitForFile(const QString &path, int timeoutMs) {
  QDeadlineTimer deadline(timeoutMs);
  while (!QFileInfo::exists(path)) {
    if (deadline.hasExpired())
      return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}
} // namespace

// The whole update as the README walks it: Open Comport, Import Hex (the dialog starts on the
// sample, which the demo's Setting.ini names), Start Update. The flash then holds the image,
// but for the boot loader's jump in its first four bytes, which are kept at 0xFBFC.
TEST(KeltroDemo, UpdateLeavesTheImageInThePicsMemoryFile) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  ASSERT_EQ(prepareDemoFolder("demo-keltro", "KELTRO_DEMO_DIR", dir.path()), QString());
  const QString sample = dir.filePath("sample.hex");
  ASSERT_TRUE(QFileInfo(sample).isFile());

  DemoDevice pic(dir.path());
  ASSERT_FALSE(pic.tty().isEmpty()) << pic.told();

  KeltroEnv env = KeltroEnv::system(); // the program's own serial port
  const QString tty = pic.tty();
  env.availablePorts = [tty] { return QStringList{tty}; };
  env.settingsPath = dir.filePath("Setting.ini");
  QString dialogStart;
  env.openFile = [&dialogStart](QWidget *, const QString &, const QString &startAt, const QString &) {
    dialogStart = startAt;
    return startAt; // the user takes the file the dialog starts on
  };
  QStringList warnings;
  env.warn = [&warnings](QWidget *, const QString &title, const QString &text) {
    warnings << title + ": " + text;
  };
  env.timings.breakSecondMs = 1; // the 20 "seconds" of DelayTime
  MainWindow window(nullptr, env);
  auto *portBox = window.findChild<QComboBox *>("PortBox");
  auto *log = window.findChild<QTextEdit *>("textEdit");
  ASSERT_EQ(portBox->count(), 1);
  EXPECT_EQ(portBox->currentText(), tty);

  window.findChild<QPushButton *>("openButton")->click();
  window.findChild<QPushButton *>("importButton")->click();
  EXPECT_EQ(dialogStart, sample);
  auto *update = window.findChild<QPushButton *>("updateButton");
  ASSERT_TRUE(update->isEnabled()) << warnings.join('\n');
  update->click();
  QDeadlineTimer deadline(120000);
  while (window.sequenceRunning() && !deadline.hasExpired())
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
  ASSERT_FALSE(window.sequenceRunning());
  EXPECT_TRUE(log->toPlainText().contains("update finish")) << log->toPlainText();
  EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n');

  ASSERT_TRUE(waitForFile(dir.filePath("pic-flash.hex"), 10000)) << pic.told();
  EXPECT_TRUE(pic.waitToTell("told to run the application", 10000)) << pic.told();
  QString output;
  const QStringList expected = {
      "pic-flash.hex", "-intel",    "(",          "sample.hex", "-intel",       "-crop", "4",
      "0xFC00",        "-generate", "0",          "4",          "-repeat-data", "0x01",  "0xEF",
      "0x7E",          "0xF0",      "sample.hex", "-intel",     "-crop",        "0",     "4",
      "-offset",       "0xFBFC",    ")",          "-fill",      "0xFF",         "0",     "0xFC00"};
  EXPECT_EQ(srecCmp(dir.path(), expected, &output), 0) << output;
  // Compared with the image alone, exactly the moved four bytes and their new place differ.
  EXPECT_EQ(srecCmp(dir.path(),
                    {"pic-flash.hex", "-intel", "sample.hex", "-intel", "-fill", "0xFF", "0", "0xFC00", "-v"},
                    &output),
            2);
  EXPECT_TRUE(output.contains("Different:      (0, 0x2, 0xfbfc - 0xfbff)")) << output;

  // Closing the program ends the device, which leaves its memory as it was.
  EXPECT_TRUE(pic.stop()) << pic.told();
  EXPECT_EQ(srecCmp(dir.path(), expected, &output), 0) << output;
}

// A file from an earlier demo goes at the start; a device that was never written leaves blank
// memory when it ends.
TEST(KeltroDemo, PicStartsBlankAndLeavesItsMemoryWhenItEnds) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString flash = dir.filePath("pic-flash.hex");
  {
    QFile old(flash);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write(":10000000000102030405060708090A0B0C0D0E0F78\n:00000001FF\n");
  }
  DemoDevice pic(dir.path());
  ASSERT_FALSE(pic.tty().isEmpty()) << pic.told();
  EXPECT_FALSE(QFileInfo::exists(flash));
  EXPECT_TRUE(pic.stop()) << pic.told();
  QString output;
  EXPECT_EQ(srecCmp(dir.path(), {"pic-flash.hex", "-intel", "-generate", "0", "0xFC00", "-constant", "0xFF"},
                    &output),
            0)
      << output;
}
