// The battery-information page on its own: a bare parent and a fake page host with its live
// monitor on an unused line, with no main window. The page shows what the monitor tells it and
// reports through the host.
#include "AnsiCodec.h"
#include "BatInfoPage.h"
#include "MultiPacksPage.h"
#include "PageLayout.h"
#include "fake_page_host.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <gtest/gtest.h>

namespace {
// Holds the page on a fake host with no main window. The host is declared first, so the references
// to its monitor, its poll and its English flag are bound to a live object. The page is created
// with `parent` as its parent and is never deleted here.
struct LonePage {
  FakePageHost host;
  live::LiveMonitor &monitor = host.monitor;
  live::LivePoll &poll = monitor.poll();
  bool &englishOs = host.englishOs;
  QWidget parent;
  BatInfoPage *page = nullptr;

  // Only sizes the parent and the page; each test calls Build itself, so nothing is built yet.
  LonePage() {
    page = new BatInfoPage(host, &parent);
    parent.resize(1200, 700);
    page->setGeometry(0, 0, 1200, 700);
  }

  // Lists the address list's item texts in their order, so whole sequences can be compared at
  // once.
  QStringList listTexts() const {
    QStringList l;
    for (int i = 0; i < page->CkLBox_TestAdr->count(); ++i)
      l << page->CkLBox_TestAdr->item(i)->text();
    return l;
  }
};

// Gives an empty string for a cell that has no item, so unfilled cells compare without a null
// dereference.
QString cell(const QTableWidget *grid, int row, int col) {
  const QTableWidgetItem *item = grid->item(row, col);
  return item ? item->text() : QString();
}
} // namespace

TEST(BatInfoPage, BuildsInTheHostsLanguageWithInputsAfterTheirLabels) {
  LonePage lone;
  lone.host.chinese = true;
  // Before Build there is nothing to relabel: the next line checks that no child widget was
  // created.
  lone.page->LanguageChange(); // nothing to do before the build
  EXPECT_EQ(lone.page->findChild<QWidget *>(), nullptr);
  lone.page->Build();
  BatInfoPage &p = *lone.page;
  EXPECT_EQ(p.findChild<QTableWidget *>("SGrid_CellInfo"), p.SGrid_CellInfo);
  EXPECT_EQ(p.Label_PacksNumber->text(), QString::fromUtf8("电池包数量:"));
  EXPECT_EQ(p.PageCtrl_BatInfo->tabText(0), QString::fromUtf8("单组信息"));
  EXPECT_EQ(cell(p.SGrid_CellInfo, 0, 0), QString::fromUtf8("名称"));
  EXPECT_FALSE(p.PageCtrl_BatInfo->isTabVisible(2)); // the record tab
  // The sequence starts with address 1, in the list and in the poll.
  EXPECT_EQ(lone.listTexts(), QStringList{"Adr: 1"});
  // ASSERT so that testAdrSeq[0] is read only once the count is known to be 1.
  ASSERT_EQ(lone.poll.testAdrCnt, 1);
  EXPECT_EQ(lone.poll.testAdrSeq[0], 1);
  EXPECT_TRUE(p.Label_Summary[0]->text().startsWith(QString::fromUtf8("总 电 压: ")));

  // Switching the host's flag and calling LanguageChange relabels the built page in place, without
  // a rebuild.
  lone.host.chinese = false;
  p.LanguageChange();
  EXPECT_EQ(p.Label_CurAdrName->text(), "Address of display information:");
  // The tab widget puts each page in an inner container, so the tab widget is two parents up.
  EXPECT_EQ(p.Page_MultiPacks->parentWidget()->parentWidget(), p.PageCtrl_BatInfo);
  EXPECT_EQ(p.PageCtrl_BatInfo->tabText(1), "MultiPacks");
  EXPECT_EQ(cell(p.SGrid_Record, 0, 1), "Addr");
  EXPECT_EQ(cell(p.SGrid_AlarmStatus, 1, 1), "None");
  // With no published pack the value is empty: the caption, two spaces, then the unit.
  EXPECT_EQ(p.Label_Summary[0]->text(), "Total_Volt:  V");
  // Each input starts where the label rule puts it in the language shown (7 px per code-page byte
  // of the caption, or past its text); the address 8 px further than an input would.
  for (bool chinese : {true, false}) {
    SCOPED_TRACE(chinese);
    lone.host.chinese = chinese;
    p.LanguageChange();
    EXPECT_EQ(p.CBox_PacksNumber->x(), InputLeftAfterLabel(p.Label_PacksNumber, *lone.host.codec));
    EXPECT_EQ(p.CBox_StartAdr->x(), InputLeftAfterLabel(p.Label_StartAdr, *lone.host.codec));
    EXPECT_EQ(p.Label_CurAdr->x(), InputLeftAfterLabel(p.Label_CurAdrName, *lone.host.codec) + 8);
  }
}

