// "Config.zvini": defaults on a first start, the keys written back at exit, foreign content kept
// byte for byte, out-of-range indexes, the PCS protocol list, the battery type across switches, and
// start-up files that are refused.
#include "window_fixture.h"

#include "DevicePage.h"
#include "HistoryPage.h"
#include "HostileFiles.h"
#include "PtyPair.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <gtest/gtest.h>
#include <iterator>

TEST(ConfigFile, FirstStartUsesDefaultsAndWritesSerialKeysAtExit) {
  WindowEnv env;
  {
    auto w = env.window();
    EXPECT_FALSE(QFile::exists(env.path("Config.zvini"))) << "the file is not created at start";
    EXPECT_FALSE(w->Context->LanguageFlg);
    EXPECT_EQ(w->PageCtrl_Config->tabText(0), "ConfigInfo");
    EXPECT_EQ(w->Page_Config->CBox_Baud->currentText(), "9600");
    EXPECT_EQ(w->Page_Config->CBox_BootBaud->currentText(), "115200");
    EXPECT_EQ(w->Page_Config->CBox_DataBit->currentText(), "8");
    EXPECT_EQ(w->Page_Config->CBox_Verify->currentText(), "None");
    EXPECT_EQ(w->Page_Config->CBox_StopBit->currentText(), "1");
    EXPECT_EQ(w->Page_Config->CBox_ByteInt->currentText(), "60");
    EXPECT_EQ(w->Page_Config->CBox_ByteInt->count(), 999);
    EXPECT_EQ(w->Page_Config->CBox_BatType->currentText(), "LiFePO4 battery");
    EXPECT_EQ(w->Context->Link.ttCid1, 0x4A);
    EXPECT_FALSE(w->Page_Config->Timer_Start->isActive()) << "no saved port, no automatic connect";
    EXPECT_EQ(w->Page_Device->PcsCommProtList.size(), 22);
  }
  // Absent integers count as -1, so the serial keys and the battery type are written; the
  // booleans equal their defaults and no port was opened.
  EXPECT_EQ(env.readFile("Config.zvini"), QByteArray("[SystemPar]\r\n"
                                                     "BatteryType=0\r\n"
                                                     "AppBaudrate=2\r\n"
                                                     "BootBaudrate=7\r\n"
                                                     "DataBits=3\r\n"
                                                     "Parity=0\r\n"
                                                     "StopBits=0\r\n"
                                                     "ByteInterval=58\r\n"));
}

TEST(ConfigFile, WriteBackChangesOnlyChangedKeysAndKeepsEverythingElse) {
  WindowEnv env;
  const QByteArray before = "; settings of the service PC\n"
                            "[Other]\n"
                            "Keep = me \n"
                            "[SystemPar]\n"
                            "ByteInterval=58\n"
                            "; baud comes next\n"
                            "AppBaudrate=2\n"
                            "Custom=42\n"
                            "BootBaudrate=7\n"
                            "DataBits=3\n"
                            "Parity=0\n"
                            "StopBits=0\n"
                            "BatteryType=0\n"
                            "Language=0\n"
                            "RtdsWithAdrFlg=0\n"
                            "[PCS_CommProt]\n"
                            "Alpha_485=3\n";
  env.writeFile("Config.zvini", before);
  {
    auto w = env.window();
    w->Page_Config->CBox_Language->setCurrentIndex(1);
    w->Page_Config->CBox_LanguageChange();
    w->Page_Config->CBox_Baud->setCurrentIndex(7);
  }
  QByteArray expected = before;
  expected.replace("AppBaudrate=2\n", "AppBaudrate=7\n");
  expected.replace("Language=0\n", "Language=1\n");
  EXPECT_EQ(env.readFile("Config.zvini"), expected);
}

