#pragma once
// What Orvane owns for the whole program, apart from its window: the serial line and the serial
// library's binding, the settings of "Config.zvini", the language, the command gate and the
// environment (program folder, clock, message boxes, file dialogs), and the live monitor, which the
// command gate stops. It is the page host (PageHost.h) the pages are given; each page registers
// its message pane here. What only the window can do (write a status-line line) reaches it
// through the hooks; what changed is told through its signals.
//
// Test seams (TFormMainEnv, given to the window's constructor before FormCreate runs):
// - programDir: the program's folder ("Config.zvini", "ComPorts.ini", "Unlock.zvini", Pack_<n>/).
//   Empty means the executable's folder; tests give each window its own temporary folder.
// - commLibraryDir: folder the Comm library is loaded from first (empty: programDir, then the
//   library's bare name through the system's search); commLibraryName: its file name (empty:
//   "libComm.so").
// - now: the local wall clock (status line stamp and 20 s expiry, clock label, frame-log stamps).
// - messageBox: answers every message box the program asks (the closing question included).
// - fileDialog: answers every file dialog the program asks (ShowFileDialog): the chosen path, or
//   empty for a cancelled dialog.
// - englishOs: forces the "system runs in English" answer (-1 asks the environment).
// - deferHiddenPages: the pages that do not show at start (battery information, and the four
//   service pages) are built after the window's first frame, or when one of their tabs is chosen
//   first, instead of at the end of FormCreate (the program sets it, to start faster); the
//   window's icon is then set after the first frame too.
// - The millisecond tick is Tick.h's GetTickCnt(); tests replace it with SetTickClock().
#include "CommLink.h"
#include "LiveMonitor.h"
#include "PageHost.h"
#include "SafeFile.h"

#include <QDateTime>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>

class AnsiCodec;
class ProfileIni;
class QWidget;
class TDllLoad;

struct TFormMainEnv {
  QString programDir;
  QString commLibraryDir;
  QString commLibraryName;
  std::function<QDateTime()> now;
  std::function<QMessageBox::StandardButton(QMessageBox::Icon icon, const QString &title, const QString &text,
                                            QMessageBox::StandardButtons buttons)>
      messageBox;
  std::function<QString(FileDialogKind kind, const QString &title, const QString &folder,
                        const QString &filter)>
      fileDialog;
  int englishOs = -1;
  bool deferHiddenPages = false;
};

// What the window does for the context.
struct AppContextHooks {
  // A line of the status line.
  std::function<void(const QString &text, MsgKind kind)> status;
  // Whether the status line shows the text whole (absent: it does).
  std::function<bool(const QString &text)> statusFits;
  // The tooltip of the status line's present message (a new message clears it).
  std::function<void(const QString &tip)> statusTip;
};

// The start-up files that exist but were not read: each file's name and the text that names it
// with the reason.
struct StartupRefusals {
  QStringList names, texts;
  bool isEmpty() const { return names.isEmpty(); }
  void clear() {
    names.clear();
    texts.clear();
  }
};

class AppContext : public QObject, public PageHost {
  Q_OBJECT
public:
  explicit AppContext(const TFormMainEnv &env);
  ~AppContext() override;

  // ---- environment ----
  TFormMainEnv Env;
  AppContextHooks Hooks;
  QWidget *DialogParent = nullptr;      // the window, over which dialogs show
  QString ProgramDir() const;           // folder with a trailing '/'
  QString ConfigFilePath() const;       // ProgramDir() + "Config.zvini"
  QDateTime Now() const;                // local time through the seam
  uint32_t LocalTimeSecondsNow() const; // seconds since 1970 of Now()
  const AnsiCodec &Codec() const;       // the ANSI code page of the program
  QMessageBox::StandardButton ShowMessageBox(QMessageBox::Icon icon, const QString &title,
                                             const QString &text, QMessageBox::StandardButtons buttons);
  // A file dialog (filter in Qt's form, "*.ini (*.ini)"); the chosen path, empty when cancelled.
  QString ShowFileDialog(FileDialogKind kind, const QString &title, const QString &folder,
                         const QString &filter);
  // Message text in the current language.
  QString Tr(const char *zh, const char *en) const;

