// Start-up lists and hidden controls, the close question, and the exception box of the
// application object.
#include "window_fixture.h"

#include "BatInfoPage.h"
#include "DevicePage.h"
#include "FormMain_Application.h"
#include "HistoryPage.h"
#include "ParamPage.h"
#include "UpgradePage.h"
#include "Warning.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <gtest/gtest.h>
#include <stdexcept>

// Checks the state right after construction: the minimum size, a hint reporting the library as
// loaded, the address lists and their default picks, the cell count list, and which service
// controls start hidden.
TEST(WindowLifecycle, CreateFillsListsHidesServiceControlsAndReportsTheLibrary) {
  WindowEnv env;
  auto w = env.window();
  EXPECT_EQ(w->minimumSize(), QSize(1024, 720));
  EXPECT_EQ(hintWithoutStamp(*w), "Status: \"Comm.dll\" Loaded successfully");
  EXPECT_EQ(w->Page_BatInfo->CBox_PacksNumber->count(), 16);
  EXPECT_EQ(w->Page_BatInfo->CBox_PacksNumber->currentText(), "1");
  // Each of the four target address lists has 16 entries starting at "0", and its current index is
  // 1, so the address picked by default is "1".
  for (QComboBox *list : {w->Page_BatInfo->CBox_StartAdr, w->Page_Device->CBox_TargetAdrC,
                          w->Page_Param->CBox_TgtAdrPar, w->Page_History->CBox_TargetAdrH}) {
    EXPECT_EQ(list->count(), 16);
    EXPECT_EQ(list->itemText(0), "0");
    EXPECT_EQ(list->currentIndex(), 1);
  }
  // The cell count list starts at "12" and has 13 entries.
  EXPECT_EQ(w->Page_Device->CBox_CellCnt->itemText(0), "12");
  EXPECT_EQ(w->Page_Device->CBox_CellCnt->count(), 13);
  EXPECT_EQ(w->Page_Upgrade->CBox_DevType->currentText(), "10");
  EXPECT_EQ(w->Page_Upgrade->CBox_DevAdr->currentText(), "1");
  // Tab index 2 of the battery info page control is left out of the tab bar.
  EXPECT_FALSE(w->Page_BatInfo->PageCtrl_BatInfo->isTabVisible(2)) << "the record page stays hidden";
  EXPECT_EQ(w->PageCtrl_Config->currentWidget(), w->TabSheet_Config);
  for (QWidget *hidden : std::initializer_list<QWidget *>{
           w->Page_Param->GBox_ParImpExp, w->Page_Param->GBox_ParOprSingle,
           w->Page_Param->But_ProtectParWholeWrite, w->Page_Device->GBox_CfgCap,
           w->Page_Upgrade->GBox_FileCreate, w->Page_Device->But_Sleep, w->Page_Device->GBox_PcsCommPro,
           w->Page_Device->GBox_DevMaInfo, w->Page_Device->But_SysReboot, w->Page_BatInfo->But_SingleAddition,
           w->Page_Param->Edit_SetValue, w->Page_History->But_HD_OpenHDFile,
           w->Page_History->CBox_DispSeciton, w->Page_History->Edit_HD_MO_StartEntry,
           w->Page_History->Label_TargetAdrH})
    EXPECT_TRUE(hidden->isHidden()) << hidden->objectName().toStdString();
  // The whole read button stays visible although the whole write button above is hidden; reads
  // need no unlocking.
  EXPECT_FALSE(w->Page_Param->But_ProtectParWholeRead->isHidden());
  // The upgrade page's dialog start folder is the program folder, and that folder lies inside the
  // test's temporary directory.
  EXPECT_EQ(w->Page_Upgrade->OpenDlg_Main, w->ProgramDir());
  EXPECT_TRUE(w->ProgramDir().startsWith(env.dir.path()));
}

// The library name points at a file that does not exist, so loading fails, and every path that
// could reach the library runs without calling it.
TEST(WindowLifecycle, MissingLibraryIsReportedAndNothingCallsIt) {
  WindowEnv env;
  // Language=1 makes the window start in Chinese, as the hint texts below show.
  env.writeFile("Config.zvini", "[SystemPar]\nLanguage=1\n");
  TFormMainEnv e = env.env();
  e.commLibraryDir = env.dir.path();
  e.commLibraryName = QStringLiteral("libCommAbsent.so");
  {
    TForm_Main w(e);
    EXPECT_FALSE(w.Context->Link.commApiOk);
    EXPECT_EQ(hintWithoutStamp(w), QString::fromUtf8("状态: \"Comm.dll\" 加载失败"));
    EXPECT_EQ(labelColor(w.Label_Hint), QColor(255, 0, 0));
    w.Page_Config->But_ConnectClick();
    EXPECT_EQ(hintWithoutStamp(w), QString::fromUtf8("状态: \"Comm.dll\" 不存在或有问题!"));
    // With the monitor running, a close asks its question; answering No makes FormClose return
    // false.
    w.Context->Monitor->start();
    env.answer = QMessageBox::No;
    EXPECT_FALSE(w.FormClose());
    w.Context->StopBatInfoReopenComm();
    EXPECT_TRUE(w.Context->Monitor->stopped());
    // Nothing above may reach the missing library; the window ends without calling it either.
  }
  EXPECT_TRUE(env.readFile("Config.zvini").contains("Language=1"));
}

