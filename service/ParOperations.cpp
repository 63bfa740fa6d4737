/*
 * Carries out the parameter page's operations. Each one first calls opened(). A single read or
 * write builds its request through ParRequests, runs one BinaryExchange, checks the reply and logs
 * one line. A whole read walks the returned payload and hands each value to `show`. A whole write
 * loops over the parameter rows, retrying each row until it is accepted or its tries run out.
 */
#include "ParOperations.h"

#include "ParRequests.h"
#include "ServiceExchange.h"
#include "ServiceHost.h"

namespace {

// Joins verb, name and ending in the host's language: in English, "Read " + "Volt" + " OK!" gives
// "Read Volt OK!".
QString lineText(const ServiceHost &host, const char *zhVerb, const char *enVerb, const QString &name,
                 const char *zhEnd, const char *enEnd) {
  if (host.serviceChinese())
    return QString::fromUtf8(zhVerb) + name + QString::fromUtf8(zhEnd);
  return QString::fromUtf8(enVerb) + name + QString::fromUtf8(enEnd);
}

QString readOk(const ServiceHost &host, const QString &name) {
  return lineText(host, "读 ", "Read ", name, " 完成!", " OK!");
}
QString readFailed(const ServiceHost &host, const QString &name) {
  return lineText(host, "读 ", "Read ", name, " 失败!", " failed!");
}
QString writeOk(const ServiceHost &host, const QString &name) {
  return lineText(host, "写 ", "Write ", name, " 完成!", " OK!");
}
QString writeFailed(const ServiceHost &host, const QString &name) {
  return lineText(host, "写 ", "Write ", name, " 失败!", " failed!");
}
// The try number goes into the line: attempt 2 in English gives "Write Volt failed 2!".
QString writeTryFailed(const ServiceHost &host, const QString &name, int attempt) {
  if (host.serviceChinese())
    return QString::fromUtf8("写 ") + name + QString::fromUtf8(" 失败第 ") + QString::number(attempt) +
           QString::fromUtf8(" 次!");
  return QStringLiteral("Write ") + name + QStringLiteral(" failed ") + QString::number(attempt) +
         QStringLiteral("!");
}
QString wholeReadFailed(const ServiceHost &host, ParTable table) {
  return table == ParTable::Protect
             ? ServiceText(host, "读保护参数失败!", "Read Protection parameters failed!")
             : ServiceText(host, "读报警参数失败!", "Read Alarm parameters failed!");
}

// Whole operations colour their good lines by table: protection red, alarm orange.
MsgKind wholeOkKind(ParTable table) {
  return table == ParTable::Protect ? MsgKind::Red : MsgKind::Orange;
}

void log(ServiceHost &host, const QString &text, MsgKind kind) {
  host.serviceReport(MsgPane::SetPar, text, kind);
}

// The opening of every parameter operation; true when the line is ready.
bool opened(ServiceHost &host) {
  // As used here, ServiceReportStatus returns true when it logged a problem, so the line counts as
  // ready only when it logged nothing.
  return !ServiceReportStatus(host, MsgPane::SetPar, ServiceOpen(host), MsgKind::Red);
}

} // namespace

std::optional<QString> ParSingleRead(ServiceHost &host, uint8_t address, const ParSelection &selection,
                                     int32_t waitMs) {
  // Opening runs before the selection check, so the line is opened even when nothing is selected.
  if (!opened(host) || !selection.valid)
    return std::nullopt;
  const ParDescriptor &row = selection.row();
  const QString name = ParName(row, host.serviceChinese());
  BinaryReply reply;
  const ServiceStatus status =
      BinaryExchange(host.serviceLink(), address, row.readCmd, ParSingleReadRequest(row), waitMs, reply);
  // A transport failure is logged in red by ServiceReportStatus, without the per-parameter failure
  // line.
  if (ServiceReportStatus(host, MsgPane::SetPar, status, MsgKind::Red))
    return std::nullopt;
  if (!ParReadAccepted(reply, address, row.readCmd)) {
    log(host, readFailed(host, name), MsgKind::Red);
    return std::nullopt;
  }
  log(host, readOk(host, name), MsgKind::Green);
  // The value comes from payload offset 2, the same place ParReadAccepted checked with holds(2,
  // 2).
  return ParRawToText(reply.u16(2), row);
}

