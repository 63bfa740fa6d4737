#pragma once
// A service host for unit tests of service/: a link over a scripted line (or any ICommApi),
// messages collected with their pane and kind, a settable tick and clock, a temporary folder.
// FakeHostOf<H> puts the same behind another host interface derived from ServiceHost.
#include "CommLink.h"
#include "ServiceHost.h"

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <vector>

class ICommApi;

struct ServiceMessage {
  MsgPane pane;
  QString text;
  MsgKind kind;
};

template <class Host> class FakeHostOf : public Host {
public:
  explicit FakeHostOf(ICommApi *line = nullptr) {
    link.commApi = line;
    link.commApiOk = line != nullptr;
    link.portConnected = line != nullptr;
  }
  CommLink link;
  bool chinese = false;
  int gates = 0;
  std::vector<uint32_t> reopens;
  bool reopenResult = true;
  std::vector<ServiceMessage> messages;
  uint32_t tick = 0;
  QDateTime now{QDate(2026, 3, 4), QTime(10, 20, 30)};
  QString folder;

  CommLink &serviceLink() override { return link; }
  void serviceGate() override { ++gates; }
  bool serviceReopen(uint32_t baud) override {
    reopens.push_back(baud);
    link.portConnected = reopenResult;
    return reopenResult;
  }
  bool serviceChinese() const override { return chinese; }
  void serviceReport(MsgPane pane, const QString &text, MsgKind kind) override {
    messages.push_back({pane, text, kind});
  }
  uint32_t serviceTick() const override { return tick; }
  QDateTime serviceNow() const override { return now; }
  QString serviceFolder() const override { return folder; }

  QStringList texts() const {
    QStringList l;
    for (const ServiceMessage &m : messages)
      l << m.text;
    return l;
  }
};

using FakeServiceHost = FakeHostOf<ServiceHost>;
