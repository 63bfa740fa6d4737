// The battery-information page's displays: lists, summary labels, pack grids, and the page as a
// user sees it (screenshots go to $LIVE_SCREENSHOT_DIR when set).
#include "live_fixture.h"

#include "BatteryPicture.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QTabBar>
#include <QTest>

TEST_F(LiveTest, AlarmListRowsAndNoStaleText) {
  openWindow();
  EXPECT_EQ(w->Page_BatInfo->SGrid_AlarmStatus->rowCount(), 2);
  EXPECT_EQ(cell(w->Page_BatInfo->SGrid_AlarmStatus, 0, 0), "Num");
  EXPECT_EQ(cell(w->Page_BatInfo->SGrid_AlarmStatus, 0, 1), "Alarm Status");
  EXPECT_EQ(cell(w->Page_BatInfo->SGrid_ProtectStatus, 0, 1), "Protection Status");
  EXPECT_EQ(cell(w->Page_BatInfo->SGrid_AlarmStatus, 1, 1), "None");

  const QString cr(QChar(0x0D));
  w->Page_BatInfo->REditAlarmInfoDisp("one" + cr + "two");
  ASSERT_EQ(w->Page_BatInfo->SGrid_AlarmStatus->rowCount(), 3);
  EXPECT_EQ(cell(w->Page_BatInfo->SGrid_AlarmStatus, 1, 0), "1");
  EXPECT_EQ(cell(w->Page_BatInfo->SGrid_AlarmStatus, 1, 1), "one");
  EXPECT_EQ(cell(w->Page_BatInfo->SGrid_AlarmStatus, 2, 0), "2");
  EXPECT_EQ(cell(w->Page_BatInfo->SGrid_AlarmStatus, 2, 1), "two");

  w->Page_BatInfo->REditAlarmInfoDisp("a" + cr + "b" + cr + "c");
  w->Page_BatInfo->REditAlarmInfoDisp("x" + cr + cr + "y");
  ASSERT_EQ(w->Page_BatInfo->SGrid_AlarmStatus->rowCount(), 4);
  EXPECT_EQ(cell(w->Page_BatInfo->SGrid_AlarmStatus, 2, 1), "y");
  EXPECT_EQ(cell(w->Page_BatInfo->SGrid_AlarmStatus, 3, 1), "") << "no text left from the list before";
}

TEST_F(LiveTest, SummaryLabelsByLanguageAndSystem) {
  env.englishOs = 1;
  openWindow();
  w->Context->Monitor->poll().pack.summary[5] = 25.7;
  w->Context->Monitor->poll().pack.summary[2] = 3.3;
  w->Page_BatInfo->PackSummaryDisp(0);
  EXPECT_EQ(w->Page_BatInfo->Label_Summary[5]->text(), QString::fromLatin1("  Max_Temp: 25 \xB0"
                                                                           "C"));
  EXPECT_EQ(w->Page_BatInfo->Label_Summary[2]->text(), "  Max_Volt: 3.300 V");
  w->Page_BatInfo->PackSummaryDisp(1);
  EXPECT_EQ(w->Page_BatInfo->Label_Summary[2]->text(), "  Max_Volt:  V");
  w.reset();

  env.englishOs = 0;
  openWindow(true);
  w->Context->Monitor->poll().pack.summary[0] = 52.8;
  w->Page_BatInfo->PackSummaryDisp(0);
  EXPECT_EQ(w->Page_BatInfo->Label_Summary[0]->text(), QString::fromUtf8("总 电 压: 52.80 V"));
  EXPECT_EQ(w->Page_BatInfo->Label_Summary[8]->text(), QString::fromUtf8("环境温度: 0 ℃"));
}

