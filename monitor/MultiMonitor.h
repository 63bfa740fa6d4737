#pragma once
// Orvane's main window, a shell: the tabs, the status line, the frame log and the panes, the
// language switch and closing. The program's context (AppContext.h) owns the line, the settings,
// the language, the live monitor and the environment seams; the window makes one and hands it to
// its pages (pages/), each of which owns its controls, state, handlers and captions. Control
// names are member names and objectName()s. The methods live in FormMain_*.cpp by concern.
// Timer slots (Timer_HintTimer, Timer_HintStampTimer, Timer_TimeTimer) are public and may be
// called directly; the QTimer members can be stopped to keep them quiet.
#include <QColor>
#include <QMainWindow>
#include <QMessageBox>
#include <QString>
#include <cstdint>
#include <memory>

#include "AppContext.h"

class QLabel;
class QSplitter;
class QTabWidget;
class QTextEdit;
class QTimer;
class AnsiCodec;
class UpgradePage; // the upgrade page (pages/UpgradePage.h)
class ConfigPage;  // the configuration page (pages/ConfigPage.h)
class ParamPage;   // the parameter page (pages/ParamPage.h)
class DevicePage;  // the service configuration page (pages/DevicePage.h)
class HistoryPage; // the history page (pages/HistoryPage.h)
class BatInfoPage; // the battery-information page (pages/BatInfoPage.h)

class TForm_Main : public QMainWindow {
  Q_OBJECT
public:
  explicit TForm_Main(const TFormMainEnv &env = TFormMainEnv(), QWidget *parent = nullptr);
  ~TForm_Main() override;

  // ---- the program's context ----
  std::unique_ptr<AppContext> Context;
  // Shorthands of the context for the window's own code.
  QString ProgramDir() const { return Context->ProgramDir(); }
  QDateTime Now() const { return Context->Now(); }
  uint32_t LocalTimeSecondsNow() const { return Context->LocalTimeSecondsNow(); }
  const AnsiCodec &Codec() const { return Context->Codec(); }
  QString Tr(const char *zh, const char *en) const { return Context->Tr(zh, en); }
  QMessageBox::StandardButton ShowMessageBox(QMessageBox::Icon icon, const QString &title,
                                             const QString &text, QMessageBox::StandardButtons buttons) {
    return Context->ShowMessageBox(icon, title, text, buttons);
  }

  // ---- window state ----
  bool RtdsWithAdrFlg = false;
  QString HintText;
  int HintBlinkCnt = 0;
  uint32_t HintTime = 0;
  int FrameLogHeight = 120;

  // ---- life cycle ----
  void FormCreate();
  bool FormClose(); // false: the window stays open
  void FormDestroy();

  // ---- status line, panes, frame log, clock ----
  void HintInfoDisp(const QString &text, MsgKind kind);
  // Whether the status line shows the message text whole (its prefix and time stamp included).
  bool HintFits(const QString &text) const;
  // The present message's tooltip, until the next message or its expiry.
  void HintTipSet(const QString &tip);
  void REditCommFrameDisp(const QString &text, MsgKind kind);
  // Puts the status line's "Status:" prefix into the current language, keeping the message.
  void HintLanguageSwitch();
  void FrameLogShow(bool on); // the frame log shown or hidden (the configuration page's switch)
  void CommDispHeightAdj();

  // ---- languages and layout ----
  void IntfaceSwitchLanguage();
  int GetCtrlLeft(QWidget *label) const;
  void CtrlPosAdj();
  void PageCtrl_ConfigResize();
  void SBox_InfoResize();
  // The battery-information page, and the parameter, history, service configuration and upgrade
  // pages: each built once, in the current language (the service pages locked), with FormCreate's
  // settings; code that reaches their controls from outside the pages calls these first.
  void BatInfoPageEnsure();
  bool BatInfoPageBuilt() const { return batInfoStepsDone_ == kBatInfoPageSteps; }
  void ServicePagesEnsure();
  bool ServicePagesBuilt() const { return serviceStepsDone_ == kServicePagesSteps; }

  // ---- controls: main frame ----
  QTabWidget *PageCtrl_Config = nullptr;
  QWidget *TabSheet_Config = nullptr, *TabSheet_BatInfo = nullptr, *TabSheet_SetPar = nullptr,
          *TabSheet_HistroyData = nullptr, *TabSheet_CalibrationData = nullptr,
          *TabSheet_ProgramUpgrade = nullptr;
  QSplitter *Split_Main = nullptr;
  QWidget *SBox_CommDisp = nullptr, *SBox_Status = nullptr, *SBox_Info = nullptr;
  QTextEdit *REdit_CommFrame = nullptr;
  QLabel *Label_Hint = nullptr, *Label_BmsVer = nullptr, *Label_Time = nullptr;

  // ---- the pages: each is its tab's widget (Page_Config is TabSheet_Config, and so on) ----
  ConfigPage *Page_Config = nullptr;
  BatInfoPage *Page_BatInfo = nullptr; // the multi-pack tab and the live poll's displays included
  ParamPage *Page_Param = nullptr;
  HistoryPage *Page_History = nullptr;
  DevicePage *Page_Device = nullptr;
  UpgradePage *Page_Upgrade = nullptr;

  // ---- timers ----
  QTimer *Timer_Hint = nullptr;      // 500 ms: status blink
  QTimer *Timer_HintStamp = nullptr; // 100 ms: status expiry
  QTimer *Timer_Time = nullptr;      // 500 ms: clock

public slots:
  void Timer_HintTimer();
  void Timer_HintStampTimer();
  void Timer_TimeTimer();

protected:
  bool event(QEvent *event) override;
  void closeEvent(QCloseEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void BuildWindow();
  void BuildBottomPanel();
  QWidget *BatInfoPageCreate(); // the battery-information page, empty until BatInfoPageEnsure()
  QWidget *UpgradePageCreate(); // the upgrade page, empty until ServicePagesEnsure()
  QWidget *ParamPageCreate();   // the parameter page, empty until ServicePagesEnsure()
  QWidget *DevicePageCreate();  // the service configuration page, empty until ServicePagesEnsure()
  QWidget *HistoryPageCreate(); // the history page, empty until ServicePagesEnsure()
  void ConnectSignals();
  void ContextHooksSet(); // what the window does for the context (FormMain_ContextHooks.cpp)
  int HintRoomPx() const; // the status box's width right of the status text's start
  void HintLabelSize();   // the status label sized to its text
  bool destroyed_ = false;
  bool servicePagesBuilt_ = false;
  // The late pages are built in steps (FormMain_LatePages.cpp): how many of each group are done.
  static constexpr int kBatInfoPageSteps = 2, kServicePagesSteps = 6;
  int batInfoStepsDone_ = 0, serviceStepsDone_ = 0;
  bool batInfoStepRunning_ = false, serviceStepRunning_ = false, latePagesQueued_ = false;
  bool LatePageStep(bool batInfo); // runs the group's next step; false once none is left
  void LatePagesBuildNext();       // one step now, the next from a later pass of the event loop
  void WindowIconSet();

public:
  // A click on a page tab (after the page changed): the battery-information page starts the live
  // monitor; any page but the configuration page locks the language.
  void PageCtrl_ConfigMouseUp();
  // The BMS version the monitor read, in the information box.
  void BmsVersionShow(const QString &version);
  void ServiceStateFree(); // FormDestroy: upgrade image and history tables
};
