#pragma once
// A page host for the pages' unit tests: the fake service host's line, messages, clocks and
// folder, a code page, a settable English system, file dialogs answered from a field, message
// boxes recorded, the panes the pages register, and a live monitor on a line of its own.
#include "AnsiCodec.h"
#include "FakeServiceHost.h"
#include "LiveMonitor.h"
#include "PageHost.h"

#include <QStringList>
#include <functional>
#include <map>

class FakePageHost : public FakeHostOf<PageHost> {
public:
  explicit FakePageHost(ICommApi *line = nullptr) : FakeHostOf<PageHost>(line) {}

  AnsiCodec gbk{false};
  const AnsiCodec *codec = &gbk;
  bool englishOs = false;
  // Answers every file dialog: the chosen path, empty for a cancelled dialog.
  std::function<QString(FileDialogKind kind, const QString &title, const QString &folder,
                        const QString &filter)>
      fileDialog;
  QStringList boxes;    // "title|text" of every message box
  QStringList boxTexts; // the text alone
  std::map<MsgPane, QTextEdit *> panes;
  int connectionChanges = 0;
  CommLink monitorLink;
  live::LiveMonitor monitor{monitorLink, live::LiveMonitorEnv()};

  const AnsiCodec &pageCodec() const override { return *codec; }
  bool pageEnglishOs() const override { return englishOs; }
  QString pageFileDialog(FileDialogKind kind, const QString &title, const QString &start,
                         const QString &filter) override {
    return fileDialog ? fileDialog(kind, title, start, filter) : QString();
  }
  void pageMessageBox(QMessageBox::Icon, const QString &title, const QString &text) override {
    boxes << title + QLatin1Char('|') + text;
    boxTexts << text;
  }
  live::LiveMonitor &pageMonitor() override { return monitor; }
  void pagePaneSet(MsgPane pane, QTextEdit *edit) override { panes[pane] = edit; }
  void pageConnectionChanged() override { ++connectionChanges; }
};
