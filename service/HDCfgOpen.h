#pragma once
// Opening a history configuration file: the counting passes, the parse into new tables and the
// escape texts, with the history log's messages. The new configuration is handed back only when
// the whole file is valid, so a failed open leaves the one in use whole.
#include "HDConfig.h"

#include <QString>

class AnsiCodec;
class ServiceHost;

struct HDCfgOpenResult {
  bool ok = false; // `loaded` holds the new configuration
  // How "EscapeSeq.ini" beside it read: Ok, NotFound, or why it was refused.
  SafeFileStatus escapeStatus = SafeFileStatus::NotFound;
  QString escapePath;
};

// Reads `path` and logs the count error, the invalid-file error or the "Hint: App Number ..."
// line. On success also reads "EscapeSeq.ini" from the file's folder (not yet logged).
HDCfgOpenResult HDCfgFileOpen(ServiceHost &host, const QString &path, const AnsiCodec &codec,
                              HDConfig &loaded);

// "Number of APP%d bytes: %d".
void HDCfgAppBytesReport(ServiceHost &host, int app, uint32_t totalBytes);
// Whether "EscapeSeq.ini" (at path) was found, or, by name, why it was not read.
void HDEscapeFileReport(ServiceHost &host, SafeFileStatus status, const QString &path);
// "The configuration file is not open!"
void HDCfgNotOpenReport(ServiceHost &host);

// The opening of the history page's exchanges: library, command gate and port (their failure
// texts to the history log), then a configuration in use. True when the page may talk.
bool HDReady(ServiceHost &host, bool configLoaded);