TEST(WindowLifecycle, CloseAsksOnlyWhileTheMonitorRuns) {
  WindowEnv env;
  FakeComm fake;
  auto w = env.window();
  w->Context->Link.commApi = &fake;
  w->Context->Link.commApiOk = true;

  // With the monitor stopped, FormClose returns true and asks nothing.
  EXPECT_TRUE(w->FormClose());
  EXPECT_TRUE(env.questions.isEmpty());

  w->Context->Monitor->start();
  env.answer = QMessageBox::No;
  EXPECT_FALSE(w->FormClose());
  // Each question is recorded as "title|text".
  EXPECT_EQ(env.questions, QStringList({"Warning|Are you sure you want to close the program?"}));
  EXPECT_FALSE(w->Context->Link.readsForbidden);
  EXPECT_TRUE(w->Context->Monitor->pollTimer.isActive()) << "the monitor goes on";
  // The refused close still counts one call on the fake's forceExits counter.
  EXPECT_EQ(fake.forceExits, 1);

  // LanguageFlg switches the question to Chinese; the window is shown so close() goes through its
  // close event.
  w->Context->LanguageFlg = true;
  env.answer = QMessageBox::Yes;
  w->show();
  EXPECT_TRUE(w->close());
  EXPECT_EQ(env.questions.last(), QString::fromUtf8("警告|确定关闭程序?"));
  // After an accepted close, reads stay forbidden and the poll timer is stopped.
  EXPECT_TRUE(w->Context->Link.readsForbidden) << "receiving stays forbidden";
  EXPECT_FALSE(w->Context->Monitor->pollTimer.isActive());
}

// deliver returns false when the callable throws and passes the message to show; a thrown
// non-standard value shows an empty message; a callable returning true gives true and shows
// nothing.
TEST(WindowLifecycle, EscapedExceptionIsShownAndDeliveryGoesOn) {
  QStringList shown;
  const auto show = [&](const QString &m) { shown << m; };
  EXPECT_FALSE(OrvaneApplication::deliver([]() -> bool { throw std::runtime_error("grid index"); }, show));
  EXPECT_FALSE(OrvaneApplication::deliver([]() -> bool { throw 42; }, show));
  EXPECT_TRUE(OrvaneApplication::deliver([] { return true; }, show));
  EXPECT_EQ(shown, QStringList({"grid index", ""}));
}

TEST(WindowLifecycle, WarningDialogWidensForLongTextAndCentresItsButton) {
  TForm_Warning warning;
  EXPECT_EQ(warning.windowTitle(), QString::fromUtf8("警告"));
  warning.FormSizeUpdate();
  EXPECT_EQ(warning.width(), 453);
  warning.SText_Main->setText(QString(200, QLatin1Char('W')));
  warning.FormSizeUpdate();
  // For 200 'W' characters the width is the text's x plus 800 plus 64, and the minimum equals the
  // maximum, so the width is fixed.
  EXPECT_EQ(warning.width(), warning.SText_Main->x() + 800 + 64);
  EXPECT_EQ(warning.minimumWidth(), warning.maximumWidth());
  // The button is centred: its x is half of the window width less the button width.
  EXPECT_EQ(warning.But_OK->x(), (warning.width() - warning.But_OK->width()) / 2);
  // Its picture is there when it shows, as the style's 48-pixel warning icon.
  warning.show();
  // ASSERT stops the test here, so the image comparison never runs on a null pixmap.
  ASSERT_FALSE(warning.Ima_Warning->pixmap(Qt::ReturnByValue).isNull());
  EXPECT_EQ(warning.Ima_Warning->pixmap(Qt::ReturnByValue).toImage(),
            warning.style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(48, 48).toImage());
}

TEST(WindowLifecycle, WindowHasItsIconAndCaption) {
  WindowEnv env;
  auto w = env.window();
  EXPECT_FALSE(w->windowIcon().isNull());
  EXPECT_EQ(w->windowTitle(), "Orvane_V2.7.3");
}
