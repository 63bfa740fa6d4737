// The history page on its own: a bare parent, a fake page host and the page's hooks, with no
// main window. The address option is the host's setting, read through a hook whenever the page
// talks; messages go to the host's history log; the page lays its two views out in its own size.
#include "AnsiCodec.h"
#include "HistoryPage.h"
#include "ScriptedComm.h"
#include "fake_page_host.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <gtest/gtest.h>

namespace {
struct LonePage {
  QTemporaryDir dir;
  ScriptedComm comm;
  FakePageHost host{&comm};
  AnsiCodec codec{true};
  bool addressOption = false; // the host's saved setting
  int addressReports = 0;
  QStringList dialogs; // folder and filter of each file dialog asked
  QString dialogAnswer;
  QWidget parent;
  HistoryPage *page = nullptr;

  LonePage() {
    host.folder = dir.path() + QLatin1Char('/');
    host.codec = &codec;
    host.fileDialog = [this](FileDialogKind, const QString &, const QString &folder, const QString &filter) {
      dialogs << folder + QLatin1Char('|') + filter;
      return dialogAnswer;
    };
    HistoryPageHooks hooks;
    hooks.addressOption = [this] { return addressOption; };
    hooks.addressOptionChanged = [this](bool on) {
      addressOption = on;
      ++addressReports;
    };
    page = new HistoryPage(host, hooks, &parent);
    parent.resize(1100, 600);
    page->setGeometry(0, 0, 1100, 600);
  }
};
} // namespace

TEST(HistoryPage, BuildsWithTheSavedOptionInTheHostsLanguageAndPlacesEveryInputAfterItsLabel) {
  LonePage lone;
  lone.host.chinese = true;
  lone.addressOption = true;
  // Before the build a language switch and a destroy have nothing to do.
  lone.page->LanguageChange();
  lone.page->HistoryStateFree();
  EXPECT_EQ(lone.page->findChild<QWidget *>(), nullptr);
  lone.page->Build();
  HistoryPage &p = *lone.page;
  EXPECT_EQ(p.findChild<QPushButton *>("But_HD_RBEStart"), p.But_HD_RBEStart);
  EXPECT_EQ(p.But_HD_RBEStart->text(), QString::fromUtf8("开始"));
  EXPECT_EQ(p.CBox_HD_MOOC->itemText(0), QString::fromUtf8("芯片数据擦除(App)"));
  EXPECT_TRUE(p.ChBox_RtdsWithAdr->isChecked());
  EXPECT_FALSE(p.CBox_TargetAdrH->isHidden());
  EXPECT_EQ(p.CBox_TargetAdrH->currentText(), "1");
  for (QWidget *hidden :
       {static_cast<QWidget *>(p.But_HD_OpenHDFile), static_cast<QWidget *>(p.CBox_DispSeciton),
        static_cast<QWidget *>(p.Edit_HD_MO_StartEntry), static_cast<QWidget *>(p.HDCsvMemo)})
    EXPECT_TRUE(hidden->isHidden()) << hidden->objectName().toStdString();
  EXPECT_EQ(lone.addressReports, 0) << "the saved option is shown, not reported back";

  lone.host.chinese = false;
  p.LanguageChange();
  EXPECT_EQ(p.But_HD_RBEStart->text(), "Start");
  EXPECT_EQ(p.GBox_HD_MOODT->title(), "Manual operation of data transmission");
  ASSERT_EQ(p.CBox_HD_MOOC->count(), 3);
  EXPECT_EQ(p.CBox_HD_MOOC->itemText(2), "Selected App");
  EXPECT_TRUE(p.Edit_HD_MO_StartEntry->isHidden());
  const std::pair<QLabel *, QWidget *> pairs[] = {
      {p.Label_HisDataPwd, p.Edit_HisDataPwd}, {p.Label_TargetAdrH, p.CBox_TargetAdrH},
      {p.Label_HD_CfgFile, p.Edit_HD_CfgFile}, {p.Label_HD_AppID, p.CBox_HD_AppID},
      {p.Label_AppTQ, p.Edit_HD_AppTQ},        {p.Label_HD_CSApp, p.Edit_HD_CSApp},
      {p.Label_HD_SLS, p.Edit_HD_SLS},         {p.Label_HD_DTS, p.Edit_HD_DTS},
      {p.Label_HD_CES, p.Edit_HD_CES},         {p.Label_HD_NOVE, p.Edit_HD_NOVE},
      {p.Label_HD_ADL, p.Edit_HD_ADL},         {p.Label_HD_MNOE, p.Edit_HD_MNOE},
      {p.Label_HD_EF, p.Edit_HD_EF},           {p.Label_HD_TO, p.Edit_HD_TO},
      {p.Label_HD_NOECR, p.Edit_HD_NOECR},     {p.Label_HD_ERP, p.PBar_HD_ERP},
      {p.Label_HD_MOOC, p.CBox_HD_MOOC},
  };
  for (const auto &[label, input] : pairs) {
    EXPECT_EQ(label->buddy(), input) << label->objectName().toStdString();
    EXPECT_GE(input->x(), label->x() + label->sizeHint().width()) << label->objectName().toStdString();
  }
  // The store-information boxes reach their group's edge, so whole values show.
  EXPECT_EQ(p.Edit_HD_SLS->x() + p.Edit_HD_SLS->width(), p.GBox_HDSaveInfo->width() - 8);
}

