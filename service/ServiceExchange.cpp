#include "ServiceExchange.h"

#include "CommLink.h"

#include <algorithm>

QString ServiceStatusText(ServiceStatus status, bool chinese) {
  return LineStatusText(status, chinese);
}

bool ServiceReportStatus(ServiceHost &host, MsgPane pane, ServiceStatus status, MsgKind kind) {
  const QString text = ServiceStatusText(status, host.ServiceChinese());
  if (text.isEmpty())
    return false;
  host.ServiceReport(pane, text, kind);
  return true;
}

ServiceStatus ServiceOpen(ServiceHost &host) {
  if (!host.ServiceLink().CommDllOk)
    return ServiceStatus::NoLibrary;
  host.ServiceGate();
  if (!host.ServiceLink().CommConnected)
    return ServiceStatus::NotConnected;
  return ServiceStatus::Ok;
}

ServiceStatus BinaryExchange(CommLink &link, uint8_t address, uint8_t command,
                             const std::vector<uint8_t> &request, int32_t waitMs, BinaryReply &reply) {
  reply = BinaryReply();
  if (!RS485FormatSend(link, address, command, static_cast<int>(request.size()), request.data()))
    return ServiceStatus::SendFailed;
  uint8_t adr = 0, cmd = 0;
  const uint16_t result = RS485FormatRecieve(link, adr, cmd, waitMs, reply.payload);
  if (!(result & kRecvValid))
    return ServiceStatus::NoReply;
  reply.valid = true;
  reply.address = adr;
  reply.command = cmd;
  reply.count = result & 0x7FFF;
  return ServiceStatus::Ok;
}

ServiceStatus TtExchange(CommLink &link, uint8_t address, uint8_t cid2, const std::vector<uint8_t> &request,
                         int32_t waitMs, int infoCapacity, TtReply &reply) {
  reply = TtReply();
  if (!TT_RS485FormatSend(link, address, cid2, static_cast<uint16_t>(request.size()), request.data()))
    return ServiceStatus::SendFailed;
  std::vector<uint8_t> info(static_cast<size_t>(std::max(infoCapacity, 1)));
  uint8_t adr = 0, rtn = 0;
  const uint16_t result = TT_RS485FormatRecieve(link, adr, rtn, waitMs, info.data(), infoCapacity);
  if (!(result & 0x8000))
    return ServiceStatus::NoReply;
  info.resize(result & 0x7FFF);
  reply.valid = true;
  reply.address = adr;
  reply.rtn = rtn;
  reply.info = std::move(info);
  return ServiceStatus::Ok;
}
