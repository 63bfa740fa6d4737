/*
 * Writes the live monitor's CSV records, keeping one file chain per sequence index with a new file
 * after a chosen number of records. record() escapes each data field by its row, joins the fields
 * into a line, and opens a new file with a header line whenever the slot's count is 0. Appends go
 * through a replaceable function. A failure is reported only once until the chain succeeds again.
 */
#include "RecordFile.h"

#include "SafeFile.h"

#include <QDir>
#include <QTextCodec>

namespace live {

QString recordFolder(const QString &programFolder, int index) {
  // Index 0 gives the folder "Pack_1".
  return QDir(programFolder).filePath(QStringLiteral("Pack_") + QString::number(index + 1));
}

QString recordFileName(int address, const QDateTime &started) {
  const QDate d = started.date();
  const QTime t = started.time();
  // Month, day, hour, minute and second each take two digits; for example, a start at 9:05:07 ends
  // the name in "090507.csv".
  return QString::asprintf("Adr_%d_%d%02d%02d%02d%02d%02d.csv", address, d.year(), d.month(), d.day(),
                           t.hour(), t.minute(), t.second());
}

QString recordDataField(const QString &text, int row) {
  QString s = text;
  // CR becomes "|" so the single CR that ends a line stays the only one. For example, row 2's
  // "3.2/3.3" becomes "3.2|3.3", and row 5's "12:30" becomes "12|30".
  s.replace(QChar(0x0D), QChar('|'));
  if (row == 5) {
    s.replace(QChar('-'), QChar('|'));
    s.replace(QChar(':'), QChar('|'));
  } else {
    s.replace(QChar('/'), QChar('|'));
  }
  return s;
}

QByteArray recordLine(const QStringList &fields, QTextCodec *codec) {
  QString line;
  for (const QString &f : fields) {
    line += f;
    line += QChar(',');
  }
  line += QChar(0x0D);
  // For example, fields "a" and "b" give "a,b," followed by CR; without a codec the local 8-bit
  // encoding is used.
  return codec ? codec->fromUnicode(line) : line.toLocal8Bit();
}

// Only a regular file (or none yet) is appended to: a record file replaced by a FIFO or a link
// to a device is not written.
SafeFileStatus appendToFile(const QString &path, const QByteArray &bytes) {
  return SafeFileAppend(path, bytes);
}

QString recordFailedText(const RecordFailure &failure, bool chinese) {
  return (chinese ? QStringLiteral("记录文件写入失败! ") : QStringLiteral("Failed to write record file! ")) +
         SafeFileStatusText(failure.status, failure.path, chinese);
}

// Appends go to appendToFile unless setAppend() replaces the function.
RecordChains::RecordChains() : append_(appendToFile) {}

void RecordChains::resetAll() {
  slots_.fill(RecordSlot{});
}

RecordResult RecordChains::record(int index, int address, const QString &programFolder, const QDateTime &now,
                                  int recordsPerFile, const QStringList &headers, const QStringList &data,
                                  QTextCodec *codec, RecordFailure *failure) {
  // An index outside 0..15 fails without touching any slot or reporting.
  if (index < 0 || index >= kRecordSlots)
    return RecordResult::Failed;
  RecordSlot &s = slots_[index];

  QStringList fields;
  fields.reserve(data.size());
  for (int i = 0; i < data.size(); ++i)
    fields << recordDataField(data.at(i), i + 1);
  QByteArray bytes = recordLine(fields, codec);

  RecordFailure why;
  // Each new file gets a name from the address and the current time and starts with the header
  // line. If the folder cannot be made, the failure names the folder instead of the file.
  if (s.lineCnt == 0) {
    const QString folder = recordFolder(programFolder, index);
    s.fileName = QDir(folder).filePath(recordFileName(address, now));
    bytes.prepend(recordLine(headers, codec));
    why.status = SafeFileMakeFolder(folder);
    why.path = why.status == SafeFileStatus::Ok ? s.fileName : folder;
  } else {
    why.path = s.fileName;
  }
  if (why.status == SafeFileStatus::Ok)
    why.status = append_(s.fileName, bytes);

  if (why.status != SafeFileStatus::Ok) {
    if (failure)
      *failure = why;
    // Not counted: the next record tries again (with a header when it starts the file).
    const bool report = !s.failShown;
    s.failShown = true;
    return report ? RecordResult::FailedReport : RecordResult::Failed;
  }
  s.failShown = false;
  // For example, with 30 records per file, the 30th record sets the count back to 0, so the next
  // one opens a new file. A value of 0 or less is treated as 1, which gives one record per file.
  if (++s.lineCnt >= uint32_t(recordsPerFile > 0 ? recordsPerFile : 1))
    s.lineCnt = 0;
  return RecordResult::Written;
}

} // namespace live
