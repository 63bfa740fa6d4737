// The multi-pack page alone: the heading column's width by the code page, and the bounds of the
// grid that a full sequence and a clear after a larger pack reach.
#include "MultiPacksPage.h"

#include "AnsiCodec.h"

#include <QTabWidget>
#include <QTableWidget>
#include <gtest/gtest.h>

namespace {

QString cell(const QTableWidget *g, int r, int c) {
  const QTableWidgetItem *item = g->item(r, c);
  return item ? item->text() : QString();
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
    QStringList labels;
    int widthPx;
  } cases[] = {
      {false, {}, 8 * 12},                                           // "PACK_BARCODE"
      {false, {QStringLiteral("Total_Voltage_Of_Pack(V)")}, 8 * 24}, // a label wider than the headings
      {true, {}, 8 * 11},                                            // "通讯(Rx|Tx)": 2 x 2 + 7 bytes
      {true, {QString::fromUtf8("电池总电压(V)")}, 8 * 13},          // 5 x 2 + 3 bytes
  };
  const AnsiCodec gbk(false);
  for (const auto &c : cases) {
    page->HeadingsShow(c.labels.size(), c.labels, c.chinese, gbk);
    EXPECT_EQ(grid->columnWidth(0), c.widthPx) << c.labels.join(',').toStdString();
    EXPECT_EQ(grid->rowCount(), 6 + c.labels.size());
    EXPECT_EQ(grid->columnCount(), 17);
  }
  page->LanguageChange(true);
  EXPECT_EQ(tabs.tabText(0), QString::fromUtf8("多组信息"));
  page->LanguageChange(false);
  EXPECT_EQ(tabs.tabText(0), "MultiPacks");
}

// Sixteen packs fill columns 1..16 and no more; rows beyond the grid are never written; a clear
// keeps the heading column; the record headings past the grid are empty.
TEST_F(MultiPacksPageTest, PacksStayInsideTheGridAndClearKeepsTheHeadings) {
  page->HeadingsShow(1, {QStringLiteral("Cell_1(V)")}, false, AnsiCodec(true));
  page->PacksShow(20, 10, [](int r, int j) { return QString::asprintf("%d.%d", r, j); });
  EXPECT_EQ(cell(grid, 6, 16), "6.15");
  EXPECT_EQ(grid->columnCount(), 17) << "a sequence longer than the grid adds no column";
  EXPECT_EQ(grid->rowCount(), 7) << "rows past the grid are not added";
  EXPECT_EQ(page->Headings(8), (QStringList{"Addr", "Comm(Rx|Tx)", "PACK_BARCODE", "PCB_BARCODE", "DateTime",
                                            "Cell_1(V)", "", ""}));
  page->GridClear();
  EXPECT_EQ(cell(grid, 6, 16), "");
  EXPECT_EQ(cell(grid, 1, 1), "");
  EXPECT_EQ(cell(grid, 6, 0), "Cell_1(V)");
}

} // namespace
