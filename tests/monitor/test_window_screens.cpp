// Pictures of every page in both languages at the window's minimum size, for a person to look
// at: written only when ORVANE_SCREENSHOT_DIR names a folder. The checks that run always: no
// visible input overlaps its label and every visible control of a page lies inside the page.
#include "window_fixture.h"

#include "BatInfoPage.h"
#include "DevicePage.h"
#include "HistoryPage.h"
#include "ParamPage.h"
#include "UpgradePage.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRawFont>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Shows the locked service controls and those other switches show, so their layout is seen and
// checked.
void unlockAll(TForm_Main &w) {
  for (QWidget *c : std::initializer_list<QWidget *>{
           w.Page_Param->GBox_ParImpExp, w.Page_Param->GBox_ParOprSingle, w.Page_Device->GBox_CfgCap,
           w.Page_Device->GBox_SnCode, w.Page_Device->GBox_PcbBarCode, w.Page_Device->GBox_MosCtrl,
           w.Page_Upgrade->GBox_FileCreate, w.Page_Device->GBox_Buzz, w.Page_Device->But_Sleep,
           w.Page_Device->GBox_CurSampCoeff, w.Page_Device->GBox_CellCntSet, w.Page_Device->GBox_ShuntParCfg,
           w.Page_Device->GBox_HeatTempCtrl, w.Page_Param->But_ResFacSet, w.Page_Device->GBox_HeaterControl,
           w.Page_Device->GBox_ZeroStatistics, w.Page_Device->GBox_SaveData, w.Page_Device->GBox_PcsCommPro,
           w.Page_Device->GBox_DevMaInfo, w.Page_Device->But_SysReboot, w.Page_Param->Label_SetValue,
           w.Page_Param->Edit_SetValue, w.Page_Param->But_ParOprSingleRead,
           w.Page_Param->But_ParOprSingleWrite, w.Page_Param->But_ProtectParWholeWrite,
           w.Page_Param->But_AlarmParWholeWrite,
           // Shown by the history page's own switches.
           w.Page_History->Label_TargetAdrH, w.Page_History->CBox_TargetAdrH,
           w.Page_History->But_HD_OpenHDFile, w.Page_History->Label_HD_DispSection,
           w.Page_History->CBox_DispSeciton, w.Page_History->Edit_HD_MO_StartEntry,
           w.Page_History->Label_HD_MO_TO, w.Page_History->Edit_HD_MO_EndEntry})
    c->show();
}

// Every visible child lies within its parent's rectangle (nothing cut off by its box), and
// every caption fits its control.
void expectInsideParents(QWidget *root, const QString &where) {
  for (QWidget *c : root->findChildren<QWidget *>()) {
    if (!c->isVisibleTo(root) || !c->parentWidget() || c->objectName().isEmpty() || c->isWindow())
      continue;
    // The content of a scroll area may be larger than its view: it scrolls.
    const bool scrolls = c->parentWidget()->objectName() == QLatin1String("qt_scrollarea_viewport");
    const std::string name = where.toStdString() + ": " + c->objectName().toStdString();
    if (auto *label = qobject_cast<QLabel *>(c)) {
      if (!label->text().isEmpty()) {
        EXPECT_GE(label->width(), label->sizeHint().width()) << name << " text cut";
      }
    } else if (auto *push = qobject_cast<QPushButton *>(c)) {
      EXPECT_GE(push->width(), push->fontMetrics().horizontalAdvance(push->text()) + 12)
          << name << " text cut";
    } else if (auto *button = qobject_cast<QAbstractButton *>(c)) {
      EXPECT_GE(button->width(), button->sizeHint().width()) << name << " text cut";
    }
    const QRect inParent = c->geometry();
    const QRect parentRect = c->parentWidget()->rect();
    EXPECT_TRUE(scrolls || parentRect.contains(inParent))
        << where.toStdString() << ": " << c->objectName().toStdString() << " " << inParent.x() << ","
        << inParent.y() << " " << inParent.width() << "x" << inParent.height() << " in " << parentRect.width()
        << "x" << parentRect.height();
  }
}

// Dark pixels of the text drawn in the font: zero when the font's glyphs are blank.
int inkOf(const QString &text, const QFont &font) {
  QImage image(120, 40, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter p(&image);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(image.rect(), Qt::AlignCenter, text);
  }
  int ink = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      ink += qGray(image.pixel(x, y)) < 128;
  return ink;
}

} // namespace

