// The program's context: environment, language, "Config.zvini", the serial library, the command
// gate, and the service host the pages are given.
#include "AppContext.h"

#include "AnsiCodec.h"
#include "Calendar.h"
#include "DllLoad.h"
#include "LinePath.h"
#include "PaneLine.h"
#include "PortMap.h"
#include "ProfileIni.h"
#include "SystemLanguage.h"
#include "Tick.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextEdit>

AppContext::AppContext(const TFormMainEnv &env) : Env(env) {
  // A negative englishOs in the environment means the system language decides; 0 or 1 forces the
  // choice.
  const bool english = Env.englishOs >= 0 ? Env.englishOs != 0 : SystemLanguage::runsInEnglish();
  codec_ = std::make_unique<AnsiCodec>(english);
  // The flag is taken from the codec, not from the detection result above.
  EnglishOSFlg = codec_->isEnglish();
  PortMap::setConfigDir(ProgramDir().toStdString());
  live::LiveMonitorEnv monitorEnv;
  // These lambdas read the context each time they are called, so later language changes reach the
  // monitor; englishOs, the codec and the folder are copied once.
  monitorEnv.now = [this] { return Now(); };
  monitorEnv.chinese = [this] { return LanguageFlg; };
  monitorEnv.englishOs = EnglishOSFlg;
  monitorEnv.codec = codec_.get();
  monitorEnv.folder = ProgramDir();
  Monitor = std::make_unique<live::LiveMonitor>(Link, monitorEnv);
  // Every report from the monitor goes to the status line.
  connect(Monitor.get(), &live::LiveMonitor::report, this,
          [this](const QString &text, MsgKind kind) { serviceReport(MsgPane::Status, text, kind); });
}

AppContext::~AppContext() = default;

QString AppContext::ProgramDir() const {
  QString dir = Env.programDir.isEmpty() ? QCoreApplication::applicationDirPath() : Env.programDir;
  // The trailing slash lets file names be appended directly, as ConfigFilePath() does.
  if (!dir.endsWith(QLatin1Char('/')))
    dir += QLatin1Char('/');
  return dir;
}

QString AppContext::ConfigFilePath() const {
  return ProgramDir() + QStringLiteral("Config.zvini");
}

QDateTime AppContext::Now() const {
  // A clock supplied by the environment replaces the system clock for all of the context's times.
  return Env.now ? Env.now() : QDateTime::currentDateTime();
}

uint32_t AppContext::LocalTimeSecondsNow() const {
  const QDateTime t = Now();
  // DateTimeToSeconds takes its parts from seconds up to the year.
  return DateTimeToSeconds(t.time().second(), t.time().minute(), t.time().hour(), t.date().day(),
                           t.date().month(), t.date().year());
}

const AnsiCodec &AppContext::Codec() const {
  return *codec_;
}

