// The upgrade page's file side: the unlock box, the Hex/Bin choice, creating ".binc" files from
// BIN and Intel HEX input, loading them, the elapsed-time label; screenshots locked and unlocked.
#include "upgrade_fixture.h"

#include "HostileFiles.h"
#include "Tick.h"
#include "UnlockPassword.h"
#include "UpgradeFile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTextBlock>

namespace {
QColor lastLineColor(const QTextEdit *pane) {
  const QTextBlock block = pane->document()->lastBlock();
  return block.begin().fragment().charFormat().foreground().color();
}

QString shotDir() {
  return qEnvironmentVariable("ORVANE_SCREENSHOT_DIR");
}

const QColor kRed(255, 0, 0), kGreen(0, 128, 0);
} // namespace

TEST(UpgradeFilesPage, UnlockBoxShowsTheCreationGroupOnlyForThePassword) {
  UpgradeRig rig(SimBoot::Settings(), false);
  ASSERT_EQ(UnlockPassword::store(rig.env.dir.path(), "246810", 10), UnlockPassword::StoreResult::Ok);
  TForm_Main &w = *rig.w;
  UpgradePage &page = rig.page();
  w.resize(1100, 760);
  w.show();
  w.PageCtrl_Config->setCurrentWidget(w.TabSheet_ProgramUpgrade);
  EXPECT_TRUE(page.GBox_FileCreate->isHidden());
  EXPECT_EQ(page.CBox_Type->text(), "Bin file");
  w.Context->serviceReport(MsgPane::ProUpgrade, "Program data verification is correct!", MsgKind::Green);
  const QString shots = shotDir();
  if (!shots.isEmpty())
    w.grab().save(shots + "/upgrade_locked_en.png");
  QTest::keyClicks(page.Edit_PrUpPwd, "246810");
  EXPECT_FALSE(page.GBox_FileCreate->isHidden());
  page.CBox_Type->click();
  EXPECT_EQ(page.CBox_Type->text(), "Hex file");
  if (!shots.isEmpty())
    w.grab().save(shots + "/upgrade_unlocked_en.png");
  w.Page_Config->CBox_Language->setCurrentIndex(1);
  w.Page_Config->CBox_LanguageChange();
  EXPECT_EQ(page.CBox_Type->text(), QString::fromUtf8("Hex 文件"));
  if (!shots.isEmpty())
    w.grab().save(shots + "/upgrade_unlocked_zh.png");
  page.CBox_Type->click();
  EXPECT_EQ(page.CBox_Type->text(), QString::fromUtf8("Bin 文件"));
  QTest::keyClicks(page.Edit_PrUpPwd, "1");
  EXPECT_TRUE(page.GBox_FileCreate->isHidden());
  if (!shots.isEmpty())
    w.grab().save(shots + "/upgrade_locked_zh.png");
}

