// The factory reset: an ASCII-hex device command whose button sits on the parameter page, beside
// that page's address list, and goes to the address chosen there.
#include "MultiMonitor.h"

#include "DevCmdRun.h"
#include "DevicePage.h"

#include <QComboBox>
#include <QPushButton>

void TForm_Main::ResFacSetSignalConnect() {
  connect(But_ResFacSet, &QPushButton::clicked, this, &TForm_Main::But_ResFacSetClick);
}

void TForm_Main::But_ResFacSetClick() {
  DevCmdPage page;
  // The command reads no input but its address and changes no control.
  page.read = [this](DevField f) {
    return f == DevField::ParTargetAdr ? QString::number(CBox_TgtAdrPar->currentIndex()) : QString();
  };
  page.write = [](DevField, const QString &) {};
  page.warn = [this](const QString &title, const QString &text) {
    ShowMessageBox(QMessageBox::Warning, title, text, QMessageBox::Ok);
  };
  page.clearDevMaInfo = [] {};
  page.codec = &Codec();
  page.waitCapMs = Page_Device->DevCmds.waitCapMs; // the configuration page's commands' cap (tests)
  DevCmdRun(*this, DevCmd::ResFacSet, page);
}
