// Pages built after start-up (the program's way for the battery-information page and the
// service pages: after the first frame, or when their tab is chosen first) look and behave as
// pages built in FormCreate: same controls, captions, lists, grid cells, places and visibility,
// in the language and lock state of the moment, and the same picture on the screen. Pictures of
// both windows when ORVANE_SCREENSHOT_DIR is set.
#include "window_fixture.h"

#include "BatInfoPage.h"
#include "DevicePage.h"
#include "ParamPage.h"
#include "UnlockPassword.h"
#include "UpgradePage.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

const QString kPassword = QStringLiteral("135790");

// Everything a user can see of one control, as text.
QString describe(QWidget *w) {
  QStringList d;
  d << w->metaObject()->className() << (w->isVisible() ? "shown" : "hidden")
    << QString::asprintf("%d,%d %dx%d", w->x(), w->y(), w->width(), w->height()) << w->toolTip()
    << w->styleSheet() << w->palette().color(QPalette::WindowText).name()
    << (w->isEnabled() ? "enabled" : "disabled");
  if (auto *l = qobject_cast<QLabel *>(w))
    d << l->text();
  if (auto *b = qobject_cast<QAbstractButton *>(w))
    d << b->text() << (b->isChecked() ? "checked" : "unchecked");
  if (auto *g = qobject_cast<QGroupBox *>(w))
    d << g->title();
  if (auto *e = qobject_cast<QLineEdit *>(w))
    d << e->text() << QString::number(e->maxLength()) << QString::number(int(e->echoMode()));
  if (auto *s = qobject_cast<QSpinBox *>(w))
    d << s->text();
  if (auto *c = qobject_cast<QComboBox *>(w)) {
    d << QString::number(c->currentIndex());
    for (int i = 0; i < c->count(); ++i)
      d << c->itemText(i);
  }
  if (auto *t = qobject_cast<QTableWidget *>(w)) {
    d << QString::asprintf("%dx%d", t->rowCount(), t->columnCount());
    for (int r = 0; r < t->rowCount(); ++r)
      for (int c = 0; c < t->columnCount(); ++c)
        d << (t->item(r, c) ? t->item(r, c)->text() : QString());
  }
  return d.join(QLatin1Char('|'));
}

// Every named control of the page that shows, by name.
std::map<QString, QString> shownPage(TForm_Main &w) {
  std::map<QString, QString> all;
  // Not Qt's own parts: a tab bar's scroll buttons, for one, keep whatever enabled state a
  // narrower layout gave them while they stay hidden (Qt sets it only while they show).
  for (QWidget *c : w.PageCtrl_Config->currentWidget()->findChildren<QWidget *>())
    if (!c->objectName().isEmpty() && !c->objectName().startsWith(QLatin1String("qt_")) &&
        !qobject_cast<QTabBar *>(c->parentWidget()))
      all[c->objectName()] = describe(c);
  return all;
}

struct ShownWindow {
  WindowEnv env;
  std::unique_ptr<TForm_Main> w;

  explicit ShownWindow(bool later) {
    writeSettings();
    EXPECT_EQ(UnlockPassword::store(env.dir.path(), kPassword, 64), UnlockPassword::StoreResult::Ok);
    TFormMainEnv e = env.env();
    e.deferHiddenPages = later;
    w = std::make_unique<TForm_Main>(e);
    w->Timer_Time->stop();
    w->Page_Config->Timer_Start->stop();
    w->resize(w->minimumSize());
  }
  // Saved settings the service pages take: the history address option, the Chinese language.
  void writeSettings() {
    env.writeFile(QStringLiteral("Config.zvini"),
                  "[SystemPar]\r\nLanguage=1\r\nRtdsWithAdrFlg=1\r\nBatteryType=1\r\n");
  }
  void show() {
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
  }
  void language(bool chinese) {
    w->Page_Config->CBox_Language->setCurrentIndex(chinese ? 1 : 0);
    w->Page_Config->CBox_LanguageChange();
  }
  void unlock() {
    w->Page_Param->Edit_SetParPwd->setText(kPassword);
    w->Page_Param->Edit_SetParPwdKeyUp();
    w->Page_Device->Edit_CalDataPwd->setText(kPassword);
    w->Page_Device->Edit_CalDataPwdKeyUp();
    w->Page_Upgrade->Edit_PrUpPwd->setText(kPassword);
  }
};

