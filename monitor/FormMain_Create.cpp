// Construction and FormCreate: builds the window, then sets it up in the fixed start-up order.
#include "MultiMonitor.h"

#include "AnsiCodec.h"
#include "Calendar.h"
#include "DevicePage.h"
#include "DllLoad.h"
#include "FormMain_Build.h"
#include "LabelColor.h"
#include "ParamPage.h"
#include "PortMap.h"
#include "ProfileIni.h"
#include "SystemLanguage.h"

#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>

TForm_Main::TForm_Main(const TFormMainEnv &env, QWidget *parent) : QMainWindow(parent), Env(env) {
  const bool english = Env.englishOs >= 0 ? Env.englishOs != 0 : SystemLanguage::runsInEnglish();
  codec_ = std::make_unique<AnsiCodec>(english);
  PortMap::setConfigDir(ProgramDir().toStdString());
  BuildWindow();
  ConnectSignals();
  // Frames go to the frame log (the link calls this only while the log is switched on).
  Link.frameLogSink = [this](const uint8_t *bytes, int count, bool isTx) {
    REditCommFrameDisp(FrameLogText(bytes, count, isTx), FrameLogKind(isTx));
  };
  FormCreate();
}

TForm_Main::~TForm_Main() {
  FormDestroy();
}

QString TForm_Main::ProgramDir() const {
  QString dir = Env.programDir.isEmpty() ? QCoreApplication::applicationDirPath() : Env.programDir;
  if (!dir.endsWith(QLatin1Char('/')))
    dir += QLatin1Char('/');
  return dir;
}

QString TForm_Main::ConfigFilePath() const {
  return ProgramDir() + QStringLiteral("Config.zvini");
}

QDateTime TForm_Main::Now() const {
  return Env.now ? Env.now() : QDateTime::currentDateTime();
}

uint32_t TForm_Main::LocalTimeSecondsNow() const {
  const QDateTime t = Now();
  return DateTimeToSeconds(t.time().second(), t.time().minute(), t.time().hour(), t.date().day(),
                           t.date().month(), t.date().year());
}

const AnsiCodec &TForm_Main::Codec() const {
  return *codec_;
}

QMessageBox::StandardButton TForm_Main::ShowMessageBox(QMessageBox::Icon icon, const QString &title,
                                                       const QString &text,
                                                       QMessageBox::StandardButtons buttons) {
  if (Env.messageBox)
    return Env.messageBox(icon, title, text, buttons);
  QMessageBox box(icon, title, text, buttons, this);
  box.setTextFormat(Qt::PlainText);
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

QString TForm_Main::Tr(const char *zh, const char *en) const {
  return LanguageFlg ? QString::fromUtf8(zh) : QString::fromUtf8(en);
}

void TForm_Main::FormCreate() {
  // Status line empty, the system's language, monitor not busy.
  HintText.clear();
  HintBlinkCnt = 0;
  HintTime = 0;
  EnglishOSFlg = codec_->isEnglish();
  BatInfoBusy = false;

  // Serial lists and the port list.
  // Long lists go in at once: one model insertion instead of one per item.
  QStringList byteIntervals;
  for (int i = 2; i <= 1000; ++i)
    byteIntervals << QString::number(i);
  CBox_ByteInt->addItems(byteIntervals);
  CBox_ByteInt->setCurrentIndex(58);
  for (uint32_t rate : kBaudTable) {
    CBox_Baud->addItem(QString::number(rate));
    CBox_BootBaud->addItem(QString::number(rate));
  }
  CBox_Baud->setCurrentIndex(2);
  CBox_BootBaud->setCurrentIndex(7);
  But_RefreshClick();

  // "Config.zvini" (read once) and the PCS protocol list.
  {
    const ProfileIni config(ConfigFilePath(), Codec());
    ConfigFileRead(config);
    Page_Device->PcsCommProtList = PcsCommProtListRead(config);
  }
  BatTypeIdx = Saved.BatteryType;
  RtdsWithAdrFlg = Saved.RtdsWithAdrFlg != 0;
  LanguageFlg = Saved.Language;

  // Language: the saved one, English on an English system.
  Timer_Start->stop();
  {
    const QSignalBlocker block(CBox_Language);
    if (EnglishOSFlg) {
      LanguageFlg = false;
      CBox_Language->setCurrentIndex(0);
      CBox_Language->setEnabled(false);
    } else {
      CBox_Language->setCurrentIndex(LanguageFlg ? 1 : 0);
    }
  }

  // Saved port: apply the saved settings and connect by itself 100 ms after start.
  if (!Saved.PortNum.isEmpty()) {
    const int portItem = CBox_Port->findText(Saved.PortNum, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (portItem >= 0) {
      CBox_Baud->setCurrentIndex(Saved.AppBaudrate);
      CBox_BootBaud->setCurrentIndex(Saved.BootBaudrate);
      CBox_DataBit->setCurrentIndex(Saved.DataBits);
      CBox_Verify->setCurrentIndex(Saved.Parity);
      CBox_StopBit->setCurrentIndex(Saved.StopBits);
      CBox_ByteInt->setCurrentIndex(Saved.ByteInterval);
      CBox_Port->setCurrentIndex(portItem);
      Timer_Start->setInterval(100);
      Timer_Start->start();
    }
  }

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
  CommDll = std::make_unique<TDllLoad>();
  CommDllOk = false;
  Link.commApi = CommDll.get();
  const QString libDir = Env.commLibraryDir.isEmpty() ? ProgramDir() : Env.commLibraryDir;
  const std::string libName =
      Env.commLibraryName.isEmpty() ? std::string(TDllLoad::kLibraryName) : Env.commLibraryName.toStdString();
  CommDllOk = CommDll->loadDll(libName, QDir::toNativeSeparators(libDir).toStdString());
  if (CommDllOk)
    HintInfoDisp(Tr("\"Comm.dll\" 加载成功", "\"Comm.dll\" Loaded successfully"), MsgKind::Green);
  else
    HintInfoDisp(Tr("\"Comm.dll\" 加载失败", "\"Comm.dll\" Loaded failed"), MsgKind::Red);

  // Frame log hidden and off; link flags clear.
  FrameLogHeight = REdit_CommFrame->height() > 40 ? REdit_CommFrame->height() : 120;
  REdit_CommFrame->hide();
  CommFrameDispEn = false;
  CommConnected = false;
  CommDispHeightAdj();
  RecvForbidFlg = false;
  BatInfoStopFlg = false;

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
  CBox_BatTypeChange();

  // The pages that do not show at start now, unless they wait for the first frame or their tab.
  if (!Env.deferHiddenPages) {
    BatInfoPageEnsure();
    ServicePagesEnsure();
  }

  Timer_Time->start();
}