TEST_F(LiveTest, MultiPackGridShowsEveryPackAndLabelsOfTheLast) {
  SimPack small;
  small.cellMv = {3200, 3210};
  small.tempsC = {20.0};
  model.setPack(1, SimPack{});
  model.setPack(2, small);
  openWindow();
  addSequence(1, 2);
  clickBatInfo();
  ticks(1 + 4 + 4);
  EXPECT_EQ(w->Page_BatInfo->Page_MultiPacks->SGrid_MultiPacks->columnCount(), 17);
  EXPECT_EQ(w->Page_BatInfo->Page_MultiPacks->SGrid_MultiPacks->rowCount(),
            w->Context->Monitor->poll().packRowCnt + 6);
  EXPECT_EQ(cell(w->Page_BatInfo->Page_MultiPacks->SGrid_MultiPacks, 1, 0), "Addr");
  EXPECT_EQ(cell(w->Page_BatInfo->Page_MultiPacks->SGrid_MultiPacks, 3, 0), "PACK_BARCODE");
  EXPECT_EQ(cell(w->Page_BatInfo->Page_MultiPacks->SGrid_MultiPacks, 6, 0), "Cell_1(V)");
  EXPECT_EQ(cell(w->Page_BatInfo->Page_MultiPacks->SGrid_MultiPacks, 1, 1), "1");
  EXPECT_EQ(cell(w->Page_BatInfo->Page_MultiPacks->SGrid_MultiPacks, 1, 2), "2");
  EXPECT_EQ(cell(w->Page_BatInfo->Page_MultiPacks->SGrid_MultiPacks, 7, 2), "3.210");
  // Unit-less rows show the bare name.
  int alarmRow = -1;
  for (int r = 0; r < w->Page_BatInfo->Page_MultiPacks->SGrid_MultiPacks->rowCount(); ++r)
    if (cell(w->Page_BatInfo->Page_MultiPacks->SGrid_MultiPacks, r, 0) == "Alarm_status")
      alarmRow = r;
  EXPECT_EQ(alarmRow, w->Context->Monitor->poll().packRowCnt + 4);
  EXPECT_GE(w->Page_BatInfo->Page_MultiPacks->SGrid_MultiPacks->columnWidth(0), 8 * 12);
}

// The page after a few packs, in both languages, as PNG files to look at.
TEST_F(LiveTest, BatteryPagesAsTheUserSeesThem) {
  SimPack charging;
  charging.currentA = 12.5;
  charging.remainAh = 76.0;
  charging.flags[1] = 0x05; // cell overvoltage alarm, cell undervoltage alarm
  charging.flags[0] = 0x02; // AFE fault
  charging.flags[6] = 0x0B;
  charging.cellMv = {3301, 3305, 3298, 3310, 3350, 3290, 3302, 3300,
                     3299, 3304, 3306, 3297, 3303, 3301, 3300, 3302};
  charging.balance = 0x10;
  model.setPack(1, charging);
  model.setPack(2, SimPack{});
  const QByteArray dir = qgetenv("LIVE_SCREENSHOT_DIR");
  for (bool chinese : {false, true}) {
    SCOPED_TRACE(chinese);
    openWindow(chinese);
    w->resize(1280, 800);
    w->show();
    addSequence(1, 2);
    clickBatInfo();
    ticks(1 + 4 + 4 + 4); // pack 1, pack 2, pack 1 again
    ASSERT_EQ(w->Context->Monitor->poll().pack.curPackAdr, 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(w->Context->Monitor->poll().pack.maxCellRow, 5);
    EXPECT_EQ(cell(w->Page_BatInfo->SGrid_CellInfo, 5, 1), "(Bal) 3.350");
    EXPECT_EQ(w->Page_BatInfo->Label_Run->text(),
              chinese ? QString::fromUtf8("状态: 充电") : QString("State: Charging"));
    const QImage single = w->grab().toImage();
    w->Page_BatInfo->PageCtrl_BatInfo->setCurrentWidget(w->Page_BatInfo->Page_MultiPacks);
    QCoreApplication::processEvents();
    const QImage multi = w->grab().toImage();
    // The picture shows the charge picture with a tinted bar.
    const QImage pic = w->Page_BatInfo->Ima_BatStatus->pixmap(Qt::ReturnByValue).toImage();
    EXPECT_EQ(pic.size(), QSize(200, 200));
    if (!dir.isEmpty()) {
      const QString lang = chinese ? "zh" : "en";
      single.save(QString::fromLocal8Bit(dir) + "/batinfo-single-" + lang + ".png");
      multi.save(QString::fromLocal8Bit(dir) + "/batinfo-multi-" + lang + ".png");
    }
    w.reset();
  }
}

namespace {

// Pixels of strong red in a rectangle of an image: the text of the highest cell.
int redPixels(const QImage &img, const QRect &r) {
  int n = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) {
      const QRgb p = img.pixel(x, y);
      n += qRed(p) > 180 && qGreen(p) < 90 && qBlue(p) < 90;
    }
  return n;
}

} // namespace