TEST(UpgradeFilesPage, BinInputBecomesABincBesideIt) {
  UpgradeRig rig(SimBoot::Settings(), false);
  UpgradePage &page = rig.page();
  page.Edit_ProjNumErrPr->setText("A");
  page.Edit_HwVerErrPr->setText("12ab");
  rig.env.writeFile("fw.v1.bin", "hello");
  rig.dialogAnswer = rig.env.path("fw.v1.bin");
  page.But_SaveFileErrPr->click();
  EXPECT_EQ(rig.dialogFilters.last(), "*.bin (*.bin)");
  EXPECT_EQ(page.Edit_File->text(), rig.env.path("fw.v1.bin"));
  EXPECT_EQ(page.Edit_SaveNameErrPr->text(), "fw.v1.binc");
  const QByteArray binc = rig.env.readFile("fw.v1.binc");
  ASSERT_EQ(binc.size(), 12 + 5 + 2);
  EXPECT_EQ(binc.left(10), QByteArray("A       \x12\xAB", 10));
  EXPECT_EQ(binc.mid(12, 5), "hello");
  EXPECT_TRUE(page.REdit_ProUpgrade->toPlainText().isEmpty()) << "a BIN creation logs nothing when it works";

  // An image under 2 bytes would make a file that no load takes: refused, nothing written.
  for (const QByteArray &tiny : {QByteArray(), QByteArray("x")}) {
    rig.env.writeFile("tiny.bin", tiny);
    rig.dialogAnswer = rig.env.path("tiny.bin");
    page.But_SaveFileErrPr->click();
    EXPECT_EQ(rig.lastLog(),
              "The firmware in tiny.bin is shorter than 2 bytes: an upgrade file needs at least 16 "
              "bytes and is not made!");
    EXPECT_EQ(lastLineColor(page.REdit_ProUpgrade), kRed);
    EXPECT_FALSE(QFileInfo::exists(rig.env.path("tiny.binc")));
  }
  // Such a file made elsewhere (15 bytes) is refused by the load, by name.
  rig.env.writeFile("short.binc", UpgradeFileBytes(binc.left(12), "x"));
  rig.load("short.binc");
  EXPECT_EQ(rig.lastLog(), "The upgrade file short.binc is too short (under 16 bytes)!");
  EXPECT_EQ(lastLineColor(page.REdit_ProUpgrade), kRed);
  EXPECT_EQ(page.Upgrade.plan.fileSizeBytes, 0u);

  // An output that cannot be written is reported in red: a folder in its place is named.
  ASSERT_TRUE(QDir(rig.env.dir.path()).mkdir("blocked.binc"));
  rig.env.writeFile("blocked.bin", "xy");
  rig.dialogAnswer = rig.env.path("blocked.bin");
  page.But_SaveFileErrPr->click();
  EXPECT_EQ(rig.lastLog(), rig.env.path("blocked.binc") + " is not a regular file and is not written!");
  EXPECT_EQ(lastLineColor(page.REdit_ProUpgrade), kRed);

  // Header fields are checked before any dialog.
  const int dialogs = rig.dialogFilters.size();
  page.Edit_HwVerErrPr->setText("GGGG");
  page.But_SaveFileErrPr->click();
  EXPECT_EQ(rig.lastLog(), "Incorrect format of hardware version number!");
  page.Edit_ProjNumErrPr->setText("");
  page.But_SaveFileErrPr->click();
  EXPECT_EQ(rig.lastLog(), "The length of project subdivision number cannot be 0 and cannot exceed 8!");
  EXPECT_EQ(rig.dialogFilters.size(), dialogs);
}

