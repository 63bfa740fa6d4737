/*
 * Runs the opening checks of a service operation and single request-and-reply exchanges over the
 * binary and the ASCII-hex frame, mapping each failure to a line status. ServiceOpen comes first.
 * Each exchange function then resets its reply object, sends one frame and reads one reply, so a
 * failed exchange leaves the reply invalid.
 */
#include "ServiceExchange.h"

#include "CommLink.h"

#include <algorithm>

QString ServiceStatusText(ServiceStatus status, bool chinese) {
  return LineStatusText(status, chinese);
}

bool ServiceReportStatus(ServiceHost &host, MsgPane pane, ServiceStatus status, MsgKind kind) {
  const QString text = ServiceStatusText(status, host.serviceChinese());
  if (text.isEmpty())
    return false;
  host.serviceReport(pane, text, kind);
  return true;
}

ServiceStatus ServiceOpen(ServiceHost &host) {
  if (!host.serviceLink().commApiOk)
    return ServiceStatus::NoLibrary;
  // The gate runs before the port check because it may reopen the port, and a failed reopen leaves
  // the port closed, which the check below then reports.
  host.serviceGate();
  if (!host.serviceLink().portConnected)
    return ServiceStatus::NotConnected;
  return ServiceStatus::Ok;
}

ServiceStatus BinaryExchange(CommLink &link, uint8_t address, uint8_t command,
                             const std::vector<uint8_t> &request, int32_t waitMs, BinaryReply &reply) {
  reply = BinaryReply();
  if (!Rs485FrameSend(link, address, command, static_cast<int>(request.size()), request.data()))
    return ServiceStatus::SendFailed;
  uint8_t adr = 0, cmd = 0;
  const uint16_t result = Rs485ReplyRead(link, adr, cmd, waitMs, reply.payload);
  if (!(result & kFrameValid))
    return ServiceStatus::NoReply;
  reply.valid = true;
  reply.address = adr;
  reply.command = cmd;
  // The low 15 bits of the read result are the payload byte count.
  reply.count = result & 0x7FFF;
  return ServiceStatus::Ok;
}

ServiceStatus TtExchange(CommLink &link, uint8_t address, uint8_t cid2, const std::vector<uint8_t> &request,
                         int32_t waitMs, int infoCapacity, TtReply &reply) {
  reply = TtReply();
  if (!TtFrameSend(link, address, cid2, static_cast<uint16_t>(request.size()), request.data()))
    return ServiceStatus::SendFailed;
  // At least one byte is allocated, so data() points at storage even when infoCapacity is 0.
  std::vector<uint8_t> info(static_cast<size_t>(std::max(infoCapacity, 1)));
  uint8_t adr = 0, rtn = 0;
  const uint16_t result = TtReplyRead(link, adr, rtn, waitMs, info.data(), infoCapacity);
  if (!(result & 0x8000))
    return ServiceStatus::NoReply;
  info.resize(result & 0x7FFF);
  reply.valid = true;
  reply.address = adr;
  reply.rtn = rtn;
  reply.info = std::move(info);
  return ServiceStatus::Ok;
}
