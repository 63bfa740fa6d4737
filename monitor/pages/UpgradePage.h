#pragma once
// The upgrade page: the unlock box, creating a ".binc" file from a BIN or Intel HEX file, loading
// one, and the boot-loader runs ("Get Boot information", "Upgrade start"). The page is the tab's
// own widget; its controls are built on Build(), once, when the window builds its late pages.
// It reaches the rest of the program only through the page host and the shell's hook below.
#include "BootRun.h"
#include "DisplayPace.h"
#include "PageHost.h"
#include "UpgradeFrame.h"
#include "UpgradePackets.h"

#include <QByteArray>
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
class QProgressBar;
class QPushButton;
class QTextEdit;

// The loaded upgrade file with its packet fields, and the fields of the boot-loader runs.
struct UpgradeState {
  QByteArray UpgradeFileBuf; // the loaded ".binc" file as read; valid while plan.fileSizeBytes > 0
  UpgradePlan plan;
  uint32_t UpgradeStartTick = 0;
  int32_t replyWaitMs = kUpgradeReplyWaitMs; // wait for each boot-loader reply (tests shorten it)
  DisplayPace displayPace;                   // how often a run draws its labels, bar, elapsed time and log
};

// What the page needs of the window's shell.
struct UpgradePageHooks {
  std::function<void(const QString &text, MsgKind kind)> frameLog; // a line of the frame log
};

class UpgradePage : public QWidget {
public:
  UpgradePage(PageHost &host, const UpgradePageHooks &hooks, QWidget *parent = nullptr);

  // Builds the controls in the current language, with FormCreate's settings, locked.
  void Build();
  bool Built() const { return built_; }
  // Captions, texts and placement in the host's language (nothing before Build()).
  void LanguageChange();
  // FormDestroy: the loaded image goes.
  void UpgradeStateFree();

  // Handlers.
  void But_SaveFileErrPrClick();
  void But_FileLoadClick();
  void CBox_TypeClick();
  void Edit_PrUpPwdKeyUp();
  void But_GetBootParClick();
  void But_UpdateClick();
  void But_StopUpdateClick();
  void TimeConsumeDisp();
  // The file information labels after the packet size was set.
  void UpgradePlanLabelsDisp(const UpgradePlan &plan);

  UpgradeState Upgrade;
  // Initial folders of the open dialogs (BIN, HEX, ".binc"): the program's folder.
  QString OpenDlg_Create, OpenDlg_Load, OpenDlg_Main;

  // ---- controls ----
  QLabel *Label_PrUpPwd = nullptr, *Label_UpProgress = nullptr, *Label_TimeConsume = nullptr,
         *Label_File = nullptr, *Label_BootFileSize = nullptr, *Label_PktByteCnt = nullptr,
         *Label_ProjNum = nullptr, *Label_HwVer = nullptr, *Label_TotalPkt = nullptr,
         *Label_CurrentPkt = nullptr, *Label_DevType = nullptr, *Label_GetBootVer = nullptr,
         *Label_GetHwVer = nullptr, *Label_GetProjNum = nullptr, *Label_ProjNumErrPr = nullptr,
         *Label_HwVerErrPr = nullptr, *LabelSaveNameErrPr = nullptr;
  QLineEdit *Edit_PrUpPwd = nullptr, *Edit_File = nullptr, *Edit_ProjNumErrPr = nullptr,
            *Edit_HwVerErrPr = nullptr, *Edit_SaveNameErrPr = nullptr;
  QProgressBar *PrcBar_Update = nullptr;
  QPushButton *But_FileLoad = nullptr, *But_Update = nullptr, *But_StopUpdate = nullptr,
              *But_GetBootPar = nullptr, *But_SaveFileErrPr = nullptr;
  QGroupBox *GBox_BootFileInfo = nullptr, *GBox_Update = nullptr, *GBox_BootInfo = nullptr,
            *GBox_FileCreate = nullptr;
  QComboBox *CBox_DevType = nullptr, *CBox_DevAdr = nullptr;
  QCheckBox *ChBox_DevAdr = nullptr, *CBox_Type = nullptr;
  QTextEdit *REdit_ProUpgrade = nullptr;

protected:
  void resizeEvent(QResizeEvent *event) override;

private:
  QString Tr(const char *zh, const char *en) const;
  const AnsiCodec &Codec() const { return host_.pageCodec(); }
  void Log(const QString &text, bool good); // a red or green line of the upgrade log
  void BuildControls();                     // UpgradePageBuild.cpp
  void SignalsConnect();
  void CaptionsApply();
  void CtrlPosAdj(); // inputs after their labels, value labels to their box's edge
  void LogResize();  // the log along the bottom
  void BootRunOnPage(BootRunKind kind);

  PageHost &host_;
  UpgradePageHooks hooks_;
  bool built_ = false;
};