TEST(UpgradeFilesPage, HexInputIsConvertedAndLoadedBack) {
  UpgradeRig rig(SimBoot::Settings(), false);
  UpgradePage &page = rig.page();
  QByteArray image(3000, '\0');
  for (int i = 0; i < image.size(); ++i)
    image[i] = static_cast<char>(i * 31 + 7);
  rig.env.writeFile("src.bin", image);
  QProcess srec;
  srec.start("srec_cat", {rig.env.path("src.bin"), "-binary", "-offset", "0x08000000", "-o",
                          rig.env.path("app.hex"), "-intel", "-Output_Block_Size=16"});
  ASSERT_TRUE(srec.waitForFinished(30000));
  ASSERT_EQ(srec.exitCode(), 0);
  page.Edit_File->setText("unchanged");
  page.CBox_Type->click();
  rig.dialogAnswer = rig.env.path("app.hex");
  page.But_SaveFileErrPr->click();
  EXPECT_EQ(rig.dialogFilters.last(), "hex file (*.hex)");
  EXPECT_EQ(page.Edit_File->text(), "unchanged");
  EXPECT_EQ(page.Edit_SaveNameErrPr->text(), "app.binc");
  EXPECT_EQ(rig.lastLog(), "Effective data length: 3000");
  EXPECT_EQ(lastLineColor(page.REdit_ProUpgrade), kGreen);

  rig.load("app.binc");
  EXPECT_EQ(rig.dialogFilters.last(), "*.binc (*.binc)");
  EXPECT_EQ(rig.lastLog(), "Program data verification is correct!");
  EXPECT_EQ(page.Upgrade.UpgradeFileBuf.mid(12, 3000), image);
  EXPECT_EQ(page.Label_ProjNum->text(), "Project subdivision number: WXKR    ");
  EXPECT_EQ(page.Label_HwVer->text(), "Hardware version number: FFFF");
  EXPECT_EQ(page.Label_BootFileSize->text(), "File size: 3014 bytes");
  EXPECT_EQ(page.Label_TotalPkt->text(), "Total packet number: 24");
  EXPECT_EQ(page.Label_CurrentPkt->text(), "Current package number:0");

  // A file with a corrupt image: no file loaded, the labels keep their texts, the name shows.
  QByteArray bad = rig.env.readFile("app.binc");
  bad[100] = static_cast<char>(bad[100] ^ 1);
  rig.env.writeFile("bad.binc", bad);
  rig.load("bad.binc");
  EXPECT_EQ(rig.lastLog(), "Program data verification error!");
  EXPECT_EQ(page.Upgrade.plan.fileSizeBytes, 0u);
  EXPECT_EQ(page.Label_BootFileSize->text(), "File size: 3014 bytes");
  EXPECT_EQ(page.Edit_File->text(), rig.env.path("bad.binc"));

  rig.load("missing.binc");
  EXPECT_EQ(rig.lastLog(), "The upgrade file missing.binc cannot be opened!");

  // A gap in the HEX file is refused and nothing is written.
  rig.env.writeFile("gap.hex", ":0400000001020304F2\r\n:04000800090A0B0CCA\r\n:00000001FF\r\n");
  rig.dialogAnswer = rig.env.path("gap.hex");
  page.But_SaveFileErrPr->click();
  EXPECT_EQ(rig.lastLog(),
            "Data in line 1 does not follow the previous data (a gap or records out of order)!");
  EXPECT_FALSE(QFile::exists(rig.env.path("gap.binc")));
  // Data records without a byte make no file either.
  rig.env.writeFile("none.hex", ":0000000000\r\n:00000001FF\r\n");
  rig.dialogAnswer = rig.env.path("none.hex");
  page.But_SaveFileErrPr->click();
  EXPECT_EQ(rig.lastLog(),
            "The firmware in none.hex is shorter than 2 bytes: an upgrade file needs at least 16 "
            "bytes and is not made!");
  EXPECT_FALSE(QFile::exists(rig.env.path("none.binc")));
  rig.dialogAnswer.clear(); // a cancelled dialog does nothing
  const int lines = rig.log().size();
  page.But_SaveFileErrPr->click();
  page.But_FileLoad->click();
  EXPECT_EQ(rig.log().size(), lines);
}

TEST(UpgradeFilesPage, ElapsedTimeLabelAcrossTheTickWrap) {
  UpgradeRig rig(SimBoot::Settings(), false);
  uint32_t now = 0xFFFFFF00u;
  SetTickClock([&] { return now; });
  rig.page().Upgrade.UpgradeStartTick = now;
  rig.page().TimeConsumeDisp();
  EXPECT_EQ(rig.page().Label_TimeConsume->text(), "Time consuming: 0.000 s");
  now += 12345;
  rig.page().TimeConsumeDisp();
  EXPECT_EQ(rig.page().Label_TimeConsume->text(), "Time consuming: 12.345 s");
  SetTickClock({});
}

