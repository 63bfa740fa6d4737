#pragma once
// A page host for the pages' unit tests: the fake service host's line, messages, clocks and
// folder, a code page, a settable English system, file dialogs answered from a field, message
// boxes recorded, the panes the pages register, and a live monitor on a line of its own; for the
// configuration page settable saved settings and port list, the language switch, opens and
// closes recorded (an open gives a settable result), the messages that carried the start-up
// notice, and every open and close told to the pages that watch the connection.
#include "AnsiCodec.h"
#include "FakeServiceHost.h"
#include "LiveMonitor.h"
#include "PageHost.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <map>
#include <utility>
#include <vector>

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
  void pageConnectionChanged() override {
    ++connectionChanges;
    connectionTell();
  }

  SavedConfig saved;
  QStringList portNames;
  struct PortCall {
    bool open; // Connect; false: Disconnect
    QString portName;
    SerialSettings chosen;
  };
  std::vector<PortCall> portCalls;
  bool portOpenResult = true;
  QStringList noticeReports; // the status-line messages that carried the start-up notice
  std::vector<std::pair<QPointer<QObject>, std::function<void()>>> connectionWatchers;

  const SavedConfig &pageSavedConfig() const override { return saved; }
  void pageLanguageSet(bool zh) override { chinese = zh; }
  QStringList pagePortNames() const override { return portNames; }
  bool pagePortOpen(const QString &portName, const SerialSettings &chosen) override {
    portCalls.push_back({true, portName, chosen});
    link.portConnected = portOpenResult;
    connectionTell();
    return portOpenResult;
  }
  void pagePortClose(const QString &portName, const SerialSettings &chosen) override {
    portCalls.push_back({false, portName, chosen});
    link.portConnected = false;
    connectionTell();
  }
  void pageStatusWithStartupNotice(const QString &text, MsgKind) override { noticeReports << text; }
  void pageConnectionWatch(QObject *receiver, std::function<void()> changed) override {
    connectionWatchers.emplace_back(receiver, std::move(changed));
  }
  // Tells every watcher that is still there.
  void connectionTell() {
    for (const auto &watcher : connectionWatchers)
      if (watcher.first)
        watcher.second();
  }
};