TEST(HistoryPage, TheAddressOptionIsTheHostsSettingAndTheLineCarriesIt) {
  LonePage lone;
  lone.page->Build();
  HistoryPage &p = *lone.page;
  EXPECT_TRUE(p.CBox_TargetAdrH->isHidden());

  p.ChBox_RtdsWithAdr->click();
  EXPECT_TRUE(lone.addressOption);
  EXPECT_EQ(lone.addressReports, 1);
  EXPECT_FALSE(p.CBox_TargetAdrH->isHidden());
  EXPECT_FALSE(p.Label_TargetAdrH->isHidden());

  // A new target address closes what runs on the line first.
  p.CBox_TargetAdrH->setCurrentIndex(7);
  p.CBox_TargetAdrHChange();
  EXPECT_EQ(lone.host.gates, 1);
  HDLine line = p.HistoryLine();
  EXPECT_EQ(&line.link, &lone.host.link);
  EXPECT_TRUE(line.adr.withAddress);
  EXPECT_EQ(line.adr.address, 7);
  EXPECT_EQ(line.waitMs, p.History.waitMs);

  // The setting is read when the page talks, not kept aside at the click.
  lone.addressOption = false;
  EXPECT_FALSE(p.HistoryLine().adr.withAddress);

  // Frames are dumped only with the frame log on and the unlock password typed.
  lone.host.link.frameLogOn = true;
  EXPECT_FALSE(p.HistoryLine().dump);
  p.ChBox_RtdsWithAdr->click();
  EXPECT_FALSE(lone.addressOption);
  EXPECT_FALSE(p.CBox_TargetAdrH->isVisibleTo(&p));
}

TEST(HistoryPage, RefusalsGoToTheHostsHistoryLogAndLeaveThePageIdle) {
  LonePage lone;
  lone.page->Build();
  HistoryPage &p = *lone.page;
  // A cancelled configuration dialog: asked in the program's folder after the gate, nothing loaded.
  p.But_HD_OpenCfgFileClick();
  EXPECT_EQ(lone.dialogs, QStringList{lone.host.folder + "|*.txt (*.txt)"});
  EXPECT_EQ(lone.host.gates, 1);
  EXPECT_FALSE(p.HDCfgLoadFlg);
  EXPECT_TRUE(lone.host.messages.empty());

  // Reading and the manual commands without a configuration.
  p.But_HD_RBEStartClick();
  p.But_HD_OCExecuteClick();
  ASSERT_EQ(lone.host.messages.size(), 2u);
  for (const ServiceMessage &m : lone.host.messages) {
    EXPECT_EQ(m.pane, MsgPane::HDInfo);
    EXPECT_EQ(m.text, "The configuration file is not open!");
    EXPECT_EQ(m.kind, MsgKind::Red);
  }
  EXPECT_FALSE(p.History.reader.running());
  EXPECT_FALSE(p.History.Timer_HD_Coll->isActive());
  EXPECT_EQ(p.But_HD_RBEStart->text(), "Start");
  EXPECT_TRUE(p.CBox_HD_AppID->isEnabled());
  EXPECT_TRUE(p.CBox_TargetAdrH->isEnabled());
  EXPECT_EQ(lone.comm.writes.size(), 0u) << "nothing is sent";
}