// Sources and targets a user can choose by mistake: a FIFO, a link to one, a file far larger than
// any image. Each is refused by name in the log, nothing blocks and nothing is written.
TEST(UpgradeFilesPage, HostileSourcesAndTargetsAreRefusedByName) {
  UpgradeRig rig(SimBoot::Settings(), false);
  UpgradePage &page = rig.page();
  const QString fifo = rig.env.path("pipe");
  ASSERT_TRUE(hostile::makeFifo(fifo));
  hostile::FifoWatchdog watchdog({fifo}, 10000);

  // The output links to a FIFO (as zero.binc linked to /dev/zero would): refused, link and FIFO kept.
  rig.env.writeFile("zero.bin", "ab");
  ASSERT_TRUE(hostile::makeLink(fifo, rig.env.path("zero.binc")));
  rig.dialogAnswer = rig.env.path("zero.bin");
  page.But_SaveFileErrPr->click();
  EXPECT_EQ(rig.lastLog(), rig.env.path("zero.binc") + " is not a regular file and is not written!");
  EXPECT_TRUE(hostile::isFifo(fifo));
  EXPECT_TRUE(QFileInfo(rig.env.path("zero.binc")).isSymLink());

  // A FIFO as the BIN source.
  ASSERT_TRUE(hostile::makeLink(fifo, rig.env.path("pipe.bin")));
  rig.dialogAnswer = rig.env.path("pipe.bin");
  page.But_SaveFileErrPr->click();
  EXPECT_EQ(rig.lastLog(), rig.env.path("pipe.bin") + " is not a regular file and is not read!");
  EXPECT_FALSE(QFileInfo::exists(rig.env.path("pipe.binc")));

  // 2 GiB of BIN: refused by its size; the ".binc" already there stays whole.
  ASSERT_TRUE(hostile::makeSparse(rig.env.path("huge.bin"), qint64(2) << 30));
  rig.env.writeFile("huge.binc", "keep");
  rig.dialogAnswer = rig.env.path("huge.bin");
  page.But_SaveFileErrPr->click();
  EXPECT_EQ(rig.lastLog(), "The firmware is larger than 8388466 bytes: an upgrade file holds at most 65535 "
                           "packets and is not made!");
  EXPECT_EQ(rig.env.readFile("huge.binc"), QByteArray("keep"));

  // Loading: a FIFO, and a file of more than 65535 packets.
  ASSERT_TRUE(hostile::makeLink(fifo, rig.env.path("pipe.binc")));
  rig.load("pipe.binc");
  EXPECT_EQ(rig.lastLog(), rig.env.path("pipe.binc") + " is not a regular file and is not read!");
  ASSERT_TRUE(hostile::makeSparse(rig.env.path("big.binc"), qint64(1200) << 20));
  rig.load("big.binc");
  EXPECT_EQ(rig.lastLog(), "The upgrade file big.binc needs more than 65535 packets and cannot be sent!");
  EXPECT_EQ(page.Upgrade.plan.fileSizeBytes, 0u);

  // HEX sources: a FIFO and 1.2 GB without a line end.
  page.CBox_Type->click();
  ASSERT_TRUE(hostile::makeLink(fifo, rig.env.path("pipe.hex")));
  rig.dialogAnswer = rig.env.path("pipe.hex");
  page.But_SaveFileErrPr->click();
  EXPECT_EQ(rig.lastLog(), rig.env.path("pipe.hex") + " is not a regular file and is not read!");
  ASSERT_TRUE(hostile::makeSparse(rig.env.path("long.hex"), qint64(1200) << 20, ":"));
  page.Edit_File->setText(rig.env.path("previous.binc"));
  rig.dialogAnswer = rig.env.path("long.hex");
  page.But_SaveFileErrPr->click();
  EXPECT_EQ(rig.lastLog(),
            "The file " + rig.env.path("long.hex") + " is larger than 67108864 bytes and is not read!");
  EXPECT_TRUE(page.Edit_File->text().isEmpty());
  EXPECT_FALSE(QFileInfo::exists(rig.env.path("long.binc")));
  EXPECT_FALSE(watchdog.fired()) << "a reader blocked on the FIFO";
}

// A source that cannot be opened (mode 000, or absent) ends in a message box that names it, for a
// BIN file as for a HEX file, in either language; nothing is logged or made.
TEST(UpgradeFilesPage, ASourceThatCannotBeOpenedIsNamedInAMessageBoxForBinAsForHex) {
  UpgradeRig rig(SimBoot::Settings(), false);
  UpgradePage &page = rig.page();
  ASSERT_TRUE(hostile::makeUnreadable(rig.env.path("locked.bin"), "firmware"));
  ASSERT_TRUE(hostile::makeUnreadable(rig.env.path("locked.hex"), ":0400000001020304F2\r\n:00000001FF\r\n"));
  hostile::PermissionBitsHold bits; // mode 000 keeps root out too
  ASSERT_FALSE(hostile::canOpen(rig.env.path("locked.bin")));
  const struct {
    const char *file;
    bool hex, chinese;
    const char *text; // %1: the path
  } cases[] = {
      {"locked.bin", false, false, "The file %1 cannot be opened!"},
      {"missing.bin", false, false, "The file %1 does not exist!"},
      {"locked.hex", true, false, "The file %1 cannot be opened!"},
      {"locked.bin", false, true, "文件 %1 无法打开!"},
      {"locked.hex", true, true, "文件 %1 无法打开!"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.file) + (c.chinese ? " zh" : " en"));
    if (c.chinese && !rig.w->Context->LanguageFlg)
      chooseChinese(*rig.w);
    if (page.CBox_Type->isChecked() != c.hex)
      page.CBox_Type->click();
    const QString path = rig.env.path(c.file);
    rig.env.questions.clear();
    rig.dialogAnswer = path;
    page.But_SaveFileErrPr->click();
    EXPECT_EQ(rig.env.questions, QStringList{"ZV-Orvane|" + QString::fromUtf8(c.text).arg(path)});
    EXPECT_TRUE(page.REdit_ProUpgrade->toPlainText().isEmpty());
  }
  EXPECT_FALSE(QFileInfo::exists(rig.env.path("locked.binc")));
  EXPECT_FALSE(QFileInfo::exists(rig.env.path("missing.binc")));
}