TEST(BatInfoPage, SequenceButtonsReportOnTheStatusLineAndRestartThePoll) {
  LonePage lone;
  lone.page->Build();
  BatInfoPage &p = *lone.page;
  struct Case {
    const char *what;
    std::function<void()> act;
    QStringList list;
    const char *message;
    MsgKind kind;
  } cases[] = {
      {"range within the addresses",
       [&] {
         // The pack count's index is one less than the count, and the start address's index is the
         // address itself.
         p.CBox_PacksNumber->setCurrentIndex(2); // 3 packs
         p.CBox_StartAdr->setCurrentIndex(4);
         p.But_MultiAdditionClick();
       },
       {"Adr: 4", "Adr: 5", "Adr: 6"},
       "Address added successfully!",
       MsgKind::Green},
      {"range past address 15",
       [&] {
         // Four packs from 14 would run to 17; only 14 and 15 are added and the report is red.
         p.CBox_PacksNumber->setCurrentIndex(3); // 4 packs from 14: only 14 and 15 exist
         p.CBox_StartAdr->setCurrentIndex(14);
         p.But_MultiAdditionClick();
       },
       {"Adr: 14", "Adr: 15"},
       "Some addresses are duplicate or illegal!",
       MsgKind::Red},
      {"single address already there",
       [&] {
         // Adding 15 again leaves the list as it was and reports in red.
         p.CBox_StartAdr->setCurrentIndex(15);
         p.But_SingleAdditionClick();
       },
       {"Adr: 14", "Adr: 15"},
       "The address already exists!",
       MsgKind::Red},
      {"single address added",
       [&] {
         // Address 0 goes to the end of the list; the list is not sorted.
         p.CBox_StartAdr->setCurrentIndex(0);
         p.But_SingleAdditionClick();
       },
       {"Adr: 14", "Adr: 15", "Adr: 0"},
       "Address added successfully!",
       MsgKind::Green},
  };
  // The cases run in order on one page, each starting from the list the previous one left.
  // Messages are cleared so that each case sees exactly one. The monitor is held first, so an
  // active timer afterwards shows that the button restarted the poll.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    lone.host.messages.clear();
    lone.monitor.hold();
    c.act();
    EXPECT_EQ(lone.listTexts(), c.list);
    ASSERT_EQ(lone.host.messages.size(), 1u);
    EXPECT_EQ(lone.host.messages[0].pane, MsgPane::Status);
    EXPECT_EQ(lone.host.messages[0].text, c.message);
    EXPECT_EQ(lone.host.messages[0].kind, c.kind);
    EXPECT_TRUE(lone.monitor.pollTimer.isActive()) << "the poll runs again";
  }
  // Clearing empties both the visible list and the poll's sequence.
  p.But_ClearSeqClick();
  EXPECT_EQ(p.CkLBox_TestAdr->count(), 0);
  EXPECT_EQ(lone.poll.testAdrCnt, 0);
}

