// The window: port list and toggle, receive gap, HEX file choice with "./Setting.ini",
// the label, the clear button and when "Start Update" can be pressed.
#include "PtyPair.h"
#include "support_keltro.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QSettings>
#include <QTest>
#include <csignal>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {
class WindowTest : public ::testing::Test {
protected:
  PtyPair pty;
  TestEnv env;
  std::unique_ptr<MainWindow> window;

  void SetUp() override {
    ASSERT_TRUE(pty.ok());
    env.ports = QStringList{"/nonexistent/ttyKeltro", QString::fromStdString(pty.slavePath())};
  }
  MainWindow &w() {
    if (!window)
      window = std::make_unique<MainWindow>(nullptr, env.make());
    return *window;
  }
  KeltroForm ui() { return KeltroForm(w()); }
  QString writeHex(const QString &name, int records) {
    const QString bin = env.path(name + ".bin"), hex = env.path(name);
    writeFile(bin, randomProgram(records * 16));
    EXPECT_TRUE(srecBinToHex(bin, hex));
    return hex;
  }
  void choose(const QString &path) {
    env.dialogAnswers->append(path);
    ui().importButton->click();
  }
  QString lastFilePath() {
    return QSettings(env.settingsPath(), QSettings::IniFormat).value("LastFilePath").toString();
  }
};
} // namespace

TEST_F(WindowTest, StartsWithOpenablePortsAndFormStates) {
  EXPECT_EQ(ui().PortBox->count(), 1);
  EXPECT_EQ(ui().PortBox->itemText(0), QString::fromStdString(pty.slavePath()));
  EXPECT_EQ(env.log->count("open"), 2);  // every listed port was tried
  EXPECT_EQ(env.log->count("close"), 1); // the one that opened was closed again
  EXPECT_EQ(env.log->liveLinks, 0);

  EXPECT_EQ(ui().openButton->text(), "Open Comport");
  EXPECT_FALSE(ui().updateButton->isEnabled());
  EXPECT_FALSE(ui().RateBox->isEnabled());
  EXPECT_FALSE(ui().DelayBox->isEnabled());
  EXPECT_FALSE(ui().TestButton_2->isEnabled());
  EXPECT_TRUE(ui().TestButton->isEnabled());
  EXPECT_EQ(ui().RateBox->currentText(), "115200");
  EXPECT_EQ(ui().DelayBox->currentText(), "20");
  EXPECT_EQ(ui().label_4->text(), "Loading Hex File: NULL");
  EXPECT_EQ(ui().tabWidget->currentWidget(), ui().tab2);
  EXPECT_EQ(ui().textEdit->toPlainText(), "Instructions:\nClick Import File to import the HEX file.\n"
                                          "Select the serial port and open the Comport.\n"
                                          "After the above process is ready, click start update.\n");
  EXPECT_EQ(w().size(), QSize(340, 435));
}

TEST_F(WindowTest, PortToggleReplacesPortAndUsesChosenRate) {
  ui().openButton->click();
  EXPECT_EQ(ui().openButton->text(), "Close Comport");
  EXPECT_FALSE(ui().PortBox->isEnabled());
  EXPECT_FALSE(ui().RateBox->isEnabled());
  EXPECT_FALSE(ui().updateButton->isEnabled()); // no image yet
  EXPECT_EQ(env.log->events.back().what, "configure 115200");

  ui().openButton->click();
  EXPECT_EQ(ui().openButton->text(), "Open Comport");
  EXPECT_TRUE(ui().PortBox->isEnabled());
  EXPECT_TRUE(ui().RateBox->isEnabled());
  EXPECT_TRUE(ui().DelayBox->isEnabled() == false);

  ui().RateBox->setCurrentText("9600");
  ui().openButton->click();
  EXPECT_EQ(env.log->events.back().what, "configure 9600");
  EXPECT_EQ(env.log->liveLinks, 1); // the earlier port object was released
  // The line itself: 9600 baud, 1 stop bit, no flow control (a pseudo-terminal forces
  // 8 data bits without parity, so those two settings cannot be seen here).
  termios tio{};
  ASSERT_EQ(tcgetattr(pty.masterFd(), &tio), 0);
  EXPECT_EQ(cfgetospeed(&tio), static_cast<speed_t>(B9600));
  EXPECT_EQ(cfgetispeed(&tio), static_cast<speed_t>(B9600));
  EXPECT_EQ(tio.c_cflag & (CSTOPB | CRTSCTS), 0u);
  EXPECT_EQ(tio.c_iflag & (IXON | IXOFF), 0u);

  // The port is taken by another program meanwhile: the open fails and nothing changes.
  ui().openButton->click();
  env.log->refuse.insert(ui().PortBox->currentText());
  ui().openButton->click();
  EXPECT_EQ(ui().openButton->text(), "Open Comport");
  EXPECT_TRUE(ui().PortBox->isEnabled());
}