// The page that shows in both windows: its controls, and its picture.
void expectSameShownPage(ShownWindow &early, ShownWindow &later, const char *when) {
  const int index = early.w->PageCtrl_Config->currentIndex();
  ASSERT_EQ(later.w->PageCtrl_Config->currentIndex(), index);
  // Layouts and paints run from the event loop: give them until both pages agree (bounded),
  // then judge (what differs after the bound is reported below).
  (void)QTest::qWaitFor(
      [&] {
        return shownPage(*early.w) == shownPage(*later.w) &&
               early.w->PageCtrl_Config->grab().toImage() == later.w->PageCtrl_Config->grab().toImage();
      },
      5000);
  {
    const auto a = shownPage(*early.w), b = shownPage(*later.w);
    ASSERT_EQ(a.size(), b.size()) << when;
    for (const auto &control : a) {
      ASSERT_EQ(b.count(control.first), 1u) << when << ": " << control.first.toStdString();
      EXPECT_EQ(b.at(control.first).toStdString(), control.second.toStdString()) << when;
    }
    // The pages (the status line below blinks on its own timer).
    const QImage pa = early.w->PageCtrl_Config->grab().toImage(),
                 pb = later.w->PageCtrl_Config->grab().toImage();
    EXPECT_TRUE(pa == pb) << when << ": page " << index << " draws differently";
    const QString shots = qEnvironmentVariable("ORVANE_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
      const QString name = shots + QString::asprintf("/later_%s_page%d_", when, index);
      pa.save(name + QStringLiteral("early.png"));
      pb.save(name + QStringLiteral("later.png"));
    }
  }
}

void expectSamePages(ShownWindow &early, ShownWindow &later, const char *when) {
  for (QWidget *page : {early.w->TabSheet_BatInfo, early.w->TabSheet_SetPar, early.w->TabSheet_HistroyData,
                        early.w->TabSheet_CalibrationData, early.w->TabSheet_ProgramUpgrade}) {
    const int index = early.w->PageCtrl_Config->indexOf(page);
    early.w->PageCtrl_Config->setCurrentIndex(index);
    later.w->PageCtrl_Config->setCurrentIndex(index);
    expectSameShownPage(early, later, when);
  }
}

} // namespace

// The later pages are built when their tab is first chosen, after a language switch; then
// unlocked and switched back, they stay the same as the early ones at every step.
TEST(PagesLater, BuiltWhenTheirTabIsChosenTheyMatchEarlyPages) {
  ShownWindow early(false), later(true);
  EXPECT_NE(early.w->Page_Param->Edit_SetParPwd, nullptr);
  EXPECT_NE(early.w->Page_BatInfo->SGrid_CellInfo, nullptr);
  EXPECT_EQ(later.w->Page_Param->Edit_SetParPwd, nullptr);
  EXPECT_EQ(later.w->Page_BatInfo->SGrid_CellInfo, nullptr);
  EXPECT_EQ(later.w->findChild<QWidget *>(QStringLiteral("GBox_ProPara")), nullptr);
  // The saved settings and the rest of the window do not wait for the pages.
  EXPECT_TRUE(later.w->Context->LanguageFlg);
  EXPECT_TRUE(later.w->RtdsWithAdrFlg);
  EXPECT_EQ(later.w->Page_Config->CBox_BatType->currentIndex(), 1);

  for (ShownWindow *s : {&early, &later})
    s->language(false);
  EXPECT_EQ(later.w->Page_Param->Edit_SetParPwd, nullptr);
  // Shown, its first frame not yet drawn: the tab builds the pages into a page that shows.
  later.w->show();
  later.w->PageCtrl_Config->setCurrentWidget(later.w->TabSheet_ProgramUpgrade);
  ASSERT_NE(later.w->Page_Param->Edit_SetParPwd, nullptr);
  EXPECT_EQ(later.w->Page_BatInfo->SGrid_CellInfo, nullptr);
  early.w->PageCtrl_Config->setCurrentWidget(early.w->TabSheet_ProgramUpgrade);
  for (ShownWindow *s : {&early, &later})
    s->show();
  expectSameShownPage(early, later, "english_first");
  // The battery-information tab builds its page, in the language of the moment.
  early.w->PageCtrl_Config->setCurrentWidget(early.w->TabSheet_BatInfo);
  later.w->PageCtrl_Config->setCurrentWidget(later.w->TabSheet_BatInfo);
  ASSERT_NE(later.w->Page_BatInfo->SGrid_CellInfo, nullptr);
  expectSameShownPage(early, later, "english_batinfo_first");
  expectSamePages(early, later, "english");

  for (ShownWindow *s : {&early, &later})
    s->unlock();
  expectSamePages(early, later, "english_unlocked");
  for (ShownWindow *s : {&early, &later})
    s->language(true);
  expectSamePages(early, later, "chinese_unlocked");
}

