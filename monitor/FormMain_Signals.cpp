// Wiring of the controls' signals to the handlers, the page tabs' clicks, and the window events
// that drive layout and closing.
#include "MultiMonitor.h"

#include "ConfigPage.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QTabWidget>
#include <QTimer>

void TForm_Main::ConnectSignals() {
  connect(Context.get(), &AppContext::languageChanged, this, [this] { IntfaceSwitchLanguage(); });
  connect(Page_Config, &ConfigPage::frameLogShown, this, [this](bool on) { FrameLogShow(on); });
  // The page is already the current one when a click on its tab is handled.
  connect(
      PageCtrl_Config, &QTabWidget::tabBarClicked, this, [this] { PageCtrl_ConfigMouseUp(); },
      Qt::QueuedConnection);
  connect(Timer_Hint, &QTimer::timeout, this, &TForm_Main::Timer_HintTimer);
  connect(Timer_HintStamp, &QTimer::timeout, this, &TForm_Main::Timer_HintStampTimer);
  connect(Timer_Time, &QTimer::timeout, this, &TForm_Main::Timer_TimeTimer);
  connect(Context->Monitor.get(), &live::LiveMonitor::ticked, this, [this](const live::PollTick &tick) {
    if (tick.versionRead)
      BmsVersionShow(tick.version);
  });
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

void TForm_Main::PageCtrl_ConfigMouseUp() {
  QWidget *page = PageCtrl_Config->currentWidget();
  if (page == TabSheet_BatInfo) {
    BatInfoPageEnsure(); // the monitor shows on the page
    Page_Config->CBox_Language->setEnabled(false);
    Context->Monitor->start();
  } else if (page != TabSheet_Config) {
    Page_Config->CBox_Language->setEnabled(false);
  }
}

void TForm_Main::BmsVersionShow(const QString &version) {
  const QString text = QStringLiteral("BMS: ") + version;
  Label_BmsVer->setText(text);
  // 8 pixels per character, or the text's own width where this system's font is wider.
  Label_BmsVer->resize(qMax(8 * int(text.size()), Label_BmsVer->sizeHint().width()), Label_BmsVer->height());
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
