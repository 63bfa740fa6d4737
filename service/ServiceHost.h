#pragma once
// What the service operations need of the program, and nothing more: the line, the command
// gate, the language, the places messages go, the clocks and the program's folder. The program's
// context (AppContext) implements it; tests stand a small fake in its place.
#include "MsgKind.h"

#include <QDateTime>
#include <QString>
#include <cstdint>

struct CommLink;

// Where a message goes.
enum class MsgPane {
  Status,     // the status line
  SetPar,     // the parameter log
  DevMaInfo,  // the manufacturer-information pane
  ProUpgrade, // the upgrade log
  HDInfo,     // the history log
};

class ServiceHost {
public:
  virtual ~ServiceHost() = default;
  virtual CommLink &serviceLink() = 0;
  // Stops the live poll, ends a pending receive and reopens an open port at the application
  // rate with the stored settings; a failed reopen leaves the port closed.
  virtual void serviceGate() = 0;
  // Closes an open port and opens it again with the stored settings at `baud`; true when open.
  virtual bool serviceReopen(uint32_t baud) = 0;
  virtual bool serviceChinese() const = 0;
  virtual void serviceReport(MsgPane pane, const QString &text, MsgKind kind) = 0;
  virtual uint32_t serviceTick() const = 0;  // millisecond tick (wraps at 2^32)
  virtual QDateTime serviceNow() const = 0;  // local wall clock
  virtual QString serviceFolder() const = 0; // the program's folder, with a trailing '/'
};

// The text of the chosen language (UTF-8 in the source).
inline QString ServiceText(bool chinese, const char *zh, const char *en) {
  return QString::fromUtf8(chinese ? zh : en);
}

// The text of the host's language.
inline QString ServiceText(const ServiceHost &host, const char *zh, const char *en) {
  return ServiceText(host.serviceChinese(), zh, en);
}