// Nobody choosing a tab: the pages come right after the first frame, in Chinese and locked.
TEST(PagesLater, BuiltAfterTheFirstFrameTheyMatchEarlyPages) {
  ShownWindow early(false), later(true);
  EXPECT_FALSE(early.w->windowIcon().isNull());
  EXPECT_TRUE(later.w->windowIcon().isNull()); // the icon too comes after the first frame
  for (ShownWindow *s : {&early, &later})
    s->show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return later.w->Page_Param->Edit_SetParPwd != nullptr; }, 5000));
  ASSERT_NE(later.w->Page_BatInfo->SGrid_CellInfo, nullptr);
  EXPECT_EQ(later.w->windowIcon().pixmap(64).toImage(), early.w->windowIcon().pixmap(64).toImage());
  EXPECT_TRUE(later.w->Context->LanguageFlg);
  expectSameShownPage(early, later, "chinese_first_frame"); // the configuration page
  expectSamePages(early, later, "chinese");
}

// The pages are built a step at a time, one step a pass of the event loop, so the window answers
// between the steps. A tab chosen with its pages part-built finishes them, and they match.
TEST(PagesLater, PartBuiltWhenTheirTabIsChosenTheyMatchEarlyPages) {
  ShownWindow early(false), later(true);
  early.show();
  later.w->show();
  // Pass by pass up to the parameter page's controls: the other service pages are not made yet.
  const auto paraGroup = [&] { return later.w->findChild<QWidget *>(QStringLiteral("GBox_ProPara")); };
  QElapsedTimer clock;
  clock.start();
  while (!paraGroup() && clock.elapsed() < 10000)
    QCoreApplication::processEvents();
  ASSERT_NE(paraGroup(), nullptr);
  ASSERT_TRUE(later.w->BatInfoPageBuilt());
  ASSERT_FALSE(later.w->ServicePagesBuilt()) << "the pages were built in one pass of the event loop";
  EXPECT_EQ(later.w->Page_Upgrade->Edit_PrUpPwd, nullptr);
  later.w->PageCtrl_Config->setCurrentWidget(later.w->TabSheet_SetPar);
  ASSERT_TRUE(later.w->ServicePagesBuilt());
  early.w->PageCtrl_Config->setCurrentWidget(early.w->TabSheet_SetPar);
  expectSameShownPage(early, later, "part_built");
  expectSamePages(early, later, "part_built_all");
}

// The battery-information page's first step only decodes its picture: its tab chosen right after
// that builds the page whole, and it matches one built in FormCreate.
TEST(PagesLater, BatteryPageChosenAfterItsPictureStepMatchesEarlyPage) {
  ShownWindow early(false), later(true);
  early.show();
  later.w->show();
  QElapsedTimer clock;
  clock.start();
  while (later.w->Page_BatInfo->StandingPic.isNull() && clock.elapsed() < 10000)
    QCoreApplication::processEvents();
  ASSERT_FALSE(later.w->Page_BatInfo->StandingPic.isNull());
  ASSERT_EQ(later.w->Page_BatInfo->SGrid_CellInfo, nullptr)
      << "the picture and the page were made in one pass of the event loop";
  later.w->PageCtrl_Config->setCurrentWidget(later.w->TabSheet_BatInfo);
  ASSERT_TRUE(later.w->BatInfoPageBuilt());
  early.w->PageCtrl_Config->setCurrentWidget(early.w->TabSheet_BatInfo);
  expectSameShownPage(early, later, "batinfo_after_picture");
  EXPECT_TRUE(later.w->Page_BatInfo->StandingPic == early.w->Page_BatInfo->StandingPic);
}
