// History CSV viewer's splitter: any file bytes, and any fields written as the CSV writer writes
// them. Written fields come back field for field, record for record; records and fields split
// from any file split the same again once written back.
#include "HDCsvFile.h"
#include "HDEntryDecode.h"

#include <cstdlib>

namespace {
QByteArray writeRecord(const QList<QByteArray> &fields) {
  QByteArray record;
  for (const QByteArray &f : fields)
    record += HDCsvField(f) + ',';
  return record;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<int>(size));

  // Any bytes as a file: what the splitter finds, written back, splits the same.
  QList<int> malformed;
  const QList<QByteArray> records = HDCsvRecords(bytes, &malformed);
  // Malformed lines are named once each, in order, within the file.
  const int lineCount = bytes.count('\n') + bytes.count('\r') + 1;
  for (int i = 0; i < malformed.size(); ++i)
    if (malformed[i] < 1 || malformed[i] > lineCount || (i > 0 && malformed[i] <= malformed[i - 1]))
      abort();
  QByteArray again;
  QList<QList<QByteArray>> fieldsOf;
  for (const QByteArray &r : records) {
    fieldsOf.append(HDCsvFields(r));
    again += writeRecord(fieldsOf.last()) + "\r\n";
  }
  const QList<QByteArray> reread = HDCsvRecords(again);
  if (reread.size() != records.size())
    abort();
  for (int i = 0; i < reread.size(); ++i)
    if (HDCsvFields(reread.at(i)) != fieldsOf.at(i))
      abort();

  // The bytes as fields: 0x00 ends a field, 0x01 a record; any other byte is field text.
  QList<QList<QByteArray>> table{{}};
  QByteArray field;
  for (char c : bytes) {
    if (c == 0) {
      table.last().append(field);
      field.clear();
    } else if (c == 1) {
      table.append(QList<QByteArray>());
    } else {
      field += c;
    }
  }
  QByteArray file;
  for (const auto &row : table)
    file += writeRecord(row) + "\r\n";
  const QList<QByteArray> rows = HDCsvRecords(file);
  if (rows.size() != table.size())
    abort();
  for (int i = 0; i < rows.size(); ++i)
    if (HDCsvFields(rows.at(i)) != table.at(i))
      abort();
  return 0;
}
