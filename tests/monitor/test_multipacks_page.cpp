// The multi-pack page alone: the heading column's width by the code page, and the bounds of the
// grid that a full sequence and a clear after a larger pack reach.
#include "MultiPacksPage.h"

#include "AnsiCodec.h"
#include "LiveMonitor.h"

#include <QTabWidget>
#include <QTableWidget>
#include <gtest/gtest.h>

namespace {

QString cell(const QTableWidget *g, int r, int c) {
  const QTableWidgetItem *item = g->item(r, c);
  return item ? item->text() : QString();
}

// The headings of a pack with one value row named `name` in volts (none when the name is empty).
QStringList oneRowHeadings(bool chinese, const QString &name) {
  live::PackDecode pack;
  pack.rows[0] = {name, name, QString(), QStringLiteral("V")};
  return live::packColumnHeadings(chinese, pack, name.isEmpty() ? 0 : 1);
}

struct MultiPacksPageTest : ::testing::Test {
  void SetUp() override {
    page = new MultiPacksPage(&tabs);
    tabs.addTab(page, QString());
    page->Build();
    page->ViewInit();
    page->GridLayout();
    grid = page->SGrid_MultiPacks;
  }
  QTabWidget tabs;
  MultiPacksPage *page = nullptr;
  QTableWidget *grid = nullptr;
};

// Column 0 is 8 px per byte of its widest text in the code page; the number heading of row 0
// does not count. A Chinese character takes two bytes in GBK.
TEST_F(MultiPacksPageTest, HeadingColumnWidthByCodePageBytes) {
  const struct {
    bool chinese;
    const char *name; // of the one value row; empty: none
    int widthPx;
  } cases[] = {
      {false, "", 8 * 12},                      // "PACK_BARCODE"
      {false, "Total_Voltage_Of_Pack", 8 * 24}, // "Total_Voltage_Of_Pack(V)", wider than the headings
      {true, "", 8 * 11},                       // "通讯(Rx|Tx)": 2 x 2 + 7 bytes
      {true, "电池总电压", 8 * 13},             // "电池总电压(V)": 5 x 2 + 3 bytes
  };
  const AnsiCodec gbk(false);
  for (const auto &c : cases) {
    const QStringList headings = oneRowHeadings(c.chinese, QString::fromUtf8(c.name));
    page->HeadingsShow(headings, gbk);
    EXPECT_EQ(grid->columnWidth(0), c.widthPx) << c.name;
    EXPECT_EQ(grid->rowCount(), headings.size());
    EXPECT_EQ(grid->columnCount(), 17);
  }
  page->LanguageChange(true);
  EXPECT_EQ(tabs.tabText(0), QString::fromUtf8("多组信息"));
  page->LanguageChange(false);
  EXPECT_EQ(tabs.tabText(0), "MultiPacks");
}

// Sixteen packs fill columns 1..16 and no more; rows beyond the grid are never written; a clear
// keeps the heading column.
TEST_F(MultiPacksPageTest, PacksStayInsideTheGridAndClearKeepsTheHeadings) {
  page->HeadingsShow(oneRowHeadings(false, QStringLiteral("Cell_1")), AnsiCodec(true));
  page->PacksShow(20, 10, [](int r, int j) { return QString::asprintf("%d.%d", r, j); });
  EXPECT_EQ(cell(grid, 6, 16), "6.15");
  EXPECT_EQ(grid->columnCount(), 17) << "a sequence longer than the grid adds no column";
  EXPECT_EQ(grid->rowCount(), 7) << "rows past the grid are not added";
  page->GridClear();
  EXPECT_EQ(cell(grid, 6, 16), "");
  EXPECT_EQ(cell(grid, 1, 1), "");
  EXPECT_EQ(cell(grid, 6, 0), "Cell_1(V)");
}

} // namespace
