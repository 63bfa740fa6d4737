// Battery picture with its SOC bar, and the cell drawing shared by every grid.
#include "BatteryPicture.h"
#include "GridCellDelegate.h"

#include <QHeaderView>
#include <QTableWidget>
#include <gtest/gtest.h>

using namespace live;

// Each case pairs a charge with its expected bar height and colour. The bar is 0 rows below 2 %,
// 14 rows at 20 %, 43 at 60 % and 72 at 100 %. 250 % is held at the 72-row cap, and a negative
// charge gives no bar.
TEST(BatteryPicture, BarHeightAndColourByCharge) {
  struct Case {
    double soc;
    int bar;
    QColor colour;
  };
  // The colour bands meet at 20 and 60. Exactly 20.0 is still red and 20.01 is already orange.
  // 59.99 is orange and 60.0 is green.
  const Case cases[] = {
      {0.5, 0, Qt::red},
      {1.99, 0, Qt::red},
      {20.0, 14, Qt::red},
      {20.01, 14, QColor(255, 128, 0)},
      {59.99, 42, QColor(255, 128, 0)},
      {60.0, 43, QColor(0, 255, 0)},
      {100.0, 72, QColor(0, 255, 0)},
      {250.0, 72, QColor(0, 255, 0)},
      {-5.0, 0, Qt::red},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.soc);
    EXPECT_EQ(socBarHeight(c.soc), c.bar);
    EXPECT_EQ(socBarColor(c.soc), c.colour);
  }
  EXPECT_EQ(socText(56), "56.00%");
  EXPECT_EQ(socText(0.5), "0.50%");
  EXPECT_EQ(PixelBlend(qRgb(100, 200, 0), QColor(255, 128, 0)), qRgb(172, 166, 0));
  // The sign of the current picks the run state: positive gives 1, zero gives 0 and negative gives
  // 2. These same numbers select the pictures checked in the next test.
  EXPECT_EQ(runStateOfCurrent(2.5), 1);
  EXPECT_EQ(runStateOfCurrent(0.0), 0);
  EXPECT_EQ(runStateOfCurrent(-2.0), 2);
}

TEST(BatteryPicture, TintsExactlyTheBarRectangle) {
  QImage base(200, 200, QImage::Format_RGB888);
  base.fill(QColor(40, 40, 40));
  const QRgb tinted = PixelBlend(qRgb(40, 40, 40), QColor(0, 255, 0));
  const QRgb plain = qRgb(40, 40, 40);
  const QImage img = renderBatteryStatus(base, 100.0); // 72 rows plus the base row: 103..175
  // The tint covers columns 9 to 190 and rows 103 to 175. Each of the next checks looks one pixel
  // past an edge and expects the plain base colour there.
  EXPECT_EQ(img.pixel(9, 175), tinted);
  EXPECT_EQ(img.pixel(190, 103), tinted);
  EXPECT_EQ(img.pixel(8, 175), plain);
  EXPECT_EQ(img.pixel(191, 175), plain);
  EXPECT_EQ(img.pixel(9, 102), plain);
  EXPECT_EQ(img.pixel(100, 176), plain);
  // The white SOC text sits from y = 118 on, inside the bar.
  int bright = 0;
  for (int y = 118; y < 170; ++y)
    for (int x = 9; x < 191; ++x)
      bright += qGreen(img.pixel(x, y)) > 200; // white text under the green tint
  EXPECT_GT(bright, 50);

  const QImage none = renderBatteryStatus(base, 0.5); // below 2 %: text only, no bar
  EXPECT_EQ(none.pixel(9, 175), plain);
  EXPECT_EQ(none.pixel(190, 175), plain);
}

TEST(BatteryPicture, ThreeDrawnPictures) {
  const QImage standing = batteryPicture(0), charge = batteryPicture(1), discharge = batteryPicture(2);
  for (const QImage *img : {&standing, &charge, &discharge}) {
    EXPECT_EQ(img->size(), QSize(200, 200));
    EXPECT_EQ(img->format(), QImage::Format_RGB888);
  }
  EXPECT_NE(standing, charge);
  EXPECT_NE(charge, discharge);
  // A state outside 0 to 2, such as 7, gets the same picture as state 0.
  EXPECT_EQ(batteryPicture(7), standing);
}