TEST(BatInfoPage, ShowsAPublishedPackAndBlanksItsValuesWhenStale) {
  LonePage lone;
  // Set before Build, so the page is built for an English system.
  lone.englishOs = true;
  lone.page->Build();
  BatInfoPage &p = *lone.page;
  // A range of one address starting at 3: the sequence is just address 3.
  lone.poll.sequenceFromRange(3, 1);
  live::PackDecode &pack = lone.poll.pack;
  pack.rows[0] = {QString::fromUtf8("电压"), "Volt", "3.301", "V"};
  pack.rows[1] = {QString::fromUtf8("温度"), "Temp", "25", QString::fromUtf8("℃")};
  // The row count is set on both the pack and the poll; savedRowCnt also matches, so both rows are
  // shown.
  pack.packRowCnt = lone.poll.packRowCnt = 2;
  lone.poll.savedRowCnt = 2;
  pack.curPackAdr = 3;
  pack.summary[live::kSumTotalVolt] = 52.5;
  pack.summary[live::kSumMaxTemp] = 25;

  live::PollTick tick;
  tick.end = live::TickEnd::Published;
  tick.polled = tick.decoded = true;
  tick.index = 0;
  tick.address = 3;
  // runState 2 is shown as "Discharging", and mosStatus 0x03 leaves the heater "Off".
  tick.runState = 2;
  tick.soc = 40;
  tick.mosStatus = 0x03; // DMOS and CMOS on
  tick.rxCnt = 7;
  tick.txCnt = 9;
  // Each alarm ends with '\r' and goes to its own grid row, starting at row 1.
  tick.alarmText = QStringLiteral("Cell over voltage\rTemp high\r");
  // Emitted directly, in the order ticked then published, since no line is polled.
  emit lone.monitor.ticked(tick);
  emit lone.monitor.published(tick);

  // The list item at the tick's index 0 is checked.
  EXPECT_EQ(p.CkLBox_TestAdr->item(0)->checkState(), Qt::Checked);
  EXPECT_EQ(p.Label_CurAdr->text(), "3");
  EXPECT_EQ(cell(p.SGrid_CellInfo, 1, 0), "Volt");
  EXPECT_EQ(cell(p.SGrid_CellInfo, 1, 1), "3.301");
  EXPECT_EQ(cell(p.SGrid_CellInfo, 2, 1), "25");
  EXPECT_EQ(p.Label_Summary[0]->text(), "Total_Volt: 52.50 V");
  // An English system writes the degree sign of its own code page, then "C".
  EXPECT_EQ(p.Label_Summary[5]->text(), QString::fromUtf8("  Max_Temp: 25 °C"));
  EXPECT_EQ(p.Label_Run->text(), "State: Discharging");
  EXPECT_EQ(p.Label_DMOS->text(), "DMOS: On");
  EXPECT_EQ(p.Label_CMOS->text(), "CMOS: On");
  EXPECT_EQ(p.Label_HMos->text(), "Heater: Off");
  EXPECT_EQ(cell(p.SGrid_AlarmStatus, 1, 1), "Cell over voltage");
  EXPECT_EQ(cell(p.SGrid_AlarmStatus, 2, 1), "Temp high");

  // A stale pack blanks its values but keeps the row names; the state falls back to Idle, the MOS
  // labels to Off and the alarms to None.
  emit lone.monitor.staleCleared();
  EXPECT_EQ(cell(p.SGrid_CellInfo, 1, 0), "Volt"); // the names stay
  EXPECT_EQ(cell(p.SGrid_CellInfo, 1, 1), "");
  EXPECT_EQ(p.Label_Summary[0]->text(), "Total_Volt:  V");
  EXPECT_EQ(p.Label_Run->text(), "State: Idle");
  EXPECT_EQ(p.Label_DMOS->text(), "DMOS: Off");
  EXPECT_EQ(cell(p.SGrid_AlarmStatus, 1, 1), "None");
}