TEST_F(WindowTest, ChoosingTheImage) {
  const QString good = writeHex("good.hex", 300);
  ui().importButton->click(); // cancelled
  EXPECT_EQ(*env.warnings, QStringList{"Path|You did not select any file."});
  EXPECT_EQ(env.dialogStartDirs->size(), 1); // one dialog per click: the slot is connected once

  choose(good);
  EXPECT_EQ(ui().label_4->text(), "Loading Hex File:good.hex");
  EXPECT_EQ(ui().label_4->toolTip(), good);
  EXPECT_EQ(lastFilePath(), good);

  ui().importButton->click(); // cancelled: the earlier choice stays
  EXPECT_EQ(env.dialogStartDirs->last(), good);
  EXPECT_EQ(ui().label_4->toolTip(), good);
  EXPECT_EQ(lastFilePath(), good);

  const QString missing = env.path("gone.hex");
  choose(missing);
  EXPECT_EQ(env.warnings->last(), "Read File|Cannot open file:\n" + missing);
  EXPECT_EQ(lastFilePath(), missing); // saved even though it cannot be opened
  EXPECT_EQ(ui().label_4->toolTip(), good);
  EXPECT_EQ(ui().label_4->text(), "Loading Hex File:good.hex");

  // Opening the port with an image enables Start Update; closing disables it.
  ui().openButton->click();
  EXPECT_TRUE(ui().updateButton->isEnabled());
  ui().openButton->click();
  EXPECT_FALSE(ui().updateButton->isEnabled());
}

TEST_F(WindowTest, TwoLineFileEnablesOnlyWhenChosenWithPortOpen) {
  const QString twoLines = env.path("two.hex");
  writeLines(twoLines, {":020000040000FA", ":00000001FF"});
  choose(twoLines);
  ui().openButton->click();
  EXPECT_FALSE(ui().updateButton->isEnabled());
  choose(twoLines);
  EXPECT_TRUE(ui().updateButton->isEnabled());
}

// The label fits the name to its real width and height: a name that fits shows whole, a
// longer one keeps its end (names often differ only in a date there); the whole path is
// the tooltip.
TEST_F(WindowTest, FileNameFitsTheLabel) {
  w().show();
  const QLabel *label = ui().label_4;
  const QFontMetrics fm(label->font());
  const int widthPx = label->contentsRect().width() - 2 * label->margin();
  const int heightPx = qMin(label->contentsRect().height() - 2 * label->margin(),
                            ui().centralWidget->height() - label->y() - label->margin());
  const QString shortName = "fw.hex";
  const QString dated1 = "bms_main_board_firmware_release_candidate_2026-11-30.hex";
  const QString dated2 = "bms_main_board_firmware_release_candidate_2026-12-01.hex";
  QStringList shown;
  for (const QString &name : {shortName, dated1, dated2}) {
    writeLines(env.path(name),
               {":020000040000FA", ":10000000000102030405060708090A0B0C0D0E0F78", ":00000001FF"});
    choose(env.path(name));
    const QString text = label->text();
    shown << text;
    EXPECT_EQ(label->toolTip(), env.path(name));
    const QStringList lines = text.split('\n');
    EXPECT_LE((lines.size() - 1) * fm.lineSpacing() + fm.height() + 2, heightPx) << text.toStdString();
    for (const QString &line : lines)
      EXPECT_LE(fm.horizontalAdvance(line), widthPx) << line.toStdString();
  }
  EXPECT_EQ(shown[0], "Loading Hex File:" + shortName);
  EXPECT_NE(shown[1], shown[2]);
  EXPECT_TRUE(shown[1].endsWith("11-30.hex")) << shown[1].toStdString();
  EXPECT_TRUE(shown[2].endsWith("12-01.hex")) << shown[2].toStdString();
  QTest::qWait(50);
  screenshot(&w(), "keltro_long_name.png");
}

