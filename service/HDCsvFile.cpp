#include "HDCsvFile.h"

#include "HDCsvLines.h"
#include "ServiceHost.h"

#include <QDir>
#include <QFileInfo>

QString HDCsvFileName(bool withAddress, int address, int app, const QDateTime &when) {
  const QDate d = when.date();
  const QTime t = when.time();
  const QString stamp = QString::asprintf("(%d-%02d-%02d-%02d-%02d-%02d).csv", d.year(), d.month(), d.day(),
                                          t.hour(), t.minute(), t.second());
  if (withAddress)
    return QString::asprintf("RTDS_Adr%d_App%d", address, app) + stamp;
  return QString::asprintf("RTDS_App%d", app) + stamp;
}

bool HDCsvFileSave(ServiceHost &host, HDCsvLines &lines, bool withAddress, int address, int app) {
  const QString name = HDCsvFileName(withAddress, address, app, host.serviceNow());
  const QString path =
      QDir::toNativeSeparators(QFileInfo(QDir(lines.folder()).filePath(name)).absoluteFilePath());
  QString error;
  if (!lines.saveAs(name, error)) {
    host.serviceReport(MsgPane::HDInfo,
                       ServiceText(host, "采集信息未能存到 %1 文件中: %2",
                                   "The collected information could not be saved in %1 file: %2")
                           .arg(path, error),
                       MsgKind::Red);
    return false;
  }
  host.serviceReport(MsgPane::HDInfo,
                     ServiceText(host, "采集信息已经存到 %1 文件中。",
                                 "The collected information has been saved in %1 file.")
                         .arg(path),
                     MsgKind::Orange);
  return true;
}

namespace {
// Bytes of the line break at k: CR LF, LF or CR alone; 0 when there is none.
int lineBreakAt(const QByteArray &bytes, int k) {
  const char c = bytes[k];
  if (c == '\n')
    return 1;
  if (c == '\r')
    return k + 1 < bytes.size() && bytes[k + 1] == '\n' ? 2 : 1;
  return 0;
}

// The closing quote of a quoted field whose opening quote is at `open` ("" stands for one quote);
// -1 when the field is left open. `lineBreaks` gets the line breaks inside. A field that runs
// over a line break must close as a writer closes it, before a comma, a line break or the end:
// otherwise it is a quote left open and what follows its line is not part of it.
int closingQuote(const QByteArray &bytes, int open, int end, int &lineBreaks) {
  lineBreaks = 0;
  for (int j = open + 1; j < end;) {
    if (bytes[j] == '"') {
      if (j + 1 < end && bytes[j + 1] == '"') {
        j += 2;
        continue;
      }
      const bool proper = j + 1 == end || bytes[j + 1] == ',' || lineBreakAt(bytes, j + 1);
      return lineBreaks == 0 || proper ? j : -1;
    }
    const int lb = lineBreakAt(bytes, j);
    lineBreaks += lb ? 1 : 0;
    j += lb ? lb : 1;
  }
  return -1;
}
} // namespace

// A field is quoted only when it begins with a quote; a quote elsewhere is a character. A quoted
// field may hold line breaks; one left open ends at the end of its line. Every quote a search for
// the closing quote passed over came in a pair, so a field opened within that stretch closes at
// once and no stretch is searched twice: the whole read stays linear.
QList<QByteArray> HDCsvRecords(const QByteArray &fileBytes, QList<int> *malformedLines) {
  QList<QByteArray> records;
  const int n = fileBytes.size();
  int recordStart = 0, line = 1;
  bool fieldStart = true;
  for (int i = 0; i < n;) {
    const char c = fileBytes[i];
    if (fieldStart && c == '"') {
      int breaks = 0;
      const int close = closingQuote(fileBytes, i, n, breaks);
      fieldStart = false;
      if (close >= 0) {
        line += breaks;
        i = close + 1;
        continue;
      }
      if (malformedLines)
        malformedLines->append(line);
      int k = i + 1;
      while (k < n && !lineBreakAt(fileBytes, k))
        ++k;
      i = k; // the line break (or the end) ends the record below
      continue;
    }
    fieldStart = false;
    if (c == ',') {
      fieldStart = true;
      ++i;
      continue;
    }
    if (const int lb = lineBreakAt(fileBytes, i)) {
      records.append(fileBytes.mid(recordStart, i - recordStart));
      i += lb;
      recordStart = i;
      fieldStart = true;
      ++line;
      continue;
    }
    ++i;
  }
  if (recordStart < n)
    records.append(fileBytes.mid(recordStart));
  return records;
}

QList<QByteArray> HDCsvFields(const QByteArray &record, int maxFields) {
  QList<QByteArray> fields;
  QByteArray current;
  const int n = record.size();
  bool fieldStart = true;
  // After a quote left open the rest of the record is read without quoting: the quote is a
  // character and the commas after it still separate fields, so the record keeps its fields.
  bool quoting = true;
  for (int i = 0; i < n && fields.size() < maxFields; ++i) {
    const char c = record[i];
    if (quoting && fieldStart && c == '"') {
      int breaks = 0;
      const int close = closingQuote(record, i, n, breaks);
      if (close >= 0) {
        current += record.mid(i + 1, close - i - 1).replace("\"\"", "\"");
        i = close;
        fieldStart = false;
        continue;
      }
      quoting = false;
    }
    fieldStart = false;
    if (c == ',') {
      fields.append(current);
      current.clear();
      fieldStart = true;
    } else {
      current += c;
    }
  }
  return fields;
}

int HDSectionCount(int entries) {
  if (entries <= 0)
    return 0;
  return entries / kHDSectionEntries + (entries % kHDSectionEntries ? 1 : 0);
}

void HDSectionBounds(int section, int entries, int &first, int &last) {
  first = section * kHDSectionEntries + 1;
  last = qMin(first + kHDSectionEntries - 1, entries);
}
