// The configuration page on its own, with no main window: with the program's context as its host,
// the page connects and disconnects through the context, its Connect button follows every open
// and close the context reports, and the command gate stops the poll through the context's hook;
// with the fake page host, what the page hands its host.
#include "window_fixture.h" // FakeComm and the port map's test settings

#include "ConfigPage.h"
#include "fake_page_host.h"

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

// What the window tests see only as far as the line's open: every chosen setting (the boot rate
// and the stop bits too) and the port's name go to the host, and only the automatic connect asks
// for the start-up notice. The fake's line has no library: the page never calls one itself.
TEST(ConfigPage, HandsTheHostTheChosenSettingsAndAsksForTheNoticeOnlyOnTheAutomaticConnect) {
  FakePageHost host;
  host.link.commApiOk = true;
  host.portNames = QStringList{"COM2", "COM5", "COM9"};
  SavedConfig &saved = host.saved;
  saved.PortNum = "COM5";
  saved.AppBaudrate = 6;
  saved.BootBaudrate = 3;
  saved.DataBits = 2;
  saved.Parity = 1;
  saved.StopBits = 2;
  saved.ByteInterval = 998;
  QWidget parent;
  auto *page = new ConfigPage(host, &parent);
  page->SettingsApply();
  ASSERT_EQ(page->CBox_Port->count(), 3);
  EXPECT_EQ(page->CBox_Port->itemText(0), "COM2");
  EXPECT_EQ(page->CBox_Port->currentText(), "COM5");
  ASSERT_TRUE(page->Timer_Start->isActive());

  page->Timer_StartTimer();
  EXPECT_EQ(host.gates, 1);
  ASSERT_EQ(host.portCalls.size(), 1u);
  EXPECT_TRUE(host.portCalls[0].open);
  EXPECT_EQ(host.portCalls[0].portName, "COM5");
  const SerialSettings &chosen = host.portCalls[0].chosen;
  EXPECT_EQ(chosen.appBaudRate, 57600u);
  EXPECT_EQ(chosen.bootBaudRate, 14400u);
  EXPECT_EQ(chosen.dataBitsIndex, 2);
  EXPECT_EQ(chosen.parityIndex, 1);
  EXPECT_EQ(chosen.stopBitsIndex, 2);
  EXPECT_EQ(chosen.byteGapMs, 1000);
  EXPECT_EQ(host.noticeReports, QStringList{"Port opened successfully!"});
  EXPECT_TRUE(host.messages.empty());
  EXPECT_EQ(page->But_Connect->text(), "Disconnect") << "the button follows the host's word";

  page->But_Connect->click();
  EXPECT_EQ(host.gates, 2);
  ASSERT_EQ(host.portCalls.size(), 2u);
  EXPECT_FALSE(host.portCalls[1].open);
  EXPECT_EQ(host.portCalls[1].portName, "COM5");
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].pane, MsgPane::Status);
  EXPECT_EQ(host.messages[0].text, "Port disconnected!");
  EXPECT_EQ(host.messages[0].kind, MsgKind::Red);
  EXPECT_EQ(host.noticeReports.size(), 1) << "a click's message carries no notice";
  EXPECT_EQ(page->But_Connect->text(), "Connect");
}