// What the screen holds after a publish, not a fresh render: the highest cell moves to a row whose
// texts stay the same, and the row it leaves keeps its name and unit, so only a redraw of the whole
// grid turns the new row red and the old one black.
// The program builds the battery-information page late; a click on its tab, even one before the
// page's build after the first frame, gives the monitor its page, and the poll fills it.
TEST_F(LiveTest, PageBuiltLateByAClickOnItsTabShowsThePoll) {
  SimPack pack;
  pack.currentA = -3.5;
  model.setPack(1, pack);
  openWindow(false, true);
  ASSERT_EQ(w->Page_BatInfo->SGrid_CellInfo, nullptr);
  w->resize(1280, 800);
  w->show();
  QTabBar *tabs = w->PageCtrl_Config->tabBar();
  QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
  ASSERT_NE(w->Page_BatInfo->SGrid_CellInfo, nullptr);
  ASSERT_TRUE(w->Page_BatInfo->TabSheet_SinglePack->isVisible());
  QCoreApplication::processEvents(); // the click's queued handler starts the monitor
  ASSERT_TRUE(w->Context->Monitor->active());
  ASSERT_TRUE(w->Context->Monitor->pollTimer.isActive());
  w->Context->Monitor->pollTimer.stop(); // the test drives the ticks
  ticks(5);
  EXPECT_EQ(w->Context->Monitor->poll().pack.curPackAdr, 1);
  EXPECT_EQ(w->Page_BatInfo->Label_Run->text(), "State: Discharging");
  EXPECT_EQ(cell(w->Page_BatInfo->SGrid_CellInfo, 0, 0), "Name");
  EXPECT_FALSE(cell(w->Page_BatInfo->SGrid_CellInfo, 1, 1).isEmpty());
}

TEST_F(LiveTest, CellGridColoursFollowTheHighestCellOnScreen) {
  SimPack p;
  p.cellMv = {3300, 3310, 3290, 3305};
  model.setPack(1, p);
  openWindow();
  w->resize(1280, 800);
  w->show();
  addSequence(1, 1);
  clickBatInfo();
  const auto rowRect = [&](int row) {
    QTableWidget *g = w->Page_BatInfo->SGrid_CellInfo;
    const QRect r = g->visualRect(g->model()->index(row, 0)).united(g->visualRect(g->model()->index(row, 2)));
    return QRect(g->viewport()->mapTo(w.get(), r.topLeft()), r.size()).adjusted(1, 1, -2, -2);
  };
  // The repaint runs from the event loop, later on a loaded machine: look until the screen
  // shows red where (and only where) it should (bounded), then judge what it holds.
  QImage screen;
  const auto lookUntilRedOnlyOn = [&](int redRow, int plainRow) {
    // The assertions after each look say what was wrong, if the screen never came right.
    (void)QTest::qWaitFor(
        [&] {
          screen = QGuiApplication::primaryScreen()->grabWindow(w->winId()).toImage();
          return redPixels(screen, rowRect(redRow)) > 0 && redPixels(screen, rowRect(plainRow)) == 0;
        },
        5000);
  };

  ticks(1 + 4);
  ASSERT_EQ(w->Context->Monitor->poll().pack.maxCellRow, 2); // cell 2
  lookUntilRedOnlyOn(2, 4);
  ASSERT_GT(redPixels(screen, rowRect(2)), 0) << "the highest cell is drawn red";

  p.cellMv = {3300, 3300, 3290, 3305}; // cell 4, unchanged, is now the highest
  model.setPack(1, p);
  ticks(4);
  ASSERT_EQ(w->Context->Monitor->poll().pack.maxCellRow, 4);
  lookUntilRedOnlyOn(4, 2);
  EXPECT_GT(redPixels(screen, rowRect(4)), 0) << "the new highest cell is drawn red";
  EXPECT_EQ(redPixels(screen, rowRect(2)), 0) << "no red left on the row of the former highest cell";
}

// Each grid's focus flag follows the keyboard focus: set on entering the grid, cleared on leaving.
TEST_F(LiveTest, GridFocusFlagsFollowTheFocus) {
  openWindow();
  w->show();
  QApplication::setActiveWindow(w.get());
  clickBatInfo();
  const struct {
    QTableWidget *grid;
    const bool *flag;
  } grids[] = {
      {w->Page_BatInfo->SGrid_CellInfo, &w->Page_BatInfo->CellInfoFocusFlg},
      {w->Page_BatInfo->Page_MultiPacks->SGrid_MultiPacks,
       &w->Page_BatInfo->Page_MultiPacks->MultiPacksFocusFlg},
      {w->Page_BatInfo->SGrid_Record, &w->Page_BatInfo->RecordFocusFlg},
      {w->Page_BatInfo->SGrid_AlarmStatus, &w->Page_BatInfo->AlarmStatusFocusFlg},
      {w->Page_BatInfo->SGrid_ProtectStatus, &w->Page_BatInfo->ProtectStatusFocusFlg},
  };
  for (const auto &g : grids) {
    SCOPED_TRACE(g.grid->objectName().toStdString());
    EXPECT_FALSE(*g.flag);
    g.grid->setFocus(Qt::OtherFocusReason);
    QCoreApplication::processEvents();
    EXPECT_TRUE(*g.flag);
    w->Page_BatInfo->CBox_PacksNumber->setFocus(Qt::OtherFocusReason);
    QCoreApplication::processEvents();
    EXPECT_FALSE(*g.flag);
  }
}