// A file far larger than any image is refused by its size before it is read.
TEST_F(WindowTest, FileFarTooLargeIsRefused) {
  const QString good = writeHex("good.hex", 300);
  choose(good);
  const QString huge = env.path("huge.hex");
  QFile f(huge);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.resize(qint64(64) << 20));
  f.close();
  choose(huge);
  EXPECT_EQ(env.warnings->last(), "Read File|File too large for an image:\n" + huge);
  EXPECT_EQ(ui().label_4->toolTip(), good);
  EXPECT_EQ(ui().label_4->text(), "Loading Hex File:good.hex");
}

// Replies reach the step machine from the port and its judgement reaches the received-data
// pane; the timing of the receive gap is the step machine's, tested there with its clock.
TEST_F(WindowTest, RepliesFromThePortAreJudgedAndLogged) {
  ui().openButton->click();
  QTextEdit *rx = ui().textEdit3;
  pty.write(std::vector<uint8_t>{0x0F, 0x0F, 0x03, 0x63, 0x30, 0x04});
  ASSERT_TRUE(QTest::qWaitFor([&] { return paneLines(rx).size() >= 2; }, 10000));
  EXPECT_EQ(paneLines(rx), (QStringList{"0f0f03633004", "BMS cf success"}));
  // A tick with nothing received logs nothing.
  QMetaObject::invokeMethod(&w(), "timeUpdate");
  EXPECT_EQ(paneLines(rx).size(), 2);
}

TEST_F(WindowTest, ClearButtonEmptiesAllLogs) {
  ui().textEdit2->setPlainText("sent");
  ui().textEdit3->setPlainText("received");
  ui().clearButton->click();
  EXPECT_TRUE(ui().textEdit->toPlainText().isEmpty()); // the instructions go as well
  EXPECT_TRUE(ui().textEdit2->toPlainText().isEmpty());
  EXPECT_TRUE(ui().textEdit3->toPlainText().isEmpty());
}

TEST_F(WindowTest, TestButtonBeforeAnyPortKeepsStartDisabled) {
  ui().TestButton->click();
  EXPECT_EQ(paneLines(ui().textEdit).last(), "Clear Flash failed, Please Update again");
  EXPECT_FALSE(ui().updateButton->isEnabled());
  EXPECT_TRUE(ui().TestButton->isEnabled());
  EXPECT_EQ(env.log->count("write"), 0);
}

TEST_F(WindowTest, ClosingTheWindowClosesAnOpenPortOnly) {
  w();
  window.reset();
  EXPECT_EQ(env.log->count("open"), 2); // the probes only: nothing is opened at the end
  ui();
  ui().openButton->click();
  const int closes = env.log->count("close");
  window.reset();
  EXPECT_EQ(env.log->count("close"), closes + 1);
}

TEST_F(WindowTest, Screenshot) {
  choose(writeHex("a_rather_long_firmware_image_name_v1.2.hex", 300));
  ui().openButton->click();
  // As the window opens: the debug page lies beyond its right edge; both lines of a long
  // file name stay above the status bar.
  w().show();
  QTest::qWait(50);
  EXPECT_LE(screenshot(&w(), "keltro_window_start.png").width(),
            ui().tabWidget->mapTo(&w(), QPoint(0, 0)).x());
  const QLabel *label = ui().label_4;
  const int textBottom = label->y() + label->sizeHint().height() - label->margin();
  EXPECT_LE(textBottom, ui().centralWidget->height());
  EXPECT_LE(textBottom, label->geometry().bottom() + 1);
  const QPoint startBottom = ui().updateButton->geometry().bottomLeft() + QPoint(5, 0);
  EXPECT_EQ(ui().centralWidget->childAt(startBottom), ui().updateButton); // not covered by the label
  w().resize(800, 450);
  QTest::qWait(50);
  // Widened, the picture shows the debug page: the middle of its received-data pane is the
  // pane's empty background.
  const QImage wide = screenshot(&w(), "keltro_window.png");
  QTextEdit *rx = ui().textEdit3;
  const QPoint rxMiddle = rx->mapTo(&w(), rx->rect().center());
  ASSERT_TRUE(wide.rect().contains(rxMiddle));
  EXPECT_EQ(wide.pixelColor(rxMiddle), rx->palette().color(QPalette::Base));
}