QMessageBox::StandardButton AppContext::ShowMessageBox(QMessageBox::Icon icon, const QString &title,
                                                       const QString &text,
                                                       QMessageBox::StandardButtons buttons) {
  // A message-box function supplied by the environment replaces the real dialog and supplies its
  // answer.
  if (Env.messageBox)
    return Env.messageBox(icon, title, text, buttons);
  QMessageBox box(icon, title, text, buttons, DialogParent);
  // Plain text format shows any markup in the text literally.
  box.setTextFormat(Qt::PlainText);
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

QString AppContext::Tr(const char *zh, const char *en) const {
  return ServiceText(LanguageFlg, zh, en);
}

void AppContext::LanguageSet(bool chinese) {
  LanguageFlg = chinese;
  emit languageChanged();
}

void AppContext::CommLibraryLoad() {
  CommDll = std::make_unique<TDllLoad>();
  // commApiOk stays false unless loadDll() succeeds, but commApi points to the new loader either
  // way.
  Link.commApiOk = false;
  Link.commApi = CommDll.get();
  const QString libDir = Env.commLibraryDir.isEmpty() ? ProgramDir() : Env.commLibraryDir;
  const std::string libName =
      Env.commLibraryName.isEmpty() ? std::string(TDllLoad::kLibraryName) : Env.commLibraryName.toStdString();
  Link.commApiOk = CommDll->loadDll(libName, QDir::toNativeSeparators(libDir).toStdString());
}

void AppContext::CommLibraryReport() {
  if (Link.commApiOk)
    StatusReportWithNotice(Tr("\"Comm.dll\" 加载成功", "\"Comm.dll\" Loaded successfully"), MsgKind::Green);
  else
    StatusReportWithNotice(Tr("\"Comm.dll\" 加载失败", "\"Comm.dll\" Loaded failed"), MsgKind::Red);
}

void AppContext::StartupFileNote(SafeFileStatus status, const QString &fileName, qint64 maxBytes) {
  // A missing file is not noted; only other failures are collected for the startup notice.
  if (status == SafeFileStatus::Ok || status == SafeFileStatus::NotFound)
    return;
  StartupNotice.names << fileName;
  StartupNotice.texts << SafeFileStatusText(status, fileName, LanguageFlg, maxBytes);
}

void AppContext::StatusReportWithNotice(const QString &text, MsgKind kind) {
  if (StartupNotice.isEmpty()) {
    serviceReport(MsgPane::Status, text, kind);
    return;
  }
  const QString gap = QStringLiteral("  ");
  // The notice texts follow the status text. If the status hook says the line does not fit, only
  // the names of the files that were not read are listed. A red kind stays red; any other kind
  // turns orange.
  QString line = text + gap + StartupNotice.texts.join(gap);
  if (Hooks.statusFits && !Hooks.statusFits(line))
    line = text + gap + Tr("未读取: ", "Not read: ") + StartupNotice.names.join(QStringLiteral(", "));
  serviceReport(MsgPane::Status, line, kind == MsgKind::Red ? MsgKind::Red : MsgKind::Orange);
  if (Hooks.statusTip)
    Hooks.statusTip(StartupNotice.texts.join(QLatin1Char('\n')));
}

void AppContext::CommRelease() {
  // The port is closed through the library before the library is freed.
  if (Link.portConnected && Link.commApi) {
    Link.commApi->CloseComm();
    Link.portConnected = false;
  }
  if (Link.commApiOk && CommDll)
    CommDll->freeDll();
}

namespace {
// Stores the chosen settings; true when the name has a port index (the index is kept otherwise).
bool SettingsTake(CommLink &link, const QString &portName, const SerialSettings &chosen) {
  link.portChosen = true;
  // When the port name has no index in PortMap, the previous comIndex is kept. The other settings
  // are always replaced, and the port counts as chosen.
  const uint8_t comIndex = link.serialSettings.comIndex;
  link.serialSettings = chosen;
  int portIndex = -1;
  const bool known = PortMap::portIndexOf(portName.toStdString(), portIndex);
  link.serialSettings.comIndex = known ? static_cast<uint8_t>(portIndex) : comIndex;
  return known;
}
} // namespace

bool AppContext::PortOpen(const QString &portName, const SerialSettings &chosen) {
  const bool known = SettingsTake(Link, portName, chosen);
  // A name without a port index is never opened, and the port is then marked as not connected.
  Link.portConnected = known && LineReopen(Link, Link.serialSettings.appBaudRate);
  if (Link.portConnected)
    PortNum = portName;
  emit connectionChanged();
  return Link.portConnected;
}

void AppContext::PortClose(const QString &portName, const SerialSettings &chosen) {
  SettingsTake(Link, portName, chosen);
  // CloseComm() is called only if the port was open; either way the port ends up disconnected.
  if (Link.portConnected)
    Link.commApi->CloseComm();
  Link.portConnected = false;
  emit connectionChanged();
}

void AppContext::StopBatInfoReopenComm() {
  // CommRecForceExit() is called only when the monitor's stop() returns true and the library is
  // loaded.
  if (Monitor->stop() && Link.commApiOk)
    Link.commApi->CommRecForceExit();
  if (Link.portConnected) {
    // The port reopens at the application's baud rate, not at a rate given by a page.
    LineReopen(Link, Link.serialSettings.appBaudRate);
    emit connectionChanged();
  }
}

CommLink &AppContext::serviceLink() {
  return Link;
}

void AppContext::serviceGate() {
  StopBatInfoReopenComm();
}

bool AppContext::serviceReopen(uint32_t baud) {
  // Without the library nothing is reopened; otherwise the result is the connection state that
  // LineReopen() leaves.
  if (!Link.commApiOk)
    return false;
  LineReopen(Link, baud);
  emit connectionChanged();
  return Link.portConnected;
}

bool AppContext::serviceChinese() const {
  return LanguageFlg;
}

void AppContext::serviceReport(MsgPane pane, const QString &text, MsgKind kind) {
  if (pane == MsgPane::Status) {
    // Status text goes only to the status hook and is dropped when no hook is set.
    if (Hooks.status)
      Hooks.status(text, kind);
    return;
  }
  // The other panes write into the text edit registered for them by pagePaneSet().
  PaneLineAdd(panes_[int(pane)], text, kind, Codec(), LanguageFlg);
}

uint32_t AppContext::serviceTick() const {
  return GetTickCnt();
}

QDateTime AppContext::serviceNow() const {
  return Now();
}

QString AppContext::serviceFolder() const {
  return ProgramDir();
}

const AnsiCodec &AppContext::pageCodec() const {
  return Codec();
}

bool AppContext::pageEnglishOs() const {
  return EnglishOSFlg;
}

QString AppContext::pageFileDialog(FileDialogKind kind, const QString &title, const QString &folder,
                                   const QString &filter) {
  return ShowFileDialog(kind, title, folder, filter);
}

void AppContext::pageMessageBox(QMessageBox::Icon icon, const QString &title, const QString &text) {
  ShowMessageBox(icon, title, text, QMessageBox::Ok);
}

live::LiveMonitor &AppContext::pageMonitor() {
  return *Monitor;
}

void AppContext::pagePaneSet(MsgPane pane, QTextEdit *edit) {
  // The status pane is never stored, since status text goes through the hook instead.
  if (pane != MsgPane::Status)
    panes_[int(pane)] = edit;
}

void AppContext::pageConnectionChanged() {
  emit connectionChanged();
}

const SavedConfig &AppContext::pageSavedConfig() const {
  return Saved;
}

void AppContext::pageLanguageSet(bool chinese) {
  LanguageSet(chinese);
}

QStringList AppContext::pagePortNames() const {
  QStringList names;
  for (const PortMap::Entry &e : PortMap::entries())
    names << QString::fromStdString(PortMap::comName(e.comNumber));
  return names;
}

bool AppContext::pagePortOpen(const QString &portName, const SerialSettings &chosen) {
  return PortOpen(portName, chosen);
}

void AppContext::pagePortClose(const QString &portName, const SerialSettings &chosen) {
  PortClose(portName, chosen);
}

void AppContext::pageStatusWithStartupNotice(const QString &text, MsgKind kind) {
  StatusReportWithNotice(text, kind);
  // The notice is cleared after it is shown once, so later status lines do not repeat it.
  StartupNotice.clear();
}

void AppContext::pageConnectionWatch(QObject *receiver, std::function<void()> changed) {
  // Using the receiver as the connection's context, Qt drops the connection when the receiver is
  // destroyed.
  connect(this, &AppContext::connectionChanged, receiver, std::move(changed));
}