// The page's layout handlers at the smallest and a larger window.
TEST_F(LiveTest, BatteryPageLayoutFollowsItsBoxes) {
  openWindow();
  w->show();
  clickBatInfo();
  for (const QSize size : {QSize(1024, 720), QSize(1400, 900)}) {
    SCOPED_TRACE(size.width());
    w->resize(size);
    QTest::qWait(20);
    EXPECT_EQ(w->Page_BatInfo->CkLBox_TestAdr->height(), w->Page_BatInfo->SBox_BatInfoSetPar->height() - 156);
    const int listH = (w->Page_BatInfo->SBox_State->height() - 340) / 2;
    EXPECT_EQ(w->Page_BatInfo->SGrid_AlarmStatus->height(), listH);
    EXPECT_EQ(w->Page_BatInfo->SGrid_ProtectStatus->height(), listH);
    EXPECT_EQ(w->Page_BatInfo->SGrid_AlarmStatus->width(), w->Page_BatInfo->SGrid_ProtectStatus->width());
    const int cw = w->Page_BatInfo->SBox_CellInfo->width() - 4;
    EXPECT_EQ(w->Page_BatInfo->SGrid_CellInfo->columnWidth(0), cw / 2);
    EXPECT_EQ(w->Page_BatInfo->SGrid_CellInfo->columnWidth(1), cw / 4);
    EXPECT_EQ(w->Page_BatInfo->SGrid_CellInfo->columnWidth(2), cw / 4 - 30);
  }
}

namespace {
// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
  explicit PaintCounter(QWidget *watched) { watched->installEventFilter(this); }
  int paints = 0;
  bool eventFilter(QObject *, QEvent *event) override {
    paints += event->type() == QEvent::Paint;
    return false;
  }
};
} // namespace

// A publish step that brings the same values repaints no cell of the grid and draws the battery
// picture no new; a SOC that changes only past the shown decimals still draws it anew (its bar
// turns from red to orange above 20).
TEST_F(LiveTest, APublishRedrawsOnlyWhatChanged) {
  SimPack p;
  p.cellMv = {3300, 3310, 3290, 3305};
  model.setPack(1, p);
  openWindow();
  w->resize(1280, 800);
  w->show();
  addSequence(1, 1);
  clickBatInfo();
  ticks(1 + 4 + 3); // on to the publish step of the second cycle
  // Whatever the ticks before left to draw is drawn now, before the counting starts.
  w->repaint();
  QCoreApplication::processEvents();
  PaintCounter cells(w->Page_BatInfo->SGrid_CellInfo->viewport());
  const qint64 pictureKey = w->Page_BatInfo->Ima_BatStatus->pixmap(Qt::ReturnByValue).cacheKey();
  ticks(1);
  // Whatever the publish asked to be drawn is drawn now: updates are posted events.
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
  EXPECT_EQ(cells.paints, 0) << "the cell grid was repainted with nothing changed";
  EXPECT_EQ(w->Page_BatInfo->Ima_BatStatus->pixmap(Qt::ReturnByValue).cacheKey(), pictureKey)
      << "the battery picture was drawn anew with nothing changed";

  w->Page_BatInfo->BatImageStatusDisp(1, 20.0);
  const QImage red = w->Page_BatInfo->Ima_BatStatus->pixmap(Qt::ReturnByValue).toImage();
  w->Page_BatInfo->BatImageStatusDisp(1, 20.0);
  EXPECT_EQ(w->Page_BatInfo->Ima_BatStatus->pixmap(Qt::ReturnByValue).toImage(), red);
  w->Page_BatInfo->BatImageStatusDisp(1, 20.001);
  const QImage orange = w->Page_BatInfo->Ima_BatStatus->pixmap(Qt::ReturnByValue).toImage();
  EXPECT_EQ(orange.pixel(9, 175), live::renderBatteryStatus(live::batteryPicture(1), 20.001).pixel(9, 175));
  EXPECT_NE(orange.pixel(9, 175), red.pixel(9, 175));
}