// "Import Hex" opens only a regular file, without blocking, and bounds it before reading it.
TEST_F(WindowTest, ImportTakesOnlyRegularFiles) {
  const QString good = writeHex("good.hex", 300);
  choose(good);
  BoundedFifo fifo(env.path("fifo.hex"));
  ASSERT_TRUE(fifo.ok());
  ASSERT_TRUE(QDir(env.dir.path()).mkdir("folder.hex"));
  QFile sparse(env.path("sparse.hex"));
  ASSERT_TRUE(sparse.open(QIODevice::WriteOnly) && sparse.resize(qint64(1200) * 1000 * 1000));
  sparse.close();
  const struct {
    QString path;
    QString warning;
  } cases[] = {
      {env.path("fifo.hex"), "Read File|Not a regular file:\n" + env.path("fifo.hex")},
      {"/dev/zero", "Read File|Not a regular file:\n/dev/zero"},
      {env.path("folder.hex"), "Read File|Not a regular file:\n" + env.path("folder.hex")},
      {env.path("sparse.hex"), "Read File|File too large for an image:\n" + env.path("sparse.hex")},
      {"/proc/self/stat", "Read File|Cannot read file:\n/proc/self/stat"},
  };
  for (const auto &c : cases) {
    choose(c.path);
    EXPECT_EQ(env.warnings->last(), c.warning);
    EXPECT_EQ(ui().label_4->toolTip(), good);
    EXPECT_EQ(ui().label_4->text(), "Loading Hex File:good.hex");
  }
  EXPECT_FALSE(fifo.intervened());
}

// The chosen path is looked at before anything is opened: a link to a serial port (here a
// pseudo-terminal) or to a FIFO is refused without the device or the FIFO being opened at all,
// and a link to a regular file is read as that file.
TEST_F(WindowTest, ImportOpensNothingButARegularFile) {
  w(); // the port list is made (and its ports tried) before the watch starts
  const QString good = writeHex("good.hex", 300);
  BoundedFifo fifo(env.path("fifo"));
  ASSERT_TRUE(fifo.ok());
  const QString port = QString::fromStdString(pty.slavePath());
  const QString toPort = env.path("port.hex"), toFifo = env.path("fifo.hex"), toGood = env.path("link.hex");
  ASSERT_TRUE(QFile::link(port, toPort));
  ASSERT_TRUE(QFile::link(env.path("fifo"), toFifo));
  ASSERT_TRUE(QFile::link(good, toGood));
  OpenWatch watch({port, env.path("fifo")});
  ASSERT_TRUE(watch.ok());
  for (const QString &path : {toPort, toFifo}) {
    choose(path);
    EXPECT_EQ(env.warnings->last(), "Read File|Not a regular file:\n" + path);
  }
  EXPECT_EQ(watch.opens(), 0) << "the device or the FIFO behind a link was opened";
  choose(toGood);
  EXPECT_EQ(ui().label_4->toolTip(), toGood);
  EXPECT_EQ(ui().label_4->text(), "Loading Hex File:link.hex");
  EXPECT_FALSE(fifo.intervened());
}