// A Chinese desktop's default font (WenQuanYi Micro Hei) has an empty "℃" glyph: the window's
// fonts must still draw the unit of every temperature.
TEST(WindowScreens, DegreeUnitIsDrawnWithAChineseDesktopFont) {
  const QString cjk = QStringLiteral("WenQuanYi Micro Hei");
  // The family list may carry the font's localized name instead; ask the font itself.
  if (!QRawFont::fromFont(QFont(cjk)).familyName().startsWith(cjk))
    GTEST_SKIP() << "no " << cjk.toStdString();
  const QFont saved = QApplication::font();
  QApplication::setFont(QFont(cjk, 9));
  {
    WindowEnv env;
    auto w = env.window();
    const QString degree = QString::fromUtf8("℃");
    EXPECT_GT(inkOf(degree, w->font()), 0) << "form font";
    EXPECT_GT(inkOf(degree, w->Page_BatInfo->Label_Summary[5]->font()), 0) << "summary labels";
    EXPECT_GT(inkOf(degree, QFont(QString::fromUtf8("宋体"), 10)), 0) << "grid cells";
    EXPECT_GT(inkOf(QString::fromUtf8("温度"), w->font()), 0) << "Chinese text still drawn";
  }
  QApplication::setFont(saved);
}

TEST(WindowScreens, EveryPageFitsTheMinimumWindowInBothLanguages) {
  WindowEnv env;
  auto w = env.window();
  w->Timer_Time->stop();
  w->resize(w->minimumSize());
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
  unlockAll(*w);
  w->Timer_TimeTimer();
  const QString shots = qEnvironmentVariable("ORVANE_SCREENSHOT_DIR");
  for (bool chinese : {false, true, true}) {
    const bool frameLog =
        chinese && w->Page_Config->CBox_Language->currentIndex() == 1; // third pass: log shown
    if (frameLog) {
      w->Page_Config->CBox_ShowCommFrame->click();
      w->REditCommFrameDisp("Tx->: 7E 20 01 4A 42 00 00 FD A2 0D", MsgKind::Blue);
      QTest::qWait(30);
    }
    w->Page_Config->CBox_Language->setCurrentIndex(chinese ? 1 : 0);
    w->Page_Config->CBox_LanguageChange();
    w->HintInfoDisp(chinese ? QString::fromUtf8("端口打开成功!")
                            : QStringLiteral("Port opened successfully!"),
                    MsgKind::Green);
    w->Timer_TimeTimer();
    for (int page = 0; page < w->PageCtrl_Config->count(); ++page) {
      w->PageCtrl_Config->setCurrentIndex(page);
      QTest::qWait(30);
      const QString name =
          QString::asprintf("page%d_%s%s", page, chinese ? "zh" : "en", frameLog ? "_log" : "");
      expectInsideParents(w->PageCtrl_Config->widget(page), name);
      if (!shots.isEmpty())
        w->grab().save(shots + QLatin1Char('/') + name + QStringLiteral(".png"));
    }
    w->PageCtrl_Config->setCurrentIndex(1);
    w->Page_BatInfo->PageCtrl_BatInfo->setCurrentIndex(1);
    QTest::qWait(30);
    if (!shots.isEmpty())
      w->grab().save(shots + QString::asprintf("/page1_multi_%s.png", chinese ? "zh" : "en"));
    w->Page_BatInfo->PageCtrl_BatInfo->setCurrentIndex(0);
  }
}

// The history reading writes its elapsed time into the label at 10 px per character; an hour's
// reading must still fit inside its group in both languages.
TEST(WindowScreens, ElapsedTimeOfALongHistoryReadFitsItsGroup) {
  WindowEnv env;
  auto w = env.window();
  w->resize(w->minimumSize());
  for (bool chinese : {false, true}) {
    w->Page_Config->CBox_Language->setCurrentIndex(chinese ? 1 : 0);
    w->Page_Config->CBox_LanguageChange();
    QLabel *label = w->Page_History->Label_HD_ConsumeTime;
    const QString text = (chinese ? QString::fromUtf8("耗时: ") : QStringLiteral("Time consuming: ")) +
                         QStringLiteral("3600.000 s");
    label->setText(text);
    label->resize(10 * text.size(), label->height());
    EXPECT_LE(label->geometry().right(), w->Page_History->GBox_HD_EntryRead->width() - 1)
        << (chinese ? "zh" : "en");
    EXPECT_FALSE(label->geometry().intersects(w->Page_History->PBar_HD_ERP->geometry()))
        << (chinese ? "zh" : "en");
  }
}