TEST(ConfigFile, SavedIndexOutsideItsListFallsBackToTheKeyDefault) {
  struct Case {
    const char *key;
    const char *value;
    QComboBox *ConfigPage::*list;
    int expectedIndex;
  } cases[] = {
      {"AppBaudrate", "9", &ConfigPage::CBox_Baud, 2},
      {"BootBaudrate", "-1", &ConfigPage::CBox_BootBaud, 7},
      {"DataBits", "4", &ConfigPage::CBox_DataBit, 3},
      {"Parity", "3", &ConfigPage::CBox_Verify, 0},
      {"StopBits", "7", &ConfigPage::CBox_StopBit, 0},
      {"ByteInterval", "999", &ConfigPage::CBox_ByteInt, 58},
      {"BatteryType", "3", &ConfigPage::CBox_BatType, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.key);
    WindowEnv env;
    PortMap::setPort(2, "/dev/null-not-opened");
    env.writeFile("Config.zvini", QByteArray("[SystemPar]\nPortNum=COM2\n") + c.key + "=" + c.value + "\n");
    {
      auto w = env.window();
      w->Page_Config->Timer_Start->stop();
      EXPECT_EQ(((*w->Page_Config).*(c.list))->currentIndex(), c.expectedIndex);
      if (QString(c.key) == "AppBaudrate") {
        EXPECT_EQ(w->Page_Config->CBox_Baud->currentText(), "9600");
      }
    }
    // The corrected index is written back.
    EXPECT_TRUE(
        env.readFile("Config.zvini").contains(QByteArray(c.key) + "=" + QByteArray::number(c.expectedIndex)));
  }
}

TEST(ConfigFile, PcsProtocolSectionGivesTheListElseTheBuiltInOne) {
  {
    WindowEnv env;
    const QByteArray longName(60, 'N');
    env.writeFile("Config.zvini", "[PCS_CommProt]\nA=5\nB=x\n" + longName + "=300\n");
    auto w = env.window();
    ASSERT_EQ(w->Page_Device->PcsCommProtList.size(), 3);
    EXPECT_EQ(w->Page_Device->PcsCommProtList[0].name, "A");
    EXPECT_EQ(w->Page_Device->PcsCommProtList[0].id, 5);
    EXPECT_EQ(w->Page_Device->PcsCommProtList[1].name, "B");
    EXPECT_EQ(w->Page_Device->PcsCommProtList[1].id, 0) << "a value that is not a number gives id 0";
    EXPECT_EQ(w->Page_Device->PcsCommProtList[2].name, QString(50, 'N'));
    EXPECT_EQ(w->Page_Device->PcsCommProtList[2].id, 300 & 0xFF);
    EXPECT_EQ(w->Page_Device->CBox_PcsCommProt->count(), 3);
    EXPECT_EQ(w->Page_Device->CBox_PcsCommProt->currentText(), "A");
  }
  {
    WindowEnv env;
    env.writeFile("Config.zvini", "[PCS_CommProt]\n[SystemPar]\nLanguage=0\n");
    auto w = env.window();
    ASSERT_EQ(w->Page_Device->PcsCommProtList.size(), 22) << "an empty section gives the built-in list";
    EXPECT_EQ(w->Page_Device->PcsCommProtList[0].name, "Growatt_485");
    EXPECT_EQ(w->Page_Device->PcsCommProtList[3].name, "Pylon_485");
    EXPECT_EQ(w->Page_Device->PcsCommProtList[3].id, 3);
    EXPECT_EQ(w->Page_Device->PcsCommProtList[21].name, "Megarevo_CAN");
    EXPECT_EQ(w->Page_Device->PcsCommProtList[21].id, 21);
    EXPECT_EQ(w->Page_Device->CBox_PcsCommProt->itemText(13), "Gerenal_CAN");
  }
}

