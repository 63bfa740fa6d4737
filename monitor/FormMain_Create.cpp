// Construction and FormCreate: builds the window, then sets it up in the fixed start-up order.
#include "MultiMonitor.h"

#include "AnsiCodec.h"
#include "ConfigPage.h"
#include "DevicePage.h"
#include "FormMain_Build.h"
#include "LabelColor.h"
#include "MsgKindColor.h"
#include "ParFile.h"
#include "ParamPage.h"
#include "PortMapIni.h"
#include "ProfileIni.h"
#include "UnlockPassword.h"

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
  SafeFileStatus configRead;
  {
    const ProfileIni config(Context->ConfigFilePath(), Codec());
    Context->ConfigFileRead(config);
    Page_Device->PcsCommProtList = PcsCommProtListRead(config);
    configRead = config.status();
  }
  RtdsWithAdrFlg = Context->Saved.RtdsWithAdrFlg != 0;
  // The saved language, English on an English system.
  Context->LanguageFlg = Context->Saved.Language && !Context->EnglishOSFlg;
  Context->StartupNotice.clear();
  Context->StartupFileNote(configRead, QStringLiteral("Config.zvini"), kProfileIniMaxBytes);
  {
    // The port map reads "ComPorts.ini" itself and falls back to its defaults in silence; this
    // read, with the map's own bound, is for the notice alone.
    const QString ports = ProgramDir() + QStringLiteral("ComPorts.ini");
    QByteArray bytes;
    Context->StartupFileNote(SafeFileReadAll(ports, PortMap::kComPortsIniMaxBytes, bytes),
                             QStringLiteral("ComPorts.ini"), PortMap::kComPortsIniMaxBytes);
  }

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
  statusLabel(Label_Hint, SBox_Status, "Label_Hint", MsgKindColor(MsgKind::Red), 2,
              QStringLiteral("Status:"));
  statusLabel(Label_BmsVer, SBox_Info, "Label_BmsVer", MsgKindColor(MsgKind::Blue), 2,
              QStringLiteral("BMS: "));
  statusLabel(Label_Time, SBox_Info, "Label_Time", MsgKindColor(MsgKind::Green), SBox_Status->width() - 250,
              QStringLiteral("Time: 2021-06-23 14:50:00"));

  // Serial library (its message follows once the start-up files are read).
  Context->CommLibraryLoad();

  // Frame log hidden.
  FrameLogHeight = REdit_CommFrame->height() > 40 ? REdit_CommFrame->height() : 120;
  REdit_CommFrame->hide();
  CommDispHeightAdj();

  // Records per file and the record slots.
  Page_Config->RecordFilesInit();

  // Working parameter values start as the tables' defaults.
  Page_Param->ParaValuesDefault();

  // Optional configuration files; the unlock password's file is read only when a password is
  // typed, and looked at here so that a refused one is told before a right password does nothing.
  Context->StartupFileNote(Context->Monitor->telemetryCustomLoad(), QStringLiteral("TelemetryCustom.ini"),
                           kProfileIniMaxBytes);
  SafeFileStatus parameters = SafeFileStatus::Ok;
  Page_Param->ParCfgFileLoad(&parameters);
  Context->StartupFileNote(parameters, QLatin1String(kParStartupFileName), kProfileIniMaxBytes);
  Context->StartupFileNote(UnlockPassword::fileStatus(ProgramDir()), UnlockPassword::fileName(),
                           kProfileIniMaxBytes);
  Context->CommLibraryReport();
  // The frame log keeps each refused file with its reason after the status line has moved on.
  for (const QString &text : Context->StartupNotice.texts)
    REditCommFrameDisp(text, MsgKind::Orange);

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