// "./Setting.ini" is read and written only as a regular file (or written when absent); any
// other thing there is left as it is, and the user is told which path.
TEST_F(WindowTest, SettingsOnlyInARegularFile) {
  const QString good = writeHex("good.hex", 300);
  QTemporaryDir other;
  ASSERT_TRUE(QDir(other.path()).mkdir("target"));
  const struct {
    const char *name;
    std::function<bool(const QString &)> make;
    bool isFifo;
  } cases[] = {
      {"FIFO", [](const QString &p) { return ::mkfifo(p.toLocal8Bit().constData(), 0600) == 0; }, true},
      {"folder", [](const QString &p) { return QDir().mkdir(p); }, false},
      {"link to a folder", [&](const QString &p) { return QFile::link(other.filePath("target"), p); }, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    TestEnv local;
    local.ports = env.ports;
    const QString settings = local.settingsPath();
    std::unique_ptr<BoundedFifo> fifo;
    if (c.isFifo) {
      fifo = std::make_unique<BoundedFifo>(settings);
      ASSERT_TRUE(fifo->ok());
    } else {
      ASSERT_TRUE(c.make(settings));
    }
    MainWindow win(nullptr, local.make());
    local.dialogAnswers->append(good);
    KeltroForm(win).importButton->click();
    EXPECT_EQ(local.dialogStartDirs->value(0), ""); // nothing read from it
    ASSERT_FALSE(local.warnings->isEmpty());
    EXPECT_EQ(local.warnings->last(), "Setting|Not a regular file, the path is not saved:\n" + settings);
    EXPECT_EQ(KeltroForm(win).label_4->toolTip(), good); // the image itself is chosen
    const QFileInfo after(settings);
    EXPECT_FALSE(after.isFile());
    EXPECT_TRUE(after.exists());
    if (fifo) {
      EXPECT_FALSE(fifo->intervened());
    }
  }
  EXPECT_EQ(QDir(other.filePath("target")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
}

// A "./Setting.ini" that cannot be written is named, with the reason, once the image has been
// chosen; the image itself is taken and a settings file already there keeps its content.
namespace {
// Files are read and written as bytes here: QSettings keeps what it read or was given in a
// cache of its own, which would answer for the file.
struct SettingsFolder {
  QTemporaryDir dir;
  QString folder = dir.filePath("app");
  QString settings = folder + "/Setting.ini";
  QString older = "/older/image.hex";
  QByteArray olderBytes = "[General]\r\nLastFilePath=" + older.toUtf8() + "\r\n";
  bool ok() { return dir.isValid() && QDir().mkdir(folder); }
  bool writeOlder() { return writeFile(settings, olderBytes); }
  QByteArray bytes() const {
    QFile f(settings);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
  }
};

QString notSaved(const QString &reason, const QString &path) {
  return "Setting|" + reason + ", the path is not saved:\n" + path;
}
QString systemError(int code) {
  return QString::fromLocal8Bit(std::strerror(code));
}
} // namespace

// Permissions that refuse the write: root writes whatever they say, so there the test has nothing
// to show.
TEST_F(WindowTest, SettingsThatPermissionsKeepFromBeingWrittenAreNamed) {
  if (::geteuid() == 0)
    GTEST_SKIP() << "root writes whatever the permissions say";
  const QString good = writeHex("good.hex", 300);
  const QString denied = systemError(EACCES);
  const QFile::Permissions none, r = QFile::ReadOwner, rw = r | QFile::WriteOwner, rx = r | QFile::ExeOwner,
                                 rwx = rw | QFile::ExeOwner;
  const struct {
    const char *name;
    bool older; // a settings file is there already
    QFile::Permissions folderMode, fileMode;
    QString reason;
    bool olderRead; // its path opens the dialog
  } cases[] = {
      {"folder read-only, no file yet", false, rx, none, "Folder not writable (" + denied + ")", false},
      {"folder read-only, file writable", true, rx, rw, "Folder not writable (" + denied + ")", true},
      {"file read-only", true, rwx, r, "Cannot write file (" + denied + ")", true},
      {"file neither readable nor writable", true, rwx, none, "Cannot write file (" + denied + ")", false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    SettingsFolder f;
    ASSERT_TRUE(f.ok());
    if (c.older) {
      ASSERT_TRUE(f.writeOlder());
      ASSERT_TRUE(QFile::setPermissions(f.settings, c.fileMode));
    }
    ASSERT_TRUE(QFile::setPermissions(f.folder, c.folderMode));
    TestEnv local;
    local.ports = env.ports;
    KeltroEnv made = local.make();
    made.settingsPath = f.settings;
    {
      MainWindow win(nullptr, made);
      local.dialogAnswers->append(good);
      KeltroForm(win).importButton->click();
      EXPECT_EQ(local.dialogStartDirs->value(0), c.olderRead ? f.older : "");
      EXPECT_EQ(*local.warnings, QStringList{notSaved(c.reason, f.settings)});
      EXPECT_EQ(KeltroForm(win).label_4->toolTip(), good);
    }
    // Once the window is gone: no lock or temporary file is left, and an older file is unchanged.
    QFile::setPermissions(f.folder, rwx);
    QFile::setPermissions(f.settings, rw);
    EXPECT_EQ(QDir(f.folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
              c.older ? QStringList{"Setting.ini"} : QStringList());
    if (c.older) {
      EXPECT_EQ(f.bytes(), f.olderBytes);
    }
  }
}

// The same for anyone, root included: a path through a file where a folder should be, and a
// write that fails (a file size limit, as on a full disk). The next choice, once the write can
// succeed, is saved without a word.
TEST_F(WindowTest, SettingsThatCannotBeWrittenAreNamed) {
  const QString good = writeHex("good.hex", 300);
  {
    SCOPED_TRACE("a file where the folder should be");
    SettingsFolder f;
    ASSERT_TRUE(f.ok());
    const QString settings = f.dir.filePath("plain/Setting.ini");
    ASSERT_TRUE(writeFile(f.dir.filePath("plain"), "not a folder"));
    TestEnv local;
    local.ports = env.ports;
    KeltroEnv made = local.make();
    made.settingsPath = settings;
    MainWindow win(nullptr, made);
    local.dialogAnswers->append(good);
    KeltroForm(win).importButton->click();
    EXPECT_EQ(*local.warnings,
              QStringList{notSaved("Cannot write file (" + systemError(ENOTDIR) + ")", settings)});
    EXPECT_EQ(KeltroForm(win).label_4->toolTip(), good);
  }
  SCOPED_TRACE("the write fails");
  SettingsFolder f;
  ASSERT_TRUE(f.ok() && f.writeOlder());
  TestEnv local;
  local.ports = env.ports;
  KeltroEnv made = local.make();
  made.settingsPath = f.settings;
  MainWindow win(nullptr, made);
  // No file may grow past 1 byte while the image is chosen; a write past it fails (EFBIG)
  // instead of raising SIGXFSZ.
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  const sighandler_t savedHandler = ::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 1;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  local.dialogAnswers->append(good);
  KeltroForm(win).importButton->click();
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, savedHandler);
  EXPECT_EQ(local.dialogStartDirs->value(0), f.older);
  EXPECT_EQ(*local.warnings, QStringList{notSaved("Cannot write file", f.settings)});
  EXPECT_EQ(KeltroForm(win).label_4->toolTip(), good);
  EXPECT_EQ(f.bytes(), f.olderBytes);

  local.dialogAnswers->append(good);
  KeltroForm(win).importButton->click();
  EXPECT_EQ(local.warnings->size(), 1);
  EXPECT_EQ(f.bytes(), "[General]\nLastFilePath=" + good.toUtf8() + "\n");
}

// A settings file far larger than any settings file is neither read nor rewritten.
TEST_F(WindowTest, OversizedSettingsAreLeftAlone) {
  const QString good = writeHex("good.hex", 300);
  QFile settings(env.settingsPath());
  constexpr qint64 kSize = qint64(200) << 20; // sparse: nothing of it is on disk
  ASSERT_TRUE(settings.open(QIODevice::WriteOnly) && settings.resize(kSize));
  settings.close();
  const QDateTime before = QFileInfo(env.settingsPath()).lastModified();
  choose(good);
  EXPECT_EQ(env.dialogStartDirs->value(0), "");
  EXPECT_EQ(env.warnings->value(0), "Setting|File too large, the path is not saved:\n" + env.settingsPath());
  EXPECT_EQ(ui().label_4->toolTip(), good);
  EXPECT_EQ(QFileInfo(env.settingsPath()).size(), kSize);
  EXPECT_EQ(QFileInfo(env.settingsPath()).lastModified(), before);
}
