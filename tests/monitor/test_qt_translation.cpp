// Qt's own buttons and dialogs follow Orvane's language, as its captions do.
#include "window_fixture.h"

#include <QComboBox>
#include <QMessageBox>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {
// Makes a new message box on each call, so its Yes and Cancel captions are the ones Qt gives at
// that moment; joining them with a bar lets one comparison check both.
QString yesAndCancel() {
  QMessageBox box;
  box.setStandardButtons(QMessageBox::Yes | QMessageBox::Cancel);
  return box.button(QMessageBox::Yes)->text() + "|" + box.button(QMessageBox::Cancel)->text();
}
} // namespace

TEST(WindowQtTexts, FollowTheChosenLanguageBothWays) {
  WindowEnv env;
  auto w = env.window();
  EXPECT_FALSE(w->Context->LanguageFlg);
  EXPECT_EQ(yesAndCancel(), "&Yes|Cancel");
  // Setting the list index alone changes nothing; the language is applied only when the change
  // handler below runs.
  w->Page_Config->CBox_Language->setCurrentIndex(1);
  w->Page_Config->CBox_LanguageChange();
  ASSERT_TRUE(w->Context->LanguageFlg);
  EXPECT_EQ(yesAndCancel(), QString::fromUtf8("是(&Y)|取消"));
  // The way back matters too: Qt's captions must return to English rather than stay Chinese.
  w->Page_Config->CBox_Language->setCurrentIndex(0);
  w->Page_Config->CBox_LanguageChange();
  EXPECT_EQ(yesAndCancel(), "&Yes|Cancel");
}
