#pragma once
// Runs one device command of the table (DevCmdTable.h), the same way for every command:
//   1. library loaded, 2. the command gate, 3. port open (ServiceOpen, texts of ServiceStatusText);
//   4. the command's own preparation: the manufacturer pane emptied, the capacity warning box,
//      the inputs read and turned into the request (a refused input ends here);
//   5. send (failure: "Serial port sending data failed!");
//   6. receive with the command's wait; the reply must echo address and command (binary) or
//      address with RTN 0 (ASCII-hex) and meet the row's rule. Accepted: the effect, then the
//      success text in green; otherwise the failure text in red and no control changes.
#include <QString>
#include <cstdint>
#include <functional>

#include "DevCmdTable.h"

class AnsiCodec;
class ServiceHost;

// What a command needs of the page besides the host: its controls, the modal warning box and
// the manufacturer pane's clearing. Every member but waitCapMs must be set.
struct DevCmdPage {
  std::function<QString(DevField)> read;
  std::function<void(DevField, const QString &)> write;
  std::function<void(const QString &title, const QString &text)> warn; // modal, OK only
  std::function<void()> clearDevMaInfo;
  const AnsiCodec *codec = nullptr; // wire texts
  int32_t waitCapMs = 0;            // > 0: no wait longer than this (tests)
};

// True when the command took effect (for the reboot: its request was sent).
bool DevCmdRun(ServiceHost &host, DevCmd cmd, const DevCmdPage &page);
