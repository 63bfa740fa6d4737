// The upgrade page on its own: a bare parent, a fake page host and the page's hook, with no
// main window. What the page needs of the program is the host and the hook, nothing more.
#include "AnsiCodec.h"
#include "ScriptedComm.h"
#include "UpgradePage.h"
#include "fake_page_host.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <gtest/gtest.h>

namespace {
// Holds a page built from its own parts: a scripted link, a fake host that counts gates, messages
// and port changes, and a plain parent widget. Members are set up in declaration order, so comm
// must come before the host that takes its address, and connectionChanges must come after the host
// it refers to.
struct LonePage {
  QTemporaryDir dir;
  ScriptedComm comm;
  FakePageHost host{&comm};
  AnsiCodec codec{true};
  QStringList dialogs; // filters of the file dialogs asked
  QString dialogAnswer;
  int &connectionChanges = host.connectionChanges;
  QWidget parent;
  UpgradePage *page = nullptr;

  LonePage() {
    // The host folder ends in a slash.
    host.folder = dir.path() + QLatin1Char('/');
    host.codec = &codec;
    // Each file dialog records its filter and returns whatever dialogAnswer holds at that moment.
    host.fileDialog = [this](FileDialogKind, const QString &, const QString &, const QString &filter) {
      dialogs << filter;
      return dialogAnswer;
    };
    UpgradePageHooks hooks;
    hooks.frameLog = [](const QString &, MsgKind) {};
    // The page is a child of parent, so it is deleted with it.
    page = new UpgradePage(host, hooks, &parent);
    parent.resize(1100, 600);
    page->setGeometry(0, 0, 1100, 600);
  }
};
} // namespace

TEST(UpgradePage, BuildsLockedInTheHostsLanguageAndFollowsItsSwitch) {
  LonePage lone;
  lone.host.chinese = true;
  // Before Build the page has no child widgets, so the switch has nothing to update.
  lone.page->LanguageChange(); // nothing to do before the build
  EXPECT_EQ(lone.page->findChild<QWidget *>(), nullptr);
  lone.page->Build();
  UpgradePage &p = *lone.page;
  EXPECT_EQ(p.findChild<QPushButton *>("But_Update"), p.But_Update);
  EXPECT_EQ(p.But_Update->text(), QString::fromUtf8("开始升级"));
  EXPECT_EQ(p.CBox_Type->text(), QString::fromUtf8("Bin 文件"));
  EXPECT_EQ(p.CBox_DevType->currentText(), "10");
  EXPECT_EQ(p.CBox_DevAdr->currentText(), "1");
  EXPECT_TRUE(p.GBox_FileCreate->isHidden());
  // The log fills the page down to a 4-pixel margin at the bottom.
  EXPECT_EQ(p.REdit_ProUpgrade->y() + p.REdit_ProUpgrade->height() + 4, p.height());

  lone.host.chinese = false;
  p.LanguageChange();
  EXPECT_EQ(p.But_Update->text(), "Upgrade start");
  EXPECT_EQ(p.GBox_FileCreate->title(), "Encryption of upgraded original file");
  EXPECT_EQ(p.CBox_Type->text(), "Bin file");
  // Each input starts after its label's text, and the address list after its check box.
  for (const auto &[label, input] :
       std::initializer_list<std::pair<QLabel *, QWidget *>>{{p.Label_PrUpPwd, p.Edit_PrUpPwd},
                                                             {p.Label_UpProgress, p.PrcBar_Update},
                                                             {p.Label_DevType, p.CBox_DevType},
                                                             {p.LabelSaveNameErrPr, p.Edit_SaveNameErrPr}})
    EXPECT_GE(input->x(), label->x() + label->sizeHint().width()) << label->objectName().toStdString();
  EXPECT_GE(p.CBox_DevAdr->x(), p.ChBox_DevAdr->x() + p.ChBox_DevAdr->sizeHint().width());
}

TEST(UpgradePage, MessagesGoToTheHostsUpgradeLogAfterTheGate) {
  LonePage lone;
  lone.page->Build();
  lone.dialogAnswer = lone.dir.filePath("missing.binc");
  // One click passes the host's gate once, asks for a .binc file, and sends one red message to the
  // upgrade pane because the file does not exist.
  lone.page->But_FileLoadClick();
  EXPECT_EQ(lone.dialogs, QStringList{"*.binc (*.binc)"});
  EXPECT_EQ(lone.host.gates, 1);
  ASSERT_EQ(lone.host.messages.size(), 1u);
  EXPECT_EQ(lone.host.messages[0].pane, MsgPane::ProUpgrade);
  EXPECT_EQ(lone.host.messages[0].kind, MsgKind::Red);
  EXPECT_EQ(lone.page->Edit_File->text(), lone.dialogAnswer);
}

TEST(UpgradePage, StopClosesAnOpenPortThroughTheHostAndSaysSo) {
  LonePage lone;
  lone.page->Build();
  lone.page->But_StopUpdateClick();
  EXPECT_EQ(lone.host.gates, 1);
  EXPECT_EQ(lone.comm.closes, 1);
  EXPECT_FALSE(lone.host.link.portConnected);
  EXPECT_EQ(lone.connectionChanges, 1);
  // The second stop still passes the gate but closes nothing, because the port is already closed.
  lone.page->But_StopUpdateClick(); // already closed: only the gate
  EXPECT_EQ(lone.host.gates, 2);
  EXPECT_EQ(lone.comm.closes, 1);
  EXPECT_EQ(lone.connectionChanges, 1);
}
