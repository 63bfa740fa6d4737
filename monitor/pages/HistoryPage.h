#pragma once
// The history page: the configuration file, the store information, reading one app entry by entry
// into a CSV file, the manual commands, and the viewer of saved CSV files ("From file"). The page
// is the tab's own widget; its controls are built on Build(), once, when the window builds its late
// pages. It reaches the rest of the program only through the page host and the shell's hooks
// below.
#include "DisplayPace.h"
#include "HDConfig.h"
#include "HDReader.h"
#include "HDStoreInfo.h"
#include "PageHost.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>

class AnsiCodec;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QTextEdit;
class QTimer;

// The configuration in use, the store-information pass, the read, the viewer's own lines, the
// page's timers and the waits tests shorten.
struct HistoryState {
  HDConfig cfg;                      // the configuration in use (valid while HDCfgLoadFlg)
  HDStoreInfoPass storeInfo;         // the store-information pass
  HDReadMachine reader;              // the read by entry; its lines are the reader's line store
  QList<QByteArray> viewerLines;     // the file shown by the viewer, header first
  QTimer *Timer_StoreInfo = nullptr; // 100 ms while a store-information pass runs
  QTimer *Timer_HD_Coll = nullptr;   // while a read runs: see collIntervalMs
  // The read's timer between ticks that wait (the start, the quiet after the terminate request);
  // an exchange follows the one before it at once, the event loop turning in between.
  int collIntervalMs = 10;
  int32_t waitMs = kHDReplyWaitMs; // wait for every history reply (tests shorten it)
  // The read's elapsed time, entry count and progress: drawn at their rate, and always when the
  // read starts, ends or stops.
  DisplayPace progressPace;
  uint32_t elapsedMs = 0;      // the read's elapsed time at its last tick
  QString csvFolder;           // where CSV files go; empty: the process's current folder
  bool dumpPasswordOk = false; // the password box holds the unlock password
};

// What the page needs of the window's shell.
struct HistoryPageHooks {
  // The address option ("RTDS Communication with address"), a setting the window keeps and saves:
  // read whenever the page talks or saves, reported when the box is clicked.
  std::function<bool()> addressOption;
  std::function<void(bool on)> addressOptionChanged;
};

// Why a running read is stopped before its end.
enum class HDStopReason { Manual, NewConfiguration };

class HistoryPage : public QWidget {
public:
  HistoryPage(PageHost &host, const HistoryPageHooks &hooks, QWidget *parent = nullptr);

  // Builds the controls in the current language, with FormCreate's settings, "From device" shown.
  void Build();
  bool Built() const { return built_; }
  // Captions, lists and placement in the host's language (nothing before Build()).
  void LanguageChange();
  // Places the views chosen by the source buttons in the page's size.
  void HistoryLayout();
  // FormDestroy: a running read stops and keeps what it collected; the timers stop.
  void HistoryStateFree();

  // Handlers.
  void But_HD_OpenCfgFileClick();
  void CBox_HD_AppIDChange();
  void But_HD_RBEStartClick();
  void But_HD_OCExecuteClick();
  void ChBox_RtdsWithAdrClick();
  void CBox_TargetAdrHChange();
  void RBut_FromDevClick();
  void RBut_FromFileClick();
  void But_HD_OpenHDFileClick();
  void CBox_DispSecitonChange();
  void Timer_StoreInfoTimer();
  void Timer_HD_CollTimer();

  // The five store-information boxes.
  void HDStoreInfoShow(const HDStoreInfo &info);
  // A running read stops and keeps what it collected.
  void HDReadStopAndSave(HDStopReason reason = HDStopReason::Manual);
  // The page's history line: the host's link, the address option, the wait, the frame dump.
  HDLine HistoryLine();

  HistoryState History;
  bool HDGridFocusFlg = false;
  int HDAppCnt = 0;
  int HDDataCnt = 0;
  bool HDCfgLoadFlg = false;
  uint8_t RtdsTgtAdr = 1; // the target address while the address option is on
  QString OpenDlg_HD_Cfg; // initial folder of the configuration's open dialog: the program's folder

