// Wiring of the controls' signals to the handlers, and the window events that drive layout and
// closing.
#include "MultiMonitor.h"

#include "ConfigPage.h"

#include <QCloseEvent>
#include <QTabWidget>
#include <QTimer>

void TForm_Main::ConnectSignals() {
  connect(Context.get(), &AppContext::languageChanged, this, [this] { IntfaceSwitchLanguage(); });
  connect(Page_Config, &ConfigPage::frameLogShown, this, [this](bool on) { FrameLogShow(on); });
  connect(Page_Config, &ConfigPage::recordFilesChosen, this, [this] { CBox_NumOfRFChange(); });
  // The page is already the current one when a click on its tab is handled.
  connect(
      PageCtrl_Config, &QTabWidget::tabBarClicked, this, [this] { PageCtrl_ConfigMouseUp(); },
      Qt::QueuedConnection);
  connect(Timer_Hint, &QTimer::timeout, this, &TForm_Main::Timer_HintTimer);
  connect(Timer_HintStamp, &QTimer::timeout, this, &TForm_Main::Timer_HintStampTimer);
  connect(Timer_Time, &QTimer::timeout, this, &TForm_Main::Timer_TimeTimer);
  connect(Timer_BatInfo, &QTimer::timeout, this, [this] { Timer_BatInfoTimer(); });
  connect(Timer_ClrBatInfo, &QTimer::timeout, this, [this] { Timer_ClrBatInfoTimer(); });
  // A page chosen before its controls were built gets them now (the pages connect their own
  // signals when they are built).
  connect(PageCtrl_Config, &QTabWidget::currentChanged, this, [this](int page) {
    const QWidget *sheet = PageCtrl_Config->widget(page);
    if (sheet == TabSheet_BatInfo)
      BatInfoPageEnsure();
    else if (sheet && sheet != TabSheet_Config)
      ServicePagesEnsure();
  });
}

void TForm_Main::closeEvent(QCloseEvent *event) {
  if (FormClose())
    event->accept();
  else
    event->ignore();
}

void TForm_Main::resizeEvent(QResizeEvent *event) {
  QMainWindow::resizeEvent(event);
  PageCtrl_ConfigResize();
}

bool TForm_Main::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() == QEvent::Resize) {
    if (watched == SBox_Info || watched == SBox_CommDisp)
      SBox_InfoResize();
  }
  return QMainWindow::eventFilter(watched, event);
}