// 32-byte records (srec_cat's and many compilers' default) are refused with the line and the
// reason, in both languages, and the file box no longer names an earlier file.
TEST(UpgradeFilesPage, HexWithLongerRecordsIsRefusedSayingWhyAndWhere) {
  UpgradeRig rig(SimBoot::Settings(), false);
  TForm_Main &w = *rig.w;
  UpgradePage &page = rig.page();
  rig.env.writeFile("src.bin", QByteArray(100, '\x42'));
  QProcess srec;
  srec.start("srec_cat", {rig.env.path("src.bin"), "-binary", "-o", rig.env.path("app32.hex"), "-intel"});
  ASSERT_TRUE(srec.waitForFinished(30000));
  ASSERT_EQ(srec.exitCode(), 0);
  page.CBox_Type->click();
  page.Edit_File->setText(rig.env.path("earlier.binc"));
  rig.dialogAnswer = rig.env.path("app32.hex");
  page.But_SaveFileErrPr->click();
  EXPECT_EQ(rig.lastLog(),
            "File format error! Line 1: a record holds 32 data bytes; at most 19 are supported!");
  EXPECT_EQ(lastLineColor(page.REdit_ProUpgrade), kRed);
  EXPECT_TRUE(page.Edit_File->text().isEmpty());
  EXPECT_FALSE(QFileInfo::exists(rig.env.path("app32.binc")));
  w.Page_Config->CBox_Language->setCurrentIndex(1);
  w.Page_Config->CBox_LanguageChange();
  page.But_SaveFileErrPr->click();
  EXPECT_EQ(rig.lastLog(), QString::fromUtf8("文件格式错误! 第[1]行: 记录含 32 个数据字节, 最多支持 19 个!"));
}

// The largest image makes a file of exactly 65535 packets of 128 bytes, which loads; one byte
// more is refused before anything is written.
TEST(UpgradeFilesPage, TheLargestImageMakesAFileThatStillLoads) {
  UpgradeRig rig(SimBoot::Settings(), false);
  UpgradePage &page = rig.page();
  ASSERT_TRUE(hostile::makeSparse(rig.env.path("max.bin"), kUpgradeMaxBinSourceSize, "fw"));
  rig.dialogAnswer = rig.env.path("max.bin");
  page.But_SaveFileErrPr->click();
  EXPECT_EQ(QFileInfo(rig.env.path("max.binc")).size(), 65535 * 128);
  rig.load("max.binc");
  EXPECT_EQ(rig.lastLog(), "Program data verification is correct!");
  EXPECT_EQ(page.Label_TotalPkt->text(), "Total packet number: 65535");

  ASSERT_TRUE(hostile::makeSparse(rig.env.path("over.bin"), kUpgradeMaxBinSourceSize + 1, "fw"));
  rig.dialogAnswer = rig.env.path("over.bin");
  page.But_SaveFileErrPr->click();
  EXPECT_EQ(rig.lastLog(), "The firmware is larger than 8388466 bytes: an upgrade file holds at most 65535 "
                           "packets and is not made!");
  EXPECT_FALSE(QFileInfo::exists(rig.env.path("over.binc")));
}