TEST(ConfigFile, EnglishSystemForcesEnglishAndWritesLanguageZero) {
  WindowEnv env;
  env.englishOs = 1;
  env.writeFile("Config.zvini", "[SystemPar]\r\nLanguage=1\r\n");
  {
    auto w = env.window();
    EXPECT_FALSE(w->Context->LanguageFlg);
    EXPECT_EQ(w->Page_Config->CBox_Language->currentIndex(), 0);
    EXPECT_FALSE(w->Page_Config->CBox_Language->isEnabled());
    EXPECT_EQ(w->Page_Config->But_Refresh->text(), "PortRefresh");
  }
  EXPECT_TRUE(env.readFile("Config.zvini").startsWith("[SystemPar]\r\nLanguage=0\r\n"));
}

TEST(ConfigFile, ChineseSavedLanguageAndHistoryAddressFlagAreApplied) {
  WindowEnv env;
  env.writeFile("Config.zvini", "[SystemPar]\nLanguage=1\nRtdsWithAdrFlg=1\n");
  auto w = env.window();
  EXPECT_TRUE(w->Context->LanguageFlg);
  EXPECT_EQ(w->Page_Config->CBox_Language->currentIndex(), 1);
  EXPECT_EQ(w->Page_Config->But_Refresh->text(), QString::fromUtf8("端口刷新"));
  EXPECT_TRUE(w->RtdsWithAdrFlg);
  EXPECT_TRUE(w->Page_History->ChBox_RtdsWithAdr->isChecked());
  EXPECT_FALSE(w->Page_History->CBox_TargetAdrH->isHidden());
  EXPECT_EQ(w->Label_Hint->text().left(4), QString::fromUtf8("状态: "));
}

TEST(ConfigFile, BatteryTypeSurvivesLanguageSwitchesAndIsSaved) {
  WindowEnv env;
  {
    auto w = env.window();
    w->Page_Config->CBox_BatType->setCurrentIndex(2);
    w->Page_Config->CBox_BatTypeChange();
    EXPECT_EQ(w->Context->Link.ttCid1, 0x4F);
    for (int lang : {1, 0}) {
      w->Page_Config->CBox_Language->setCurrentIndex(lang);
      w->Page_Config->CBox_LanguageChange();
      EXPECT_EQ(w->Page_Config->CBox_BatType->currentIndex(), 2);
      EXPECT_EQ(w->Context->Link.ttCid1, 0x4F);
    }
    EXPECT_EQ(w->Page_Config->CBox_BatType->currentText(), "Li4Ti5O12 battery (Ternary)");
  }
  EXPECT_TRUE(env.readFile("Config.zvini").contains("BatteryType=2\r\n"));
}