bool ParSingleWrite(ServiceHost &host, uint8_t address, const ParSelection &selection,
                    const QString &valueText, int32_t waitMs) {
  if (!opened(host) || !selection.valid)
    return false;
  const ParDescriptor &row = selection.row();
  const QString name = ParName(row, host.serviceChinese());
  // The text is converted before any exchange, so a text that gives no raw value is never sent.
  const ParRawValue value = ParTextToRaw(valueText, row);
  if (value.status != ParRawStatus::Ok) {
    log(host, writeFailed(host, name), MsgKind::Red);
    return false;
  }
  BinaryReply reply;
  const ServiceStatus status = BinaryExchange(host.serviceLink(), address, row.writeCmd,
                                              ParSingleWriteRequest(row, value.raw), waitMs, reply);
  if (ServiceReportStatus(host, MsgPane::SetPar, status, MsgKind::Red))
    return false;
  if (!ParWriteAccepted(reply, address, row.writeCmd)) {
    log(host, writeFailed(host, name), MsgKind::Red);
    return false;
  }
  log(host, writeOk(host, name), MsgKind::Green);
  return true;
}

void ParWholeRead(ServiceHost &host, ParTable table, uint8_t address, int32_t waitMs,
                  const ParShowValue &show) {
  if (!opened(host))
    return;
  BinaryReply reply;
  const ServiceStatus status = BinaryExchange(host.serviceLink(), address, kParWholeReadCmd,
                                              ParWholeReadRequest(table), waitMs, reply);
  // Failures of whole operations are logged black, as opposed to red for single ones.
  if (ServiceReportStatus(host, MsgPane::SetPar, status, MsgKind::Black))
    return;
  if (!ParWholeReadAccepted(reply, address)) {
    log(host, wholeReadFailed(host, table), MsgKind::Black);
    return;
  }
  const ParWalk walk = ParWholeReadWalk(table, reply.payload, reply.count);
  // Each walked value is shown and logged in the table's colour as it comes; values already taken
  // stay shown even if the walk ended early.
  for (const ParWalkValue &v : walk.values) {
    const ParDescriptor &row = *ParRow(table, v.tableRow);
    show(v.tableRow, ParRawToText(v.raw, row));
    log(host, readOk(host, ParName(row, host.serviceChinese())), wholeOkKind(table));
  }
  // Only IdNotInTable adds the failure line; a Broken walk ends after the values it had, with no
  // further line.
  if (walk.end == ParWalkEnd::IdNotInTable)
    log(host, wholeReadFailed(host, table), MsgKind::Black);
}

void ParWholeWrite(ServiceHost &host, ParTable table, uint8_t address, int32_t waitMs,
                   const ParValueText &valueText) {
  if (!opened(host))
    return;
  for (int i = 0; i < ParRowCount(table); ++i) {
    const ParDescriptor &row = *ParRow(table, i);
    // Heading rows carry no value and are passed over.
    if (row.kind != ParRowKind::Parameter)
      continue;
    const QString name = ParName(row, host.serviceChinese());
    // An alarm row without an index stops the whole write at that row; rows before it have already
    // been written.
    if (table == ParTable::Alarm && !row.indexed) {
      log(host, ServiceText(host, "配置的命令有问题!", "There is a problem with the configured command!"),
          MsgKind::Black);
      return;
    }
    const ParRawValue value = ParTextToRaw(valueText(i), row);
    if (value.status != ParRawStatus::Ok) {
      log(host, writeFailed(host, name), MsgKind::Black);
      // A value that does not convert skips only its own row.
      continue;
    }
    const std::vector<uint8_t> request = ParWholeWriteRequest(table, row, value.raw);
    // The request is built once and resent unchanged. The first accepted try logs OK and moves on
    // to the next row. After the last rejected try, the row is left behind with only its try
    // lines.
    for (int attempt = 1; attempt <= kParWholeWriteTries; ++attempt) {
      BinaryReply reply;
      const ServiceStatus status =
          BinaryExchange(host.serviceLink(), address, row.writeCmd, request, waitMs, reply);
      if (ServiceReportStatus(host, MsgPane::SetPar, status, MsgKind::Black))
        return;
      if (ParWriteAccepted(reply, address, row.writeCmd)) {
        log(host, writeOk(host, name), wholeOkKind(table));
        break;
      }
      log(host, writeTryFailed(host, name, attempt), MsgKind::Black);
    }
  }
}