  // ---- controls ----
  QWidget *SBox_HistoricalData = nullptr, *SBox_HisDataCtrl = nullptr;
  QLabel *Label_HisDataPwd = nullptr, *Label_HD_DispSection = nullptr, *Label_TargetAdrH = nullptr;
  QLineEdit *Edit_HisDataPwd = nullptr;
  QRadioButton *RBut_FromDev = nullptr, *RBut_FromFile = nullptr;
  QPushButton *But_HD_OpenHDFile = nullptr, *But_HD_OpenCfgFile = nullptr, *But_HD_RBEStart = nullptr,
              *But_HD_OCExecute = nullptr;
  QComboBox *CBox_DispSeciton = nullptr, *CBox_TargetAdrH = nullptr, *CBox_HD_AppID = nullptr,
            *CBox_HD_MOOC = nullptr;
  QCheckBox *ChBox_RtdsWithAdr = nullptr;
  QGroupBox *GBox_HD_Cfg = nullptr, *GBox_HDSaveInfo = nullptr, *GBox_HD_EntryRead = nullptr,
            *GBox_HD_MOODT = nullptr;
  QLabel *Label_HD_CfgFile = nullptr, *Label_HD_AppID = nullptr, *Label_AppTQ = nullptr,
         *Label_HD_CSApp = nullptr, *Label_HD_SLS = nullptr, *Label_HD_DTS = nullptr, *Label_HD_CES = nullptr,
         *Label_HD_NOVE = nullptr, *Label_HD_ADL = nullptr, *Label_HD_MNOE = nullptr, *Label_HD_EF = nullptr,
         *Label_HD_TO = nullptr, *Label_HD_NOECR = nullptr, *Label_HD_ERP = nullptr,
         *Label_HD_ConsumeTime = nullptr, *Label_HD_MOOC = nullptr, *Label_HD_MO_TO = nullptr;
  QLineEdit *Edit_HD_CfgFile = nullptr, *Edit_HD_AppTQ = nullptr, *Edit_HD_CSApp = nullptr,
            *Edit_HD_SLS = nullptr, *Edit_HD_DTS = nullptr, *Edit_HD_CES = nullptr, *Edit_HD_NOVE = nullptr,
            *Edit_HD_ADL = nullptr, *Edit_HD_MNOE = nullptr, *Edit_HD_EF = nullptr, *Edit_HD_TO = nullptr,
            *Edit_HD_NOECR = nullptr, *Edit_HD_MO_StartEntry = nullptr, *Edit_HD_MO_EndEntry = nullptr;
  QProgressBar *PBar_HD_ERP = nullptr;
  QTableWidget *SGrid_HistoricalData = nullptr;
  QTextEdit *REdit_HD_Info = nullptr;
  QPlainTextEdit *HDCsvMemo = nullptr;

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  QString Tr(const char *zh, const char *en) const;
  const AnsiCodec &Codec() const { return host_.pageCodec(); }
  bool AddressOption() const { return hooks_.addressOption && hooks_.addressOption(); }
  void BuildControls(); // HistoryPageBuild.cpp
  void CaptionsApply();
  void OperationListFill(); // the manual commands in the host's language
  void SignalsConnect();
  void Init(); // FormCreate's settings of the controls
  void CtrlPosAdj();
  // Read (HistoryPageRead.cpp).
  void HD_RBEStopDisp();
  void HD_ConsumeTimeDisp(uint32_t ms);
  // Elapsed time, entries received and progress, when due at `now` or when `force`d.
  void HDProgressShow(uint32_t now, bool force);
  void HDCsvSave();
  void HDReadFinish();
  void HDMissingReport();
  // Viewer (HistoryPageView.cpp).
  void HD_SectionListFill(int entries);
  void HD_SectionDisp(int section);

  PageHost &host_;
  HistoryPageHooks hooks_;
  bool built_ = false;
};
