// "Config.zvini": defaults on a first start, the keys written back at exit, foreign content kept
// byte for byte, out-of-range indexes, the PCS protocol list, the battery type across switches, and
// start-up files that are refused.
#include "window_fixture.h"

#include "DevicePage.h"
#include "HistoryPage.h"
#include "HostileFiles.h"
#include "PtyPair.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <gtest/gtest.h>
#include <unistd.h>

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

// A start-up file that exists but is refused is named once on the status line with the reason,
// after the library's message; the window starts with what it would have without the file.
TEST(ConfigFile, RefusedStartupFilesAreNamedOnceWithTheReason) {
  const QStringList files = {"Config.zvini", "ComPorts.ini", "TelemetryCustom.ini", "ProtectAndAlarmPar.ini",
                             "Unlock.zvini"};
  const struct {
    const char *kind;
    std::function<bool(const QString &)> make;
    QString reason; // what follows the path
  } cases[] = {
      {"FIFO", hostile::makeFifo, " is not a regular file and is not read!"},
      {"folder", [](const QString &p) { return QDir().mkdir(p); }, " is not a regular file and is not read!"},
      {"2 GiB sparse file", [](const QString &p) { return hostile::makeSparse(p, qint64(2) << 30); },
       " bytes and is not read!"},
      {"unreadable file",
       [](const QString &p) {
         QFile f(p);
         return f.open(QIODevice::WriteOnly) && f.write("[Unlock]\r\nHash=00\r\n") > 0 &&
                f.setPermissions(QFileDevice::Permissions());
       },
       " cannot be opened!"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.kind);
    if (QString(c.kind) == "unreadable file" && ::geteuid() == 0)
      continue; // root reads a file of mode 000
    WindowEnv env;
    QStringList fifos;
    for (const QString &name : files) {
      ASSERT_TRUE(c.make(env.path(name))) << qPrintable(name);
      if (hostile::isFifo(env.path(name)))
        fifos << env.path(name);
    }
    hostile::FifoWatchdog watchdog(fifos, 10000);
    auto w = env.window();
    EXPECT_FALSE(watchdog.fired()) << "a start-up file was opened as a FIFO";
    const QString hint = hintWithoutStamp(*w);
    EXPECT_TRUE(hint.startsWith("Status: \"Comm.dll\" Loaded successfully  ")) << qPrintable(hint);
    for (const QString &name : files) {
      const QString path = (c.reason.endsWith("opened!") ? "The file " : "") + name;
      EXPECT_EQ(hint.count(path), 1) << qPrintable(hint);
      const int at = hint.indexOf(path);
      const int end = hint.indexOf(QLatin1Char('!'), at);
      EXPECT_TRUE(hint.mid(at, end + 1 - at).endsWith(c.reason)) << qPrintable(hint);
    }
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
