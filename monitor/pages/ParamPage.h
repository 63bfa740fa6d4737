#pragma once
// The parameter page: the protection and alarm grids with their working values, the single and
// whole reads and writes, the value files (imported, exported, and "ProtectAndAlarmPar.ini" at
// start-up), the factory reset and the unlock box. The page is the tab's own widget; its controls
// are built on Build(), once, when the window builds its late pages, while its working values
// exist from the start. It reaches the rest of the program only through the page host and the
// shell's hook below.
#include "MsgKind.h"
#include "PageHost.h"
#include "ParOperations.h"
#include "ParRequests.h"
#include "SafeFile.h"

#include <QColor>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <functional>

class AnsiCodec;
class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableWidget;
class QTextEdit;

// The selected parameter, the grids' focus flags and the waits tests shorten.
struct SetParState {
  ParSelection selection;
  bool proParaFocus = false;             // the protection grid has the input focus
  bool alarmParaFocus = false;           // the alarm grid has the input focus
  int32_t replyWaitMs = kParReplyWaitMs; // receive wait of every parameter exchange
  int32_t devCmdWaitCapMs = 0;           // > 0: the factory reset waits no longer than this
};

// What the page needs of the window's shell; every member must be set.
struct ParamPageHooks {
  // Every text of the window in its language again (the grids refill from the working values).
  std::function<void()> languageRefresh;
};

class ParamPage : public QWidget {
public:
  ParamPage(PageHost &host, const ParamPageHooks &hooks, QWidget *parent = nullptr);
  ~ParamPage() override;

  // Builds the controls in the current language, with FormCreate's settings, locked.
  void Build();
  bool Built() const { return built_; }
  // Captions, grids and placement in the host's language (nothing before Build()).
  void LanguageChange();

  // Working values: the tables' default texts, then "ProtectAndAlarmPar.ini" when it exists.
  void ParaValuesDefault();
  // True when the file was read; status (when given) says why not (NotFound when absent).
  bool ParCfgFileLoad(SafeFileStatus *status = nullptr);
  void ParaGridsFill(); // the grids from the working values, in the host's language

  // Handlers.
  void SGrid_ProParaSelectCell(int column, int row);
  void SGrid_AlarmParaSelectCell(int column, int row);
  void SGrid_ProParaEnter();
  void SGrid_ProParaExit();
  void SGrid_AlarmParaEnter();
  void SGrid_AlarmParaExit();
  void Edit_SetValueChange();
  bool Edit_SetValueKeyDown(const QString &typed); // false: the key's character is dropped
  void But_ParOprSingleReadClick();
  void But_ParOprSingleWriteClick();
  void But_ProtectParWholeReadClick();
  void But_AlarmParWholeReadClick();
  void But_ProtectParWholeWriteClick();
  void But_AlarmParWholeWriteClick();
  void But_ParImportClick();
  void But_ParExportClick();
  void But_ResFacSetClick();
  void Edit_SetParPwdKeyUp();
  void PMenu_ParSetClearClick();

  SetParState SetPar;
  QStringList ProParaValue;   // working values of the protection table
  QStringList AlarmParaValue; // working values of the alarm table
  int ProParaSelRow = 0;      // grid row of the selected parameter, 0: none
  int AlarmParaSelRow = 0;
  bool SetParUnlockFlg = false;

  // ---- controls ----
  QGroupBox *GBox_ProPara = nullptr, *GBox_AlarmPara = nullptr, *GBox_ParOprSingle = nullptr,
            *GBox_ProtectPar = nullptr, *GBox_AlarmPar = nullptr, *GBox_ParImpExp = nullptr;
  QTableWidget *SGrid_ProPara = nullptr, *SGrid_AlarmPara = nullptr;
  QWidget *SBox_ParaConfig = nullptr;
  QLabel *Label_SetParPassword = nullptr, *Label_TgtAdrPar = nullptr, *Label_SetItem = nullptr,
         *Label_SetValue = nullptr;
  QLineEdit *Edit_SetParPwd = nullptr, *Edit_SetValue = nullptr;
  QComboBox *CBox_TgtAdrPar = nullptr;
  QPushButton *But_ParOprSingleRead = nullptr, *But_ParOprSingleWrite = nullptr,
              *But_ProtectParWholeRead = nullptr, *But_ProtectParWholeWrite = nullptr,
              *But_AlarmParWholeRead = nullptr, *But_AlarmParWholeWrite = nullptr, *But_ParImport = nullptr,
              *But_ParExport = nullptr, *But_ResFacSet = nullptr;
  QTextEdit *REdit_ParaOprInfo = nullptr;
  QMenu *PMenu_ParSet = nullptr;
  QAction *PMenu_ParSetClear = nullptr;

protected:
  // Keys typed into the value and password boxes, the grids' focus, the operation column's size.
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  QString Tr(const char *zh, const char *en) const;
  const AnsiCodec &Codec() const { return host_.pageCodec(); }
  void BuildControls(); // ParamPageBuild.cpp
  void Init();          // FormCreate's settings: lists, hidden inputs, group colours, locked
  void SignalsConnect();
  void CaptionsApply();
  void CtrlPosAdj(); // inputs after their labels, the selected item's label to its box's edge
  void LogResize();  // the log fills the operation column below its controls
  void ParaSelectRow(ParTable page, int column, int row);
  QTableWidget *ParaGrid(ParTable page) const;
  uint8_t ParaTargetAddress() const; // the item index of the target list is the address

  PageHost &host_;
  ParamPageHooks hooks_;
  bool built_ = false;
};
