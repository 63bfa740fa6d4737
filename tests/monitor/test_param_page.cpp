// The parameter page on its own: a bare parent, a fake page host and the page's hook, with no
// main window. Its working values exist before its controls; files, messages and the factory
// reset go through the host and the hooks alone.
#include "AnsiCodec.h"
#include "ParamPage.h"
#include "ScriptedComm.h"
#include "fake_page_host.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <gtest/gtest.h>

namespace {
struct LonePage {
  QTemporaryDir dir;
  ScriptedComm comm;
  FakePageHost host{&comm};
  AnsiCodec codec{true};
  bool &englishOs = host.englishOs;
  QString dialogAnswer;
  int refreshes = 0;
  QStringList &warnings = host.boxTexts;
  QWidget parent;
  ParamPage *page = nullptr;

  LonePage() {
    host.folder = dir.path() + QLatin1Char('/');
    host.codec = &codec;
    host.fileDialog = [this](FileDialogKind, const QString &, const QString &, const QString &) {
      return dialogAnswer;
    };
    ParamPageHooks hooks;
    hooks.languageRefresh = [this] { ++refreshes; };
    page = new ParamPage(host, hooks, &parent);
    page->setGeometry(0, 0, 1100, 640);
  }
  void writeFile(const QString &name, const QByteArray &bytes) {
    QFile f(dir.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  QString cell(QTableWidget *grid, int row, int column) const { return grid->item(row, column)->text(); }
};
} // namespace

TEST(ParamPage, ValuesComeBeforeTheControlsWhichBuildLockedInTheHostsLanguage) {
  LonePage lone;
  lone.host.chinese = true;
  lone.page->ParaValuesDefault();
  lone.writeFile("ProtectAndAlarmPar.ini", "[ProtectParCfg]\r\nCELL_OV_Start=4.100\r\n");
  EXPECT_TRUE(lone.page->ParCfgFileLoad()); // from the host's folder
  EXPECT_EQ(lone.page->ProParaValue.value(1), "4.100");
  lone.page->LanguageChange(); // nothing to do before the build
  EXPECT_EQ(lone.page->findChild<QWidget *>(), nullptr);

  lone.page->Build();
  ParamPage &p = *lone.page;
  EXPECT_EQ(p.findChild<QPushButton *>("But_ResFacSet"), p.But_ResFacSet);
  EXPECT_EQ(p.GBox_ProPara->title(), QString::fromUtf8("保护参数"));
  EXPECT_EQ(lone.cell(p.SGrid_ProPara, 0, 1), QString::fromUtf8("参数"));
  EXPECT_EQ(lone.cell(p.SGrid_ProPara, 2, 2), "4.100");
  EXPECT_EQ(lone.cell(p.SGrid_ProPara, 27, 3), QString::fromUtf8("℃"));
  EXPECT_EQ(p.CBox_TgtAdrPar->currentText(), "1");
  for (QWidget *locked :
       std::initializer_list<QWidget *>{p.GBox_ParImpExp, p.GBox_ParOprSingle, p.But_ProtectParWholeWrite,
                                        p.But_AlarmParWholeWrite, p.But_ResFacSet, p.Edit_SetValue})
    EXPECT_TRUE(locked->isHidden()) << locked->objectName().toStdString();

  // English on an English system: the unit the Western code page can show.
  lone.englishOs = true;
  lone.host.chinese = false;
  p.LanguageChange();
  EXPECT_EQ(p.But_ResFacSet->text(), "Restore factory settings");
  EXPECT_EQ(lone.cell(p.SGrid_ProPara, 2, 1), "CELL_OV_Start");
  EXPECT_EQ(lone.cell(p.SGrid_ProPara, 27, 3), QString::fromUtf8("°C"));

  // The log follows the operation column, without a window to tell it.
  lone.parent.show();
  p.resize(1000, 700);
  QCoreApplication::processEvents();
  EXPECT_EQ(p.REdit_ParaOprInfo->y(), 430);
  EXPECT_EQ(p.REdit_ParaOprInfo->height(), p.SBox_ParaConfig->height() - 430);
}

TEST(ParamPage, ImportRefusalsGoToTheStatusLineAndAcceptedValuesAskForARefill) {
  LonePage lone;
  lone.page->ParaValuesDefault();
  lone.page->Build();
  const QStringList before = lone.page->ProParaValue;

  lone.dialogAnswer = lone.dir.filePath("missing.ini");
  lone.page->But_ParImportClick();
  ASSERT_EQ(lone.host.messages.size(), 1u);
  EXPECT_EQ(lone.host.messages[0].pane, MsgPane::Status);
  EXPECT_EQ(lone.host.messages[0].kind, MsgKind::Red);
  EXPECT_EQ(lone.host.messages[0].text, "The configuration parameter file does not exist!");
  EXPECT_EQ(lone.refreshes, 0);
  EXPECT_EQ(lone.page->ProParaValue, before);

  lone.writeFile("in.ini", "[AlarmParCfg]\r\nCELL_OV_Start=3.650\r\n");
  lone.dialogAnswer = lone.dir.filePath("in.ini");
  lone.page->But_ParImportClick();
  EXPECT_EQ(lone.host.messages.size(), 1u);
  EXPECT_EQ(lone.refreshes, 1) << "the window refills every page's texts, the grids among them";
  EXPECT_EQ(lone.page->ProParaValue, before);
  EXPECT_EQ(lone.page->AlarmParaValue.value(1), "3.650");
}

// The factory reset is a device command run through the host: its gate, its link, its status
// line, with the page's own target list as the address and the page's wait cap.
TEST(ParamPage, FactoryResetGoesThroughTheHostToThePagesTarget) {
  LonePage lone;
  lone.page->ParaValuesDefault();
  lone.page->Build();
  lone.page->SetPar.devCmdWaitCapMs = 40;
  lone.page->CBox_TgtAdrPar->setCurrentIndex(2);
  lone.page->But_ResFacSet->click(); // the pack is silent
  EXPECT_EQ(lone.host.gates, 1);
  ASSERT_EQ(lone.comm.writes.size(), 1u);
  const QByteArray frame(reinterpret_cast<const char *>(lone.comm.writes[0].data()),
                         static_cast<int>(lone.comm.writes[0].size()));
  EXPECT_EQ(frame.left(1), "~");
  EXPECT_EQ(frame.mid(3, 2), "02") << frame.toStdString();
  EXPECT_EQ(frame.mid(7, 2), "45") << frame.toStdString();
  ASSERT_FALSE(lone.comm.waits.empty());
  EXPECT_EQ(lone.comm.waits[0], 40);
  ASSERT_FALSE(lone.host.messages.empty());
  EXPECT_EQ(lone.host.messages.back().pane, MsgPane::Status);
  EXPECT_EQ(lone.host.messages.back().kind, MsgKind::Red);
  EXPECT_TRUE(lone.warnings.isEmpty());
}
