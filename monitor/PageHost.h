#pragma once
// What a page of the window needs of the program: the service host (line, gate, language,
// messages, clocks, folder), the code page, the system's language, file dialogs and message boxes,
// the live monitor, and the page's own message pane, which the page registers so that its
// messages reach it directly; for the configuration page also the settings read at start, the
// language switch, the port list, Connect and Disconnect, and word of every open and close. The
// program's context (AppContext) implements it; page tests stand a small fake in its place.
#include "ConfigFileValues.h"
#include "ServiceHost.h"

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <functional>

class AnsiCodec;
class QObject;
class QTextEdit;
struct SerialSettings;
namespace live {
class LiveMonitor;
}

enum class FileDialogKind { Open, Save };

class PageHost : public ServiceHost {
public:
  virtual const AnsiCodec &pageCodec() const = 0; // the program's ANSI code page
  virtual bool pageEnglishOs() const = 0;         // the system runs in English
  // A file dialog (filter in Qt's form, "*.ini (*.ini)"); the chosen path, empty when cancelled.
  virtual QString pageFileDialog(FileDialogKind kind, const QString &title, const QString &folder,
                                 const QString &filter) = 0;
  // A message box with an OK button.
  virtual void pageMessageBox(QMessageBox::Icon icon, const QString &title, const QString &text) = 0;
  virtual live::LiveMonitor &pageMonitor() = 0;
  // The page's pane for `pane`: serviceReport() lines for it are written there from now on.
  virtual void pagePaneSet(MsgPane pane, QTextEdit *edit) = 0;
  // The port may have been opened or closed outside the context (a boot-loader run).
  virtual void pageConnectionChanged() = 0;

  // ---- the configuration page ----
  virtual const SavedConfig &pageSavedConfig() const = 0; // "Config.zvini" as read at start
  // Takes the language (Chinese when true); every page then shows its texts in it.
  virtual void pageLanguageSet(bool chinese) = 0;
  // The COM names of the ports present, in COM-number order.
  virtual QStringList pagePortNames() const = 0;
  // Connect and Disconnect: the chosen settings are stored, then the port is opened at the
  // application rate (true when it opened) or closed.
  virtual bool pagePortOpen(const QString &portName, const SerialSettings &chosen) = 0;
  virtual void pagePortClose(const QString &portName, const SerialSettings &chosen) = 0;
  // A status-line message that carries the start-up notice (the start-up files refused), once:
  // the notice is spent with it.
  virtual void pageStatusWithStartupNotice(const QString &text, MsgKind kind) = 0;
  // Calls `changed` whenever the port may have been opened or closed, for as long as `receiver`
  // lives.
  virtual void pageConnectionWatch(QObject *receiver, std::function<void()> changed) = 0;
};