// A block carries at most 248 item bytes: an app whose entries hold more is refused at Start,
// by name, size and limit, with nothing sent; one of 248 bytes is read.
TEST(HistoryPage, AnAppWhoseEntriesNoBlockCanCarryIsRefusedAtStart) {
  LonePage lone;
  lone.page->Build();
  HistoryPage &p = *lone.page;
  QFile cfg(lone.dir.filePath("Wide.txt"));
  ASSERT_TRUE(cfg.open(QIODevice::WriteOnly));
  cfg.write(";RTDS_APP_Fits,0,0,\n@A,TYPE_CHAR,200,1,0,0,\n@B,TYPE_CHAR,48,1,0,0,\n@end\n"
            ";RTDS_APP_Wide,0,0,\n@C,TYPE_CHAR,250,1,0,0,\n@end\n");
  cfg.close();
  lone.dialogAnswer = cfg.fileName();
  p.But_HD_OpenCfgFileClick();
  ASSERT_TRUE(p.HDCfgLoadFlg);
  p.History.Timer_StoreInfo->stop();
  p.CBox_HD_AppID->setCurrentIndex(1);
  const size_t writes = lone.comm.writes.size();
  for (const bool chinese : {false, true}) {
    lone.host.chinese = chinese;
    lone.host.messages.clear();
    p.But_HD_RBEStartClick();
    ASSERT_EQ(lone.host.messages.size(), 1u);
    EXPECT_EQ(lone.host.messages[0].pane, MsgPane::HDInfo);
    EXPECT_EQ(lone.host.messages[0].kind, MsgKind::Red);
    EXPECT_EQ(
        lone.host.messages[0].text,
        chinese ? QString::fromUtf8("拒绝读取历史数据: [1-Wide] 的条目有 250 个字节, 数据块最多容纳 248 个!")
                : QString("Read historical data refused: an entry of [1-Wide] holds 250 bytes, a data "
                          "block carries at most 248!"));
    EXPECT_FALSE(p.History.reader.running());
    EXPECT_FALSE(p.History.Timer_HD_Coll->isActive());
    EXPECT_TRUE(p.CBox_HD_AppID->isEnabled());
    EXPECT_EQ(p.But_HD_RBEStart->text(), "Start"); // built in English
  }
  EXPECT_EQ(lone.comm.writes.size(), writes) << "nothing is sent";

  lone.host.chinese = false;
  p.CBox_HD_AppID->setCurrentIndex(0);
  p.But_HD_RBEStartClick();
  EXPECT_TRUE(p.History.reader.running());
  p.But_HD_RBEStartClick(); // stop
}

TEST(HistoryPage, TheViewsFollowTheSourceAndThePagesSize) {
  LonePage lone;
  lone.page->Build();
  lone.parent.show();
  HistoryPage &p = *lone.page;
  // "From device": the groups above, the log right of 757 px below the 316 px strip.
  EXPECT_EQ(p.REdit_HD_Info->geometry(), QRect(757, 316, 1100 - 757, 600 - 316));
  EXPECT_TRUE(p.SGrid_HistoricalData->isHidden());

  p.RBut_FromFile->click();
  EXPECT_FALSE(p.SGrid_HistoricalData->isHidden());
  EXPECT_TRUE(p.GBox_HD_EntryRead->isHidden());
  EXPECT_TRUE(p.REdit_HD_Info->isHidden());
  EXPECT_EQ(p.SGrid_HistoricalData->geometry(), QRect(260, 0, 1100 - 260, 600));

  // The page lays itself out again when it is resized.
  p.resize(900, 500);
  EXPECT_EQ(p.SGrid_HistoricalData->geometry(), QRect(260, 0, 900 - 260, 500));
  p.RBut_FromDev->click();
  EXPECT_EQ(p.REdit_HD_Info->geometry(), QRect(757, 316, 900 - 757, 500 - 316));
  EXPECT_FALSE(p.GBox_HD_EntryRead->isHidden());
}
