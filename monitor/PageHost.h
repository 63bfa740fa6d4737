#pragma once
// What a page of the window needs of the program: the service host (line, gate, language,
// messages, clocks, folder), the code page, the system's language, file dialogs and message boxes,
// the live monitor, and the page's own message pane, which the page registers so that its
// messages reach it directly. The program's context (AppContext) implements it; page tests stand
// a small fake in its place.
#include "ServiceHost.h"

#include <QMessageBox>
#include <QString>

class AnsiCodec;
class QTextEdit;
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
};
