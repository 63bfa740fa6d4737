#include "HDCsvFile.h"

#include "HDCsvLines.h"
#include "ServiceHost.h"

#include <QDir>
#include <QFileInfo>

QString HD_CsvFileName(bool withAddress, int address, int app, const QDateTime &when) {
  const QDate d = when.date();
  const QTime t = when.time();
  const QString stamp = QString::asprintf("(%d-%02d-%02d-%02d-%02d-%02d).csv", d.year(), d.month(), d.day(),
                                          t.hour(), t.minute(), t.second());
  if (withAddress)
    return QString::asprintf("RTDS_Adr%d_App%d", address, app) + stamp;
  return QString::asprintf("RTDS_App%d", app) + stamp;
}

bool HD_CsvFileSave(ServiceHost &host, HDCsvLines &lines, bool withAddress, int address, int app) {
  const QString name = HD_CsvFileName(withAddress, address, app, host.ServiceNow());
  const QString path =
      QDir::toNativeSeparators(QFileInfo(QDir(lines.folder()).filePath(name)).absoluteFilePath());
  QString error;
  if (!lines.saveAs(name, error)) {
    host.ServiceReport(MsgPane::HDInfo,
                       ServiceText(host, "采集信息未能存到 %1 文件中: %2",
                                   "The collected information could not be saved in %1 file: %2")
                           .arg(path, error),
                       MsgKind::Red);
    return false;
  }
  host.ServiceReport(MsgPane::HDInfo,
                     ServiceText(host, "采集信息已经存到 %1 文件中。",
                                 "The collected information has been saved in %1 file.")
                         .arg(path),
                     MsgKind::Orange);
  return true;
}

QList<QByteArray> HD_CsvRecords(const QByteArray &fileBytes) {
  QList<QByteArray> records;
  QByteArray current;
  bool quoted = false;
  const int n = fileBytes.size();
  for (int i = 0; i < n; ++i) {
    const char c = fileBytes[i];
    if (c == '"')
      quoted = !quoted;
    if (!quoted && c == '\n') {
      if (current.endsWith('\r'))
        current.chop(1);
      records.append(current);
      current.clear();
      continue;
    }
    current += c;
  }
  if (!current.isEmpty())
    records.append(current.endsWith('\r') ? current.left(current.size() - 1) : current);
  return records;
}

QList<QByteArray> HD_CsvFields(const QByteArray &record) {
  QList<QByteArray> fields;
  QByteArray current;
  bool quoted = false;
  const int n = record.size();
  for (int i = 0; i < n; ++i) {
    const char c = record[i];
    if (quoted) {
      if (c == '"' && i + 1 < n && record[i + 1] == '"') {
        current += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        current += c;
      }
    } else if (c == '"' && current.isEmpty()) {
      quoted = true;
    } else if (c == ',') {
      fields.append(current);
      current.clear();
    } else {
      current += c;
    }
  }
  return fields;
}

int HD_SectionCount(int entries) {
  if (entries <= 0)
    return 0;
  return entries / kHDSectionEntries + (entries % kHDSectionEntries ? 1 : 0);
}

void HD_SectionBounds(int section, int entries, int &first, int &last) {
  first = section * kHDSectionEntries + 1;
  last = qMin(first + kHDSectionEntries - 1, entries);
}
