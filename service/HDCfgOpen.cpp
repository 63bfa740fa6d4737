/*
 * Opens a history configuration for the history page and writes its messages to the HDInfo pane,
 * in Chinese or English as ServiceText picks. HDCfgFileOpen reads the file once per count and
 * parses it into a fresh HDConfig. It then builds the escape table and reads "EscapeSeq.ini" from
 * the same folder. The result is moved into `loaded` only at the end, so any failure leaves the
 * caller's configuration as it was. HDReady runs before the page's exchanges: it checks the
 * service first, then whether a configuration is loaded.
 */
#include "HDCfgOpen.h"

#include "ProfileIni.h"
#include "SafeFile.h"
#include "ServiceExchange.h"
#include "ServiceHost.h"

#include <QFileInfo>

namespace {
void hdInfoReport(ServiceHost &host, const char *zh, const char *en, MsgKind kind) {
  host.serviceReport(MsgPane::HDInfo, ServiceText(host, zh, en), kind);
}

// One pass's reading of the file; an unreadable file is reported by each pass that tries.
// Only a regular file of at most kHDMaxCfgFileBytes is read (a FIFO would block, a device never end).
bool readLines(ServiceHost &host, const QString &path, std::vector<QByteArray> &lines) {
  QByteArray bytes;
  const SafeFileStatus read = SafeFileReadAll(path, kHDMaxCfgFileBytes, bytes);
  // A missing or unopenable file gets the "failed to open" prefix. Other refusals, such as a file
  // that is too large or not regular, get only the status text, with the size bound named.
  if (read == SafeFileStatus::NotFound || read == SafeFileStatus::CannotOpen) {
    host.serviceReport(
        MsgPane::HDInfo,
        ServiceText(host, "错误: 打开配置文件失败! ", "Error: Failed to open the configuration file! ") +
            SafeFileStatusText(read, path, host.serviceChinese()),
        MsgKind::Red);
    return false;
  }
  if (read != SafeFileStatus::Ok) {
    host.serviceReport(MsgPane::HDInfo,
                       SafeFileStatusText(read, path, host.serviceChinese(), kHDMaxCfgFileBytes),
                       MsgKind::Red);
    return false;
  }
  lines = HDCfgLines(bytes);
  return true;
}
} // namespace

HDCfgOpenResult HDCfgFileOpen(ServiceHost &host, const QString &path, const AnsiCodec &codec,
                              HDConfig &loaded) {
  HDCfgOpenResult result;
  std::vector<QByteArray> lines;
  // Each count rereads the file, so an unreadable file is reported once per pass. The parse uses
  // the lines of the second read.
  const int appCnt = readLines(host, path, lines) ? HDCfgAppCnt(lines) : 0;
  const int dataCnt = readLines(host, path, lines) ? HDCfgDataCnt(lines) : 0;
  // A zero in either count refuses the file. For example, two ";RTDS_APP" lines and no "@" lines
  // log "App number: 2  Data number: 0".
  if (appCnt == 0 || dataCnt == 0) {
    host.serviceReport(MsgPane::HDInfo,
                       ServiceText(host, "配置文件错误: App数目: %1  Data数目: %2",
                                   "Configuration file error: App number: %1  Data number: %2")
                           .arg(appCnt)
                           .arg(dataCnt),
                       MsgKind::Red);
    return result;
  }
  HDConfig cfg;
  // Tables are sized by the counts: a file beyond the bounds is refused like an invalid line.
  if (appCnt > kHDMaxApps || !HDCfgFileParse(lines, appCnt, dataCnt, cfg)) {
    hdInfoReport(host, "错误: 配置文件错误:读取app数目，data数目!",
                 "Error: Configuration file error:read app number, data number!", MsgKind::Red);
    return result;
  }
  host.serviceReport(
      MsgPane::HDInfo,
      ServiceText(host, "提示: App数目: %1  Data数目: %2", "Hint: App Number: %1  Data Number: %2")
          .arg(appCnt)
          .arg(dataCnt),
      MsgKind::Green);
  // EscapeSeqFileRead leaves the table untouched when it fails. Filling it first means a missing
  // or refused escape file still leaves names, with kind 0 and empty texts.
  HDEscapeTableInit(cfg);
  // absolutePath gives no trailing '/', and EscapeSeqFileRead appends the file name directly.
  QString folder = QFileInfo(path).absolutePath();
  if (!folder.endsWith(QLatin1Char('/')))
    folder += QLatin1Char('/');
  result.escapePath = folder + QStringLiteral("EscapeSeq.ini");
  // A failed escape read does not fail the open. Its status and path are returned for
  // HDEscapeFileReport to log later.
  EscapeSeqFileRead(folder, codec, cfg, &result.escapeStatus);
  loaded = std::move(cfg);
  result.ok = true;
  return result;
}

void HDCfgAppBytesReport(ServiceHost &host, int app, uint32_t totalBytes) {
  host.serviceReport(
      MsgPane::HDInfo,
      ServiceText(host, "APP%1 字节数: %2", "Number of APP%1 bytes: %2").arg(app).arg(totalBytes),
      MsgKind::Green);
}

void HDEscapeFileReport(ServiceHost &host, SafeFileStatus status, const QString &path) {
  // A missing escape file is normal and is shown in green. Only a refused one is shown in red.
  if (status == SafeFileStatus::Ok)
    hdInfoReport(host, "转义配置文件(EscapeSeq.ini)存在!",
                 "The configuration file (EscapeSeq.ini) used for escape exists!", MsgKind::Green);
  else if (status == SafeFileStatus::NotFound)
    hdInfoReport(host, "转义配置文件(EscapeSeq.ini)不存在!",
                 "The configuration file (EscapeSeq.ini) used for escape does not exist!", MsgKind::Green);
  else
    host.serviceReport(MsgPane::HDInfo,
                       SafeFileStatusText(status, path, host.serviceChinese(), kProfileIniMaxBytes),
                       MsgKind::Red);
}

void HDCfgNotOpenReport(ServiceHost &host) {
  hdInfoReport(host, "未打开配置文件!", "The configuration file is not open!", MsgKind::Red);
}

bool HDReady(ServiceHost &host, bool configLoaded) {
  // A failed service open is reported to the history log and stops here, before the configuration
  // check.
  if (ServiceReportStatus(host, MsgPane::HDInfo, ServiceOpen(host), MsgKind::Red))
    return false;
  if (!configLoaded) {
    HDCfgNotOpenReport(host);
    return false;
  }
  return true;
}
