#pragma once
// One exchange of a service operation, written once: the opening (library check, command gate,
// port check), then one request and one reply over the binary or the ASCII-hex frame. Every
// failure comes back as the line path's status, whose table (LineStatusText) gives its text, so
// the order of the failure messages ('"Comm.dll" ...', "Serial port not connected!", "Serial
// port sending data failed!", then the operation's own) lives here alone.
#include <QString>
#include <cstdint>
#include <vector>

#include "LinePath.h"
#include "Rs485Codec.h"
#include "ServiceHost.h"

struct CommLink;

// The line path's status: Ok, NoLibrary, NotConnected, SendFailed, NoReply.
using ServiceStatus = LineStatus;

// The table's text of a status in the chosen language; empty for Ok and NoReply, whose text is
// the operation's own.
QString ServiceStatusText(ServiceStatus status, bool chinese);

// Reports a status that has a table text to `pane` with `kind`; true when it did (the
// operation then ends).
bool ServiceReportStatus(ServiceHost &host, MsgPane pane, ServiceStatus status, MsgKind kind);

// The opening of every one-shot operation, in this order: library loaded, the command gate,
// port open. Ok, NoLibrary or NotConnected.
ServiceStatus ServiceOpen(ServiceHost &host);

// A reply of the binary frame. Holds what the receiver wrote when valid.
struct BinaryReply {
  bool valid = false;
  uint8_t address = 0;
  uint8_t command = 0;
  int count = 0; // payload bytes (after LEN)
  uint8_t payload[kRs485MaxPayload] = {};
  bool echoes(uint8_t adr, uint8_t cmd) const { return valid && address == adr && command == cmd; }
  // The payload holds bytes [from, from + n).
  bool holds(int from, int n) const { return valid && from >= 0 && n >= 0 && from + n <= count; }
  // Big-endian 16 bits at payload byte `at` (holds(at, 2) must be true).
  uint16_t u16(int at) const { return static_cast<uint16_t>(payload[at] << 8 | payload[at + 1]); }
};

// Sends [request] with `command` to `address` and waits up to waitMs for one reply.
// SendFailed, NoReply or Ok (then reply is valid).
ServiceStatus BinaryExchange(CommLink &link, uint8_t address, uint8_t command,
                             const std::vector<uint8_t> &request, int32_t waitMs, BinaryReply &reply);

// A reply of the ASCII-hex frame.
struct TtReply {
  bool valid = false;
  uint8_t address = 0;
  uint8_t rtn = 0xFF;
  std::vector<uint8_t> info;
  bool accepted(uint8_t adr) const { return valid && address == adr && rtn == 0; }
};

// Sends INFO `request` with `cid2` to `address` and waits up to waitMs for one reply whose INFO
// fits infoCapacity bytes (a longer one is no valid frame). SendFailed, NoReply or Ok.
ServiceStatus TtExchange(CommLink &link, uint8_t address, uint8_t cid2, const std::vector<uint8_t> &request,
                         int32_t waitMs, int infoCapacity, TtReply &reply);