// The settings files replaced by a FIFO (here Config.zvini and TelemetryCustom.ini, behind links)
// or a socket (ProtectAndAlarmPar.ini): the window starts at once with the defaults and, at exit,
// writes nothing through them.
TEST(ConfigFile, SettingsFilesThatAreNoRegularFileAreNeitherReadNorWritten) {
  WindowEnv env;
  const QString fifo = env.path("fifo");
  ASSERT_TRUE(hostile::makeFifo(fifo));
  ASSERT_TRUE(hostile::makeLink(fifo, env.path("Config.zvini")));
  ASSERT_TRUE(hostile::makeLink(fifo, env.path("TelemetryCustom.ini")));
  ASSERT_TRUE(hostile::makeSocket(env.path("ProtectAndAlarmPar.ini")));
  {
    hostile::FifoWatchdog watchdog({fifo}, 10000);
    auto w = env.window();
    EXPECT_EQ(w->Page_Config->CBox_Baud->currentText(), "9600");
    w->Page_Config->CBox_Baud->setCurrentIndex(4);
    w.reset();
    EXPECT_FALSE(watchdog.fired()) << "a settings file was opened as a FIFO";
  }
  EXPECT_TRUE(hostile::isFifo(fifo));
  EXPECT_TRUE(QFileInfo(env.path("Config.zvini")).isSymLink());
  EXPECT_EQ(QDir(env.dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size(), 4);
}

namespace {

const QStringList kStartupFiles = {"Config.zvini", "ComPorts.ini", "TelemetryCustom.ini",
                                   "ProtectAndAlarmPar.ini", "Unlock.zvini"};

// The ways a start-up file is refused, and the text that names it: before + name + ... + after.
struct Refusal {
  const char *kind;
  std::function<bool(const QString &)> make;
  QString before, after;
};

const Refusal kRefusals[] = {
    {"FIFO", hostile::makeFifo, "", " is not a regular file and is not read!"},
    {"folder", [](const QString &p) { return QDir().mkdir(p); }, "",
     " is not a regular file and is not read!"},
    {"link loop", hostile::makeLinkLoop, "", " is a link that loops and is not read!"},
    {"2 GiB sparse file", [](const QString &p) { return hostile::makeSparse(p, qint64(2) << 30); },
     "The file ", " bytes and is not read!"},
    {"unreadable file",
     [](const QString &p) { return hostile::makeUnreadable(p, "[Unlock]\r\nHash=00\r\n"); }, "The file ",
     " cannot be opened!"},
};

// Whether text is before + name + (anything without a '!') + after.
bool namesWithReason(const QString &text, const Refusal &r, const QString &name) {
  return text.startsWith(r.before + name + QLatin1Char(' ')) && text.endsWith(r.after) &&
         text.count(QLatin1Char('!')) == 1;
}

// Every entry of a folder with what it is: a link with its target, else its size.
QStringList folderEntries(const QString &dir) {
  QStringList list;
  for (const QFileInfo &fi : QDir(dir).entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
    list << fi.fileName() + QLatin1Char(' ') +
                (fi.isSymLink() ? "-> " + fi.symLinkTarget() : QString::number(fi.size()));
  return list;
}

} // namespace

// One refused start-up file is named on the status line with the reason, after the library's
// message, as long as that fits; the tooltip and the frame log hold the same text. The window
// starts with what it would have without the file.
TEST(ConfigFile, ARefusedStartupFileIsNamedOnceWithTheReason) {
  for (int k = 0; k < int(std::size(kRefusals)); ++k) {
    const Refusal &r = kRefusals[k];
    const QString name = kStartupFiles[k % kStartupFiles.size()];
    SCOPED_TRACE(std::string(r.kind) + " " + name.toStdString());
    WindowEnv env;
    ASSERT_TRUE(r.make(env.path(name)));
    const QStringList fifos = hostile::isFifo(env.path(name)) ? QStringList{env.path(name)} : QStringList();
    hostile::PermissionBitsHold bits; // as for any user, root included
    ASSERT_FALSE(QString(r.kind) == "unreadable file" && hostile::canOpen(env.path(name)));
    hostile::FifoWatchdog watchdog(fifos, 10000);
    auto w = env.window();
    EXPECT_FALSE(watchdog.fired()) << "a start-up file was opened as a FIFO";
    const QString hint = hintWithoutStamp(*w);
    const QString head = "Status: \"Comm.dll\" Loaded successfully  ";
    ASSERT_TRUE(hint.startsWith(head)) << qPrintable(hint);
    EXPECT_TRUE(namesWithReason(hint.mid(head.size()), r, name)) << qPrintable(hint);
    EXPECT_EQ(w->Label_Hint->toolTip(), hint.mid(head.size()));
    EXPECT_EQ(w->REdit_CommFrame->toPlainText().count(hint.mid(head.size())), 1);
    EXPECT_FALSE(hint.contains("Hash")) << "nothing of the password file is shown";
    EXPECT_EQ(labelColor(w->Label_Hint), QColor(218, 128, 0));
    EXPECT_EQ(w->Page_Config->CBox_Baud->currentText(), "9600");
    EXPECT_FALSE(w->Page_Config->Timer_Start->isActive());
  }
  // In Chinese (saved language) the reasons are Chinese too; absent files say nothing.
  WindowEnv env;
  env.writeFile("Config.zvini", "[SystemPar]\r\nLanguage=1\r\n");
  ASSERT_TRUE(QDir().mkdir(env.path("TelemetryCustom.ini")));
  auto w = env.window();
  EXPECT_EQ(hintWithoutStamp(*w),
            QString::fromUtf8("状态: \"Comm.dll\" 加载成功  TelemetryCustom.ini 不是普通文件, 不予读取!"));
}

// All five refused at once: the whole text would be some 3400 px wide in a window of 1280. The
// status line names the files alone and fits; its tooltip and the frame log hold each file with
// its reason, and the frame log keeps them after the line has cleared.
TEST(ConfigFile, SeveralRefusedStartupFilesAreNamedOnALineThatFitsWithTheReasonsBesideIt) {
  const QString out = qEnvironmentVariable("ORVANE_SCREENSHOT_DIR");
  for (const Refusal &r : kRefusals) {
    SCOPED_TRACE(r.kind);
    WindowEnv env;
    QStringList fifos;
    for (const QString &name : kStartupFiles) {
      ASSERT_TRUE(r.make(env.path(name))) << qPrintable(name);
      if (hostile::isFifo(env.path(name)))
        fifos << env.path(name);
    }
    hostile::PermissionBitsHold bits;
    hostile::FifoWatchdog watchdog(fifos, 10000);
    auto w = env.window();
    EXPECT_FALSE(watchdog.fired()) << "a start-up file was opened as a FIFO";
    EXPECT_EQ(hintWithoutStamp(*w),
              "Status: \"Comm.dll\" Loaded successfully  Not read: Config.zvini, "
              "ComPorts.ini, TelemetryCustom.ini, ProtectAndAlarmPar.ini, Unlock.zvini");
    EXPECT_EQ(labelColor(w->Label_Hint), QColor(218, 128, 0));
    const QStringList tip = w->Label_Hint->toolTip().split(QLatin1Char('\n'));
    ASSERT_EQ(tip.size(), kStartupFiles.size()) << qPrintable(w->Label_Hint->toolTip());
    for (int i = 0; i < tip.size(); ++i) {
      EXPECT_TRUE(namesWithReason(tip[i], r, kStartupFiles[i])) << qPrintable(tip[i]);
      EXPECT_EQ(w->REdit_CommFrame->toPlainText().count(tip[i]), 1) << qPrintable(tip[i]);
    }
    EXPECT_FALSE(w->Label_Hint->toolTip().contains("Hash")) << "nothing of the password file is shown";
    EXPECT_EQ(w->width(), 1280);
    auto textFits = [&](int boxWidth) {
      const int textRight =
          w->Label_Hint->x() + w->Label_Hint->fontMetrics().horizontalAdvance(w->Label_Hint->text());
      EXPECT_LE(textRight, boxWidth) << qPrintable(w->Label_Hint->text());
      EXPECT_LE(w->Label_Hint->geometry().right(), boxWidth) << "the label reaches beyond the status box";
    };
    textFits(w->width());
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    textFits(w->SBox_Status->width());
    if (!out.isEmpty() && QString(r.kind) == "link loop") {
      w->grab().save(out + QStringLiteral("/startup_five_refused.png"));
      w->FrameLogShow(true);
      QApplication::processEvents();
      w->grab().save(out + QStringLiteral("/startup_five_refused_framelog.png"));
      w->FrameLogShow(false);
    }

    // The automatic connect's message would carry the same; after 20 s the line clears with its
    // tooltip, the frame log keeps the reasons.
    env.clock = env.clock.addSecs(20);
    w->Timer_HintStampTimer();
    EXPECT_EQ(w->Label_Hint->text(), "Status: ");
    EXPECT_TRUE(w->Label_Hint->toolTip().isEmpty());
    for (const QString &line : tip)
      EXPECT_TRUE(w->REdit_CommFrame->toPlainText().contains(line));
  }
}

// Start-up files that are links which loop, or lead nowhere: a loop is named, and at exit (with a
// setting changed) nothing is written in place of either, and nothing where they lead.
TEST(ConfigFile, LinksThatLoopOrLeadNowhereAreLeftAsTheyAreAtExit) {
  WindowEnv env;
  ASSERT_TRUE(hostile::makeLink(env.path("Config.zvini"), env.path("Config.zvini")));
  ASSERT_TRUE(hostile::makeLinkLoop(env.path("TelemetryCustom.ini")));
  ASSERT_TRUE(hostile::makeLink(env.path("ComPorts.ini"), env.path("ProtectAndAlarmPar.ini")));
  ASSERT_TRUE(hostile::makeLink(env.path("ProtectAndAlarmPar.ini"), env.path("ComPorts.ini")));
  ASSERT_TRUE(hostile::makeLink(env.path("gone/Unlock.zvini"), env.path("Unlock.zvini")));
  const QStringList before = folderEntries(env.dir.path());
  {
    auto w = env.window();
    EXPECT_EQ(hintWithoutStamp(*w), "Status: \"Comm.dll\" Loaded successfully  Not read: Config.zvini, "
                                    "ComPorts.ini, TelemetryCustom.ini, ProtectAndAlarmPar.ini")
        << "a link to nothing is an absent file";
    EXPECT_EQ(w->Label_Hint->toolTip(), "Config.zvini is a link that loops and is not read!\n"
                                        "ComPorts.ini is a link that loops and is not read!\n"
                                        "TelemetryCustom.ini is a link that loops and is not read!\n"
                                        "ProtectAndAlarmPar.ini is a link that loops and is not read!");
    w->Page_Config->CBox_Baud->setCurrentIndex(4);
  }
  EXPECT_EQ(folderEntries(env.dir.path()), before);

  // A link that leads nowhere, alone: the window starts as without the file and says nothing;
  // the exit creates no file where it leads and keeps the link.
  WindowEnv dangling;
  ASSERT_TRUE(hostile::makeLink(dangling.path("elsewhere.zvini"), dangling.path("Config.zvini")));
  {
    auto w = dangling.window();
    EXPECT_EQ(hintWithoutStamp(*w), "Status: \"Comm.dll\" Loaded successfully");
    EXPECT_TRUE(w->Label_Hint->toolTip().isEmpty());
    w->Page_Config->CBox_Baud->setCurrentIndex(4);
  }
  EXPECT_EQ(folderEntries(dangling.dir.path()),
            QStringList{"Config.zvini -> " + dangling.path("elsewhere.zvini")});
}

// The automatic connect replaces the start-up message 100 ms later: its own message carries the
// notice on, this once.
TEST(ConfigFile, AutomaticConnectCarriesTheStartupNoticeOnce) {
  PtyPair pty;
  ASSERT_TRUE(pty.ok());
  WindowEnv env;
  PortMap::setPort(3, pty.slavePath());
  env.writeFile("Config.zvini", "[SystemPar]\r\nPortNum=COM3\r\n");
  ASSERT_TRUE(QDir().mkdir(env.path("ProtectAndAlarmPar.ini")));
  auto w = env.window();
  ASSERT_TRUE(w->Page_Config->Timer_Start->isActive());
  const QString notice = "ProtectAndAlarmPar.ini is not a regular file and is not read!";
  EXPECT_EQ(hintWithoutStamp(*w), "Status: \"Comm.dll\" Loaded successfully  " + notice);
  w->Page_Config->Timer_StartTimer();
  ASSERT_TRUE(w->Context->Link.portConnected);
  EXPECT_EQ(hintWithoutStamp(*w), "Status: Port opened successfully!  " + notice);
  EXPECT_EQ(labelColor(w->Label_Hint), QColor(218, 128, 0));
  w->Page_Config->But_ConnectClick();
  EXPECT_EQ(hintWithoutStamp(*w), "Status: Port disconnected!");
}
