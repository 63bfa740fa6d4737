#pragma once
// The configuration page: language, the frame log switch, the serial settings with the port list
// and Connect, the record-file settings and the battery type. The page is the tab's own widget and
// is built with the window. It reaches the line, the settings read at start, the language and the
// port list through its page host, and tells the window what only the window shows through its
// signals.
#include "PageHost.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QTimer;

class ConfigPage : public QWidget {
  Q_OBJECT
public:
  explicit ConfigPage(PageHost &host, QWidget *parent = nullptr);

  // FormCreate's settings: the serial lists, the port list, the saved language and, when the
  // saved port is present, the saved serial settings and the automatic connect 100 ms later.
  void SettingsApply();
  // Captions, the state-dependent texts, the battery types and the placement in the host's
  // language; the battery type in use stays selected.
  void LanguageChange();
  void CtrlPosAdj(); // inputs after their labels
  // The lists' item indexes and the battery type, as the exit writes them to "Config.zvini".
  ConfigChoices Choices() const;
  // FormCreate: the records-per-file list at its start item; the monitor's record chains afresh.
  void RecordFilesInit();

  // Handlers.
  void But_RefreshClick();
  void But_ConnectClick();
  void But_ConnectStateDisp();
  void CBox_LanguageChange();
  void CBox_BatTypeChange();
  void CBox_ShowCommFrameClick();
  void CBox_NumOfRFChange();
  void Timer_StartTimer(); // the automatic connect with the saved settings

  int BatTypeIdx = 0;

  // ---- controls ----
  QGroupBox *GBox_Language = nullptr, *GBox_ShowCommFrame = nullptr, *GBox_Comm = nullptr,
            *GBox_SRC = nullptr, *GBox_BatType = nullptr;
  QComboBox *CBox_Language = nullptr;
  QCheckBox *CBox_ShowCommFrame = nullptr;
  QLabel *Label_Port = nullptr, *Label_Baud = nullptr, *Label_BootBaud = nullptr, *Label_DataBit = nullptr,
         *Label_Verify = nullptr, *Label_StopBit = nullptr, *Label_ByteInt = nullptr,
         *Label_NumOfRF = nullptr;
  QComboBox *CBox_Port = nullptr, *CBox_Baud = nullptr, *CBox_BootBaud = nullptr, *CBox_DataBit = nullptr,
            *CBox_Verify = nullptr, *CBox_StopBit = nullptr, *CBox_ByteInt = nullptr, *CBox_NumOfRF = nullptr,
            *CBox_BatType = nullptr;
  QPushButton *But_Refresh = nullptr, *But_Connect = nullptr;
  QCheckBox *ChBox_AutoSaveEn = nullptr;
  QTimer *Timer_Start = nullptr; // one shot, 100 ms: automatic connect

signals:
  void frameLogShown(bool on); // the frame log is to show or hide

private:
  QString Tr(const char *zh, const char *en) const { return ServiceText(host_, zh, en); }
  void Hint(const QString &text, MsgKind kind) {
    if (withStartupNotice_)
      host_.pageStatusWithStartupNotice(text, kind);
    else
      host_.serviceReport(MsgPane::Status, text, kind);
  }
  bool withStartupNotice_ = false; // the automatic connect's message carries the start-up notice
  void BuildControls();            // ConfigPageBuild.cpp
  void SignalsConnect();
  void CaptionsApply();

  PageHost &host_;
};
