// Resize handlers: the panes follow the window, the clock keeps its distance from the right edge.
#include "window_fixture.h"

#include "HistoryPage.h"
#include "ParamPage.h"
#include "UpgradePage.h"

#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <gtest/gtest.h>

TEST(WindowResize, PanesAndClockFollowTheWindowSize) {
  WindowEnv env;
  auto w = env.window();
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
  w->resize(100, 100);
  QTest::qWait(20);
  EXPECT_EQ(w->size(), QSize(1024, 720)) << "the window's minimum";
  for (const QSize size : {QSize(1024, 720), QSize(1400, 900), QSize(1100, 760)}) {
    w->resize(size);
    // Every page lays out its children when it is shown once.
    for (int page = 0; page < w->PageCtrl_Config->count(); ++page) {
      w->PageCtrl_Config->setCurrentIndex(page);
      QTest::qWait(10);
    }
    EXPECT_EQ(w->Page_Param->REdit_ParaOprInfo->height(), w->Page_Param->SBox_ParaConfig->height() - 430);
    EXPECT_EQ(w->Page_History->REdit_HD_Info->width(), w->Page_History->SBox_HistoricalData->width() - 757);
    EXPECT_EQ(w->Label_Time->x(), w->SBox_Info->width() - 250);
    EXPECT_LE(w->Label_BmsVer->x() + w->Label_BmsVer->width(), w->Label_Time->x())
        << "version left of the clock";
    EXPECT_GT(w->Label_BmsVer->width(), 400);
    const QTextEdit *upgradeLog = w->Page_Upgrade->REdit_ProUpgrade;
    EXPECT_EQ(upgradeLog->y() + upgradeLog->height() + 4, w->TabSheet_ProgramUpgrade->height());
  }
}
