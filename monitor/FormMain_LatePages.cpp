// The pages that do not show at start (battery information; parameters, history, service
// configuration, upgrade) are built apart from the rest of the window: at the end of FormCreate,
// or, when the program defers them, right after the window's first frame or when one of their
// tabs is chosen first. Nobody has opened them at start-up, so the first frame does not wait for
// their controls. After the first frame they are built in steps, one from each pass of the event
// loop, so the window answers clicks and repaints meanwhile; choosing a tab finishes its pages at
// once. Built late or early, a page looks and behaves the same: FormCreate's settings, the
// current language, locked.
#include "MultiMonitor.h"

#include "BatInfoPage.h"
#include "DevicePage.h"
#include "HistoryPage.h"
#include "PageLayout.h"
#include "ParamPage.h"
#include "UpgradePage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <initializer_list>

namespace {
// Shows what pages built while they show would have shown; the frame log stays last in the tab
// order, after the pages' controls, as when it was made last.
void showLatePages(TForm_Main &w, std::initializer_list<QWidget *> sheets) {
  // Controls made inside a page that already shows are not shown by it: show those the page
  // did not hide on purpose, as showing the page would have.
  for (QWidget *sheet : sheets) {
    if (!sheet->isVisible())
      continue;
    for (QWidget *child : sheet->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
      if (!child->isWindow() && !child->testAttribute(Qt::WA_WState_ExplicitShowHide))
        child->show();
  }
  QWidget::setTabOrder(w.previousInFocusChain(), w.REdit_CommFrame);
}
} // namespace

void TForm_Main::BatInfoPageEnsure() {
  while (LatePageStep(true)) {
  }
}

void TForm_Main::ServicePagesEnsure() {
  while (LatePageStep(false)) {
  }
}

bool TForm_Main::LatePageStep(bool batInfo) {
  // A step that reaches back here (through a handler it sets off) finds nothing to do, as a page
  // being built counts as built.
  bool &running = batInfo ? batInfoStepRunning_ : serviceStepRunning_;
  if (destroyed_ || running)
    return false;
  int &done = batInfo ? batInfoStepsDone_ : serviceStepsDone_;
  // The service pages: their controls page by page, then (counting as built from there on)
  // FormCreate's settings, then the captions, layout and showing.
  if (done >= (batInfo ? kBatInfoPageSteps : kServicePagesSteps))
    return false;
  running = true;
  const int step = done++;
  if (batInfo && step == 0) {
    // First the standing battery picture is decoded, which touches no control: a short step, so
    // that what waits on the event loop right after the first frame waits little.
    Page_BatInfo->StandingPicDecode();
  } else if (batInfo) {
    // The controls in one step: a page shown half-built (its tab chosen in between) would lay its
    // tab bar and labels out otherwise than one built whole.
    Page_BatInfo->Build();
    showLatePages(*this, {TabSheet_BatInfo});
  } else {
    const std::initializer_list<QWidget *> sheets = {TabSheet_SetPar, TabSheet_HistroyData,
                                                     TabSheet_CalibrationData, TabSheet_ProgramUpgrade};
    switch (step) {
    case 0:
      Page_Param->Build();
      break;
    case 1:
      Page_History->Build();
      break;
    case 2:
      Page_Device->Build();
      break;
    case 3:
      Page_Upgrade->Build();
      break;
    case 4:
      servicePagesBuilt_ = true;
      break;
    default:
      showLatePages(*this, sheets);
      PageCtrl_ConfigResize();
      break;
    }
  }
  running = false;
  return true;
}

void TForm_Main::LatePagesBuildNext() {
  if (LatePageStep(true) || LatePageStep(false))
    QTimer::singleShot(0, this, [this] { LatePagesBuildNext(); });
}

QWidget *TForm_Main::BatInfoPageCreate() {
  Page_BatInfo = new BatInfoPage(*Context, PageCtrl_Config);
  return Page_BatInfo;
}

QWidget *TForm_Main::UpgradePageCreate() {
  UpgradePageHooks hooks;
  hooks.frameLog = [this](const QString &text, MsgKind kind) { REditCommFrameDisp(text, kind); };
  Page_Upgrade = new UpgradePage(*Context, hooks, PageCtrl_Config);
  return Page_Upgrade;
}

QWidget *TForm_Main::ParamPageCreate() {
  ParamPageHooks hooks;
  hooks.languageRefresh = [this] { IntfaceSwitchLanguage(); };
  Page_Param = new ParamPage(*Context, hooks, PageCtrl_Config);
  return Page_Param;
}

QWidget *TForm_Main::HistoryPageCreate() {
  HistoryPageHooks hooks;
  // The address option is the window's setting, saved in "Config.zvini".
  hooks.addressOption = [this] { return RtdsWithAdrFlg; };
  hooks.addressOptionChanged = [this](bool on) { RtdsWithAdrFlg = on; };
  Page_History = new HistoryPage(*Context, hooks, PageCtrl_Config);
  return Page_History;
}

QWidget *TForm_Main::DevicePageCreate() {
  Page_Device = new DevicePage(*Context, PageCtrl_Config);
  return Page_Device;
}

bool TForm_Main::event(QEvent *event) {
  const bool handled = QMainWindow::event(event);
  // Deferred pages: built once the first frame is painted, from the event loop.
  if (event->type() == QEvent::Paint && Context->Env.deferHiddenPages && !latePagesQueued_) {
    latePagesQueued_ = true;
    QTimer::singleShot(0, this, [this] { WindowIconSet(); });
    QTimer::singleShot(0, this, [this] { LatePagesBuildNext(); });
  }
  return handled;
}
