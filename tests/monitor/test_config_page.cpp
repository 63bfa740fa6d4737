// The configuration page on its own: the program's context and the page, with no main window. The
// page connects and disconnects through the context, its Connect button follows every open and
// close the context reports, and the command gate stops the poll through the context's hook.
#include "window_fixture.h" // FakeComm and the port map's test settings

#include "ConfigPage.h"

#include <QComboBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {
struct LoneConfigPage {
  QTemporaryDir dir;
  FakeComm comm;
  std::unique_ptr<AppContext> context;
  std::vector<std::pair<MsgPane, QString>> reports;
  QWidget parent;
  ConfigPage *page = nullptr;

  LoneConfigPage() {
    PortMap::reset();
    PortMap::setDiscoveryEnabled(false);
    TFormMainEnv env;
    env.programDir = dir.path();
    env.englishOs = 0;
    context = std::make_unique<AppContext>(env);
    context->Link.commApi = &comm;
    context->Link.commApiOk = true;
    context->Hooks.status = [this](const QString &text, MsgKind) {
      reports.emplace_back(MsgPane::Status, text);
    };
    context->Monitor->stop(); // no poll runs
    page = new ConfigPage(*context, &parent);
    QObject::connect(context.get(), &AppContext::languageChanged, page, [this] { page->LanguageChange(); });
  }
  ~LoneConfigPage() { PortMap::reset(); }
};
} // namespace

TEST(ConfigPage, ConnectsThroughTheContextAndFollowsEveryOpenAndClose) {
  LoneConfigPage lone;
  PortMap::setPort(3, "/dev/null-not-opened");
  PortMap::setPort(7, "/dev/null-not-opened");
  lone.page->SettingsApply();
  EXPECT_FALSE(lone.page->Timer_Start->isActive()) << "no saved port, no automatic connect";
  ASSERT_EQ(lone.page->CBox_Port->currentText(), "COM7") << "the last port is chosen";
  lone.page->LanguageChange();
  EXPECT_EQ(lone.page->But_Connect->text(), "Connect");

  // Connect: the lists' settings go to the line, the status line says so, the button follows.
  lone.page->CBox_Port->setCurrentIndex(0);
  lone.page->CBox_Baud->setCurrentIndex(4);
  lone.page->CBox_Verify->setCurrentIndex(2);
  lone.page->CBox_ByteInt->setCurrentIndex(3);
  lone.page->But_ConnectClick();
  ASSERT_EQ(lone.comm.opens.size(), 1u);
  EXPECT_EQ(lone.comm.opens[0].portIdx, 2);
  EXPECT_EQ(lone.comm.opens[0].baud, 19200u);
  EXPECT_EQ(lone.comm.opens[0].parity, 2);
  EXPECT_EQ(lone.comm.opens[0].byteInterval, 5);
  EXPECT_TRUE(lone.context->Link.portConnected);
  EXPECT_EQ(lone.context->PortNum, "COM3");
  ASSERT_FALSE(lone.reports.empty());
  EXPECT_EQ(lone.reports.back().first, MsgPane::Status);
  EXPECT_EQ(lone.reports.back().second, "Port opened successfully!");
  EXPECT_EQ(lone.page->But_Connect->text(), "Disconnect");
  EXPECT_EQ(lone.comm.forceExits, 0) << "no poll was running: no receive to end";

  // The gate with the poll running stops it, ends its receive and reopens the port.
  lone.context->Monitor->start();
  lone.context->Monitor->hold();
  lone.context->serviceGate();
  EXPECT_TRUE(lone.context->Monitor->stopped());
  EXPECT_FALSE(lone.context->Monitor->active());
  EXPECT_EQ(lone.comm.forceExits, 1);
  EXPECT_EQ(lone.comm.opens.size(), 2u);
  lone.context->serviceGate();
  EXPECT_EQ(lone.comm.forceExits, 1) << "a stopped poll has no receive to end";

  // A reopen that fails elsewhere (a service run) leaves the port closed: the button shows it
  // without the page being asked.
  lone.comm.openResults.assign(lone.comm.opens.size() + 1, true);
  lone.comm.openResults.back() = false;
  EXPECT_FALSE(lone.context->serviceReopen(115200));
  EXPECT_FALSE(lone.context->Link.portConnected);
  EXPECT_EQ(lone.page->But_Connect->text(), "Connect");

  // The language switch asked for by the page reaches the page through the context.
  lone.page->CBox_Language->setCurrentIndex(1);
  lone.page->CBox_LanguageChange();
  EXPECT_TRUE(lone.context->LanguageFlg);
  EXPECT_EQ(lone.page->But_Connect->text(), QString::fromUtf8("连接"));
  EXPECT_EQ(lone.page->But_Refresh->text(), QString::fromUtf8("端口刷新"));
}

TEST(ConfigPage, WithoutTheLibraryNothingOpensAndTheButtonStays) {
  LoneConfigPage lone;
  lone.context->Link.commApiOk = false;
  PortMap::setPort(3, "/dev/null-not-opened");
  lone.page->SettingsApply();
  lone.page->LanguageChange();
  lone.page->But_ConnectClick();
  EXPECT_TRUE(lone.comm.calls.isEmpty()) << "nothing may reach a library that did not load";
  EXPECT_EQ(lone.comm.forceExits, 0);
  EXPECT_FALSE(lone.context->Link.portChosen);
  ASSERT_EQ(lone.reports.size(), 1u);
  EXPECT_EQ(lone.reports[0].second, "\"Comm.dll\" doesn't exist or has problems!");
  EXPECT_FALSE(lone.context->serviceReopen(9600));
  EXPECT_EQ(lone.page->But_Connect->text(), "Connect");
}
