/*
 * Runs one row of the command table against the device. It opens the port, reads every page input
 * into a context, lets the row's builder (or its fixed bytes) make the request, checks the target
 * address, then exchanges one frame in the row's format. Page controls and the manufacturer pane
 * are written only from an accepted reply's effect or a refused request's resets. Each ending
 * writes one message to the status pane, or leaves it to ServiceReportStatus.
 */
#include "DevCmdRun.h"

#include "AnsiCodec.h"
#include "CommLink.h"
#include "DevCmdNumbers.h"
#include "ServiceExchange.h"
#include "ServiceHost.h"

#include <algorithm>

namespace {

// Every input is read before each command, whatever the row needs; a field left out here would
// reach builders as an empty text.
constexpr DevField kAllFields[] = {
    DevField::TargetAdr,  DevField::ParTargetAdr, DevField::FullCap,    DevField::RemainCap,
    DevField::NominalCap, DevField::SnCode,       DevField::PcbBarCode, DevField::CurSampCoeff,
    DevField::BmsTime,    DevField::CellCntIdx,   DevField::ShuntScale, DevField::ShuntVolt,
    DevField::HeatOnTemp, DevField::HeatOffTemp,  DevField::PcsProt,
};

// INFO buffer of an ASCII-hex reply; a reply with more INFO is no valid frame.
constexpr int kTtInfoCapacity = 256;

void statusReport(ServiceHost &host, const char *zh, const char *en, MsgKind kind) {
  host.serviceReport(MsgPane::Status, ServiceText(host, zh, en), kind);
}

// Sends the row's request and checks the reply against the row; the effect's input on success.
ServiceStatus exchange(ServiceHost &host, const DevCmdRow &row, uint8_t address,
                       const std::vector<uint8_t> &request, int32_t waitMs, const DevCmdContext &ctx,
                       bool &accepted, DevEffect &effect) {
  accepted = false;
  CommLink &link = host.serviceLink();
  if (row.frame == DevFrame::Binary) {
    BinaryReply reply;
    const ServiceStatus status = BinaryExchange(link, address, row.command, request, waitMs, reply);
    accepted = status == ServiceStatus::Ok && reply.echoes(address, row.command) &&
               row.accept.accepts(reply.payload, reply.count);
    if (accepted && row.effect)
      row.effect(reply.payload, reply.count, ctx, effect);
    return status;
  }
  // The reboot row waits for nothing: the send result alone decides, and waitMs is not used on
  // this path.
  if (!row.awaitsReply) {
    const bool sent =
        TtFrameSend(link, address, row.command, static_cast<uint16_t>(request.size()), request.data());
    accepted = sent;
    return sent ? ServiceStatus::Ok : ServiceStatus::SendFailed;
  }
  TtReply reply;
  const ServiceStatus status =
      TtExchange(link, address, row.command, request, waitMs, kTtInfoCapacity, reply);
  accepted = status == ServiceStatus::Ok && reply.accepted(address) &&
             row.accept.accepts(reply.info.data(), static_cast<int>(reply.info.size()));
  if (accepted && row.effect)
    row.effect(reply.info.data(), static_cast<int>(reply.info.size()), ctx, effect);
  return status;
}

} // namespace

bool DevCmdRun(ServiceHost &host, DevCmd cmd, const DevCmdPage &page) {
  const DevCmdRow &row = DevCmdRowOf(cmd);
  const QDateTime clicked = host.serviceNow(); // the system time write sends the time of the click

  if (ServiceReportStatus(host, MsgPane::Status, ServiceOpen(host), MsgKind::Red))
    return false;

  // The pane is emptied after the port opened but before the request is built, so even a refused
  // input leaves it empty.
  if (row.clearsDevMaInfo)
    page.clearDevMaInfo();
  const bool chinese = host.serviceChinese();
  if (row.capacityWarning)
    page.warn(DevCapacityWarningTitle(chinese), DevCapacityWarningText(chinese));

  DevFields in;
  for (DevField f : kAllFields)
    in[f] = page.read(f);
  const DevCmdContext ctx{in, *page.codec, clicked, chinese};

  const DevRequest request =
      row.request ? row.request(ctx) : DevRequest{true, row.fixedBytes, nullptr, nullptr, {}};
  const auto address = LeadingWholeNumber(ctx.field(row.address));
  // A refused request and an address outside 0..255 end the same way, before anything is sent. The
  // request's resets are written, and its own notice, when it has one, replaces the row's failure
  // text.
  if (!request.send || !address || *address < 0 || *address > 0xFF) {
    for (const auto &reset : request.reset)
      page.write(reset.first, reset.second);
    if (request.noticeEn)
      statusReport(host, request.noticeZh, request.noticeEn, MsgKind::Red);
    else
      statusReport(host, row.failZh, row.failEn, MsgKind::Red);
    return false;
  }

  // A cap of 200 turns a 1000 ms read into 200 ms; a cap of 0 keeps the row's wait.
  const int32_t waitMs = page.waitCapMs > 0 ? std::min(page.waitCapMs, row.waitMs) : row.waitMs;
  bool accepted = false;
  DevEffect effect;
  const ServiceStatus status =
      exchange(host, row, static_cast<uint8_t>(*address), request.bytes, waitMs, ctx, accepted, effect);
  if (ServiceReportStatus(host, MsgPane::Status, status, MsgKind::Red))
    return false;
  // The transport worked, but the reply did not echo or failed the row's rule. The effect was not
  // run, so no control changes.
  if (!accepted) {
    statusReport(host, row.failZh, row.failEn, MsgKind::Red);
    return false;
  }
  for (const auto &field : effect.fields)
    page.write(field.first, field.second);
  for (const DevPaneLine &line : effect.paneLines)
    host.serviceReport(MsgPane::DevMaInfo, line.text, line.kind);
  statusReport(host, row.okZh, row.okEn, MsgKind::Green);
  return true;
}
