// Construction and FormCreate: builds the window, then sets it up in the fixed start-up order.
#include "MultiMonitor.h"

#include "AnsiCodec.h"
#include "ConfigPage.h"
#include "DevicePage.h"
#include "FormMain_Build.h"
#include "LabelColor.h"
#include "ParamPage.h"
#include "ProfileIni.h"

#include <QListWidget>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>

TForm_Main::TForm_Main(const TFormMainEnv &env, QWidget *parent)
    : QMainWindow(parent), Context(std::make_unique<AppContext>(env)) {
  ContextHooksSet();
  BuildWindow();
  ConnectSignals();
  FormCreate();
}

TForm_Main::~TForm_Main() {
  FormDestroy();
  // The pages hold the context by reference: they go while it is still there, their tab control
  // quiet meanwhile, so nothing of the window runs as they go.
  PageCtrl_Config->blockSignals(true);
  delete takeCentralWidget();
}

void TForm_Main::FormCreate() {
  // "Config.zvini" (read once) and the PCS protocol list.
  {
    const ProfileIni config(Context->ConfigFilePath(), Codec());
    Context->ConfigFileRead(config);
    Page_Device->PcsCommProtList = PcsCommProtListRead(config);
  }
  RtdsWithAdrFlg = Context->Saved.RtdsWithAdrFlg != 0;
  // The saved language, English on an English system.
  Context->LanguageFlg = Context->Saved.Language && !Context->EnglishOSFlg;

  // The configuration page's lists and saved settings; with the saved port present, it connects
  // by itself 100 ms after start.
  Page_Config->SettingsApply();

  // Run-time labels of the status and information boxes.
  const QFont labelFont(QString::fromUtf8("宋体"), 11);
  const int labelTop = (SBox_Status->height() - 16) / 2;
  auto statusLabel = [&](QLabel *&label, QWidget *parent, const char *name, const QColor &color, int left,
                         const QString &text) {
    label = formbuild::named<QLabel>(parent, name);
    label->setTextFormat(Qt::PlainText);
    label->setFont(labelFont);
    SetLabelTextColor(label, color);
    label->setText(text);
    label->adjustSize();
    label->move(left, labelTop);
  };
  statusLabel(Label_Hint, SBox_Status, "Label_Hint", KindColor(MsgKind::Red), 2, QStringLiteral("Status:"));
  statusLabel(Label_BmsVer, SBox_Info, "Label_BmsVer", KindColor(MsgKind::Blue), 2, QStringLiteral("BMS: "));
  statusLabel(Label_Time, SBox_Info, "Label_Time", KindColor(MsgKind::Green), SBox_Status->width() - 250,
              QStringLiteral("Time: 2021-06-23 14:50:00"));

  // Serial library.
  Context->CommLibraryLoad();

  // Frame log hidden.
  FrameLogHeight = REdit_CommFrame->height() > 40 ? REdit_CommFrame->height() : 120;
  REdit_CommFrame->hide();
  CommDispHeightAdj();

  // Records per file and the record slots.
  RecordSlotsInit();

  // Working parameter values start as the tables' defaults.
  Page_Param->ParaValuesDefault();

  // Optional configuration files.
  TelemetryCustomLoad();
  Page_Param->ParCfgFileLoad();

  // First pages.
  PageCtrl_Config->setCurrentWidget(TabSheet_Config);

  // Every text in the chosen language, then the CID1 of the chosen battery type.
  IntfaceSwitchLanguage();
  Page_Config->CBox_BatTypeChange();

  // The pages that do not show at start now, unless they wait for the first frame or their tab.
  if (!Context->Env.deferHiddenPages) {
    BatInfoPageEnsure();
    ServicePagesEnsure();
  }

  Timer_Time->start();
}