TEST(GridCell, CommonColours) {
  struct Case {
    int row, col;
    bool selected, focused;
    QColor fill, text;
  };
  const QColor heading(228, 245, 213), odd(232, 255, 232), even(253, 253, 253), sel(181, 225, 253);
  // Any cell in row 0 or column 0 gets the heading fill and blue text, whatever its selection or
  // focus. Other rows alternate by parity. The selection fill needs the cell to be both selected
  // and focused.
  const Case cases[] = {
      {0, 0, false, false, heading, Qt::blue}, {0, 3, true, true, heading, Qt::blue},
      {4, 0, true, true, heading, Qt::blue},   {1, 1, false, false, odd, Qt::black},
      {2, 1, false, true, even, Qt::black},    {2, 1, true, false, even, Qt::black},
      {3, 2, true, true, sel, Qt::black},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.row << "," << c.col << " sel " << c.selected << " focus "
                                    << c.focused);
    const CellColors got = commonCellColors(c.row, c.col, c.selected, c.focused);
    EXPECT_EQ(got.fill, c.fill);
    EXPECT_EQ(got.text, c.text);
  }
}

TEST(GridCell, GridDrawsFillsTextRulesAndLines) {
  QTableWidget grid(4, 3);
  grid.horizontalHeader()->hide();
  grid.verticalHeader()->hide();
  // The table's own grid lines are off, so the line colour checked below can only come from the
  // delegate.
  grid.setShowGrid(false);
  // The delegate's rule reads these through pointers. Row 1 is treated as the highest cell and row
  // 2 as the lowest, and changing them needs no new delegate.
  int maxRow = 1, minRow = 2;
  // The delegate reads the focus flag through this pointer at paint time, so setting it later
  // changes the next grab.
  bool focus = false;
  grid.setItemDelegate(new GridCellDelegate(&focus, GridCellDelegate::cellInfoRule(&maxRow, &minRow), &grid));
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 3; ++c)
      grid.setItem(r, c, new QTableWidgetItem(c == 1 ? QString("8888") : QString()));
  grid.resize(400, 200);
  grid.setCurrentCell(3, 1);
  const QImage img = grid.viewport()->grab().toImage();
  const auto at = [&](int row, int col, int dx, int dy) {
    const QRect r = grid.visualRect(grid.model()->index(row, col));
    return QColor(img.pixel(r.left() + dx, r.top() + dy));
  };
  EXPECT_EQ(at(0, 1, 2, 2), QColor(228, 245, 213));
  EXPECT_EQ(at(1, 1, 2, 2), QColor(232, 255, 232));
  EXPECT_EQ(at(3, 2, 2, 2), QColor(232, 255, 232));
  EXPECT_EQ(at(3, 1, 2, 2), QColor(232, 255, 232)); // selected, but the grid's flag is clear
  const QRect cell = grid.visualRect(grid.model()->index(1, 1));
  // The delegate draws its line on the cell's bottom row of pixels and on its right column.
  EXPECT_EQ(QColor(img.pixel(cell.left() + 5, cell.bottom())), gridLineColor());
  EXPECT_EQ(QColor(img.pixel(cell.right(), cell.top() + 5)), gridLineColor());
  // Text colour: the row of the highest cell red, of the lowest green.
  const auto hasText = [&](int row, QColor colour) {
    const QRect r = grid.visualRect(grid.model()->index(row, 1));
    for (int y = r.top(); y < r.bottom(); ++y)
      for (int x = r.left(); x < r.right(); ++x) {
        const QColor c(img.pixel(x, y));
        // A tolerance of 40 per channel lets blended text edges count as the colour.
        if (qAbs(c.red() - colour.red()) < 40 && qAbs(c.green() - colour.green()) < 40 &&
            qAbs(c.blue() - colour.blue()) < 40)
          return true;
      }
    return false;
  };
  EXPECT_TRUE(hasText(1, Qt::red));
  EXPECT_FALSE(hasText(2, Qt::red));
  // The lowest cell's text is the darker green (0, 128, 0), not pure green.
  EXPECT_TRUE(hasText(2, QColor(0, 128, 0)));

  // Only the flag changes here. The same cell (3, 1) should now be drawn with the selection fill.
  focus = true;
  const QImage focused = grid.viewport()->grab().toImage();
  const QRect sel = grid.visualRect(grid.model()->index(3, 1));
  EXPECT_EQ(QColor(focused.pixel(sel.left() + 2, sel.top() + 2)), QColor(181, 225, 253));
}