  // ---- language ----
  bool LanguageFlg = false;  // true: Chinese texts
  bool EnglishOSFlg = false; // the system runs in English
  // Takes the language and tells whoever shows texts (languageChanged).
  void LanguageSet(bool chinese);

  // ---- settings ----
  SavedConfig Saved;
  void ConfigFileRead(const ProfileIni &ini);
  // Writes only the keys whose value differs from the file; an absent integer counts as -1, so
  // the first exit writes the serial keys and the battery type.
  void ConfigFileWrite(const ConfigChoices &choices);

  // ---- line ----
  CommLink Link;
  std::unique_ptr<TDllLoad> CommDll;
  QString PortNum; // the port that last opened
  // Loads the serial library (FormCreate).
  void CommLibraryLoad();
  // Says on the status line whether the library loaded, followed by the start-up notice.
  void CommLibraryReport();

  // ---- start-up files ----
  // The start-up files ("Config.zvini", "ComPorts.ini", "TelemetryCustom.ini",
  // "ProtectAndAlarmPar.ini", "Unlock.zvini") that exist but were not read, each named with the
  // reason; empty when every one was read or is absent. Shown with the library's message, and
  // carried by the automatic connect's message, which replaces that one 100 ms later.
  StartupRefusals StartupNotice;
  // Adds a file of the program's folder, by name, to the notice when its read status is a
  // refusal (Ok and NotFound say nothing). The name alone (not the path) keeps the texts short.
  void StartupFileNote(SafeFileStatus status, const QString &fileName, qint64 maxBytes);
  // A status-line message followed by the start-up notice: every refused file with its reason
  // where the status line shows that whole, else the files' names alone; the tooltip holds each
  // file with its reason. With a notice, a kind other than red becomes orange.
  void StatusReportWithNotice(const QString &text, MsgKind kind);
  // Closes an open port and releases the library (FormDestroy).
  void CommRelease();
  // Connect and Disconnect: the chosen settings are stored (the port's index only when the name,
  // "COMn", has one: another name would reach another port), then the port is opened at the
  // application rate or closed. PortOpen is true when the port opened; PortNum then names it.
  bool PortOpen(const QString &portName, const SerialSettings &chosen);
  void PortClose(const QString &portName, const SerialSettings &chosen);
  // The command gate: stops the live poll, ends its pending receive, reopens an open port.
  void StopBatInfoReopenComm();

  // ---- live monitor ----
  // The poll, its timers and each pack's last values; its reports go to the status line.
  std::unique_ptr<live::LiveMonitor> Monitor;

  // ---- service host ----
  CommLink &serviceLink() override;
  void serviceGate() override;
  bool serviceReopen(uint32_t baud) override;
  bool serviceChinese() const override;
  void serviceReport(MsgPane pane, const QString &text, MsgKind kind) override;
  uint32_t serviceTick() const override;
  QDateTime serviceNow() const override;
  QString serviceFolder() const override;

  // ---- page host ----
  const AnsiCodec &pageCodec() const override;
  bool pageEnglishOs() const override;
  QString pageFileDialog(FileDialogKind kind, const QString &title, const QString &folder,
                         const QString &filter) override;
  void pageMessageBox(QMessageBox::Icon icon, const QString &title, const QString &text) override;
  live::LiveMonitor &pageMonitor() override;
  void pagePaneSet(MsgPane pane, QTextEdit *edit) override;
  void pageConnectionChanged() override;
  const SavedConfig &pageSavedConfig() const override;
  void pageLanguageSet(bool chinese) override;
  QStringList pagePortNames() const override;
  bool pagePortOpen(const QString &portName, const SerialSettings &chosen) override;
  void pagePortClose(const QString &portName, const SerialSettings &chosen) override;
  void pageStatusWithStartupNotice(const QString &text, MsgKind kind) override;
  void pageConnectionWatch(QObject *receiver, std::function<void()> changed) override;

signals:
  void languageChanged();   // LanguageSet: every text is to be shown in the new language
  void connectionChanged(); // the port may have been opened or closed

private:
  std::unique_ptr<AnsiCodec> codec_;
  QPointer<QTextEdit> panes_[int(MsgPane::HDInfo) + 1]; // the pages' panes (Status: the hook)
};
