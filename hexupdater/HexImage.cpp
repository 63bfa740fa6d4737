/*
 * Implements HexImage on top of its text lines: load() takes the bytes from the regular-file
 * reader and splits them into upper-cased lines, or keeps the reason it could not, which check()
 * reports first. The erase rows, the entry, the block total and the blocks are all read from those
 * lines by fixed character positions. check() parses every record again as Intel HEX and compares
 * it with where blocks() would put its bytes, returning the first reason found.
 */
#include "HexImage.h"

#include "KeltroFiles.h"

namespace {
// Data text of a 16-byte record whose bytes are all 0xFF; it matches only because lines are
// upper-cased.
const QString kAllFf(32, QLatin1Char('F'));
const QLatin1String kRecordAt0(":10000000");
const QLatin1String kRecordAtFbf0(":10FBF000");
const QLatin1String kJumpToBootEntry("01EF7EF0"); // GOTO 0xFC02

struct Record {
  int length = 0;
  int address = 0;
  int type = 0;
  QByteArray data;
};

// Parses ":LLAAAATT<data>CC"; false when the length, a digit or the checksum is wrong.
bool parseRecord(const QString &line, Record &rec) {
  // ':' plus an even number of digits, at least length, address, type and checksum: ":00000001FF"
  // is the shortest, at 11 characters.
  if (line.size() < 11 || (line.size() - 1) % 2 != 0)
    return false;
  for (int i = 1; i < line.size(); ++i) {
    const ushort c = line.at(i).unicode();
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f')))
      return false;
  }
  // Every pair was checked to be hex, so each one decodes to a byte.
  const QByteArray bytes = QByteArray::fromHex(line.mid(1).toLatin1());
  const int length = static_cast<unsigned char>(bytes.at(0));
  // Length, two address bytes, type and checksum are 5 bytes around the data; a ":10" record has
  // 21.
  if (bytes.size() != length + 5)
    return false;
  unsigned sum = 0;
  for (char b : bytes)
    sum += static_cast<unsigned char>(b);
  // All bytes of a record, checksum included, sum to 0 modulo 256.
  if ((sum & 0xFF) != 0)
    return false;
  rec.length = length;
  rec.address = (static_cast<unsigned char>(bytes.at(1)) << 8) | static_cast<unsigned char>(bytes.at(2));
  rec.type = static_cast<unsigned char>(bytes.at(3));
  rec.data = bytes.mid(4, length);
  return true;
}

bool allFfBytes(const QByteArray &data) {
  for (char b : data)
    if (static_cast<unsigned char>(b) != 0xFF)
      return false;
  return true;
}
} // namespace

HexImage HexImage::load(const QString &path) {
  HexImage image;
  if (path.isEmpty()) {
    image.readError_ = QStringLiteral("no HEX file chosen");
    return image;
  }
  // The size bound is applied before reading, so an oversized file is never loaded.
  const keltrofiles::ReadResult read = keltrofiles::readRegularFile(path, kMaxFileBytes);
  switch (read.status) {
  case keltrofiles::ReadStatus::Ok:
    break;
  case keltrofiles::ReadStatus::CannotOpen:
    image.readError_ = QStringLiteral("cannot read ") + path;
    return image;
  case keltrofiles::ReadStatus::NotRegular:
    image.readError_ = path + QStringLiteral(" is not a regular file");
    return image;
  case keltrofiles::ReadStatus::TooLarge:
    image.readError_ = tooLargeReason(read.size);
    return image;
  case keltrofiles::ReadStatus::ReadFailed:
    image.readError_ = QStringLiteral("reading ") + path + QStringLiteral(" failed or came back short");
    return image;
  }
  QString error;
  // An over-long line leaves the image without lines, and check() then reports the stored error.
  image.lines_ = splitLines(read.bytes, &error);
  image.readError_ = error;
  return image;
}

QStringList HexImage::splitLines(const QByteArray &bytes, QString *error) {
  // Lines end in LF or CR LF; the line ends are not part of a line.
  QStringList lines;
  int start = 0;
  // A trailing LF adds no empty line, since start then equals the size; "A\r\nB" gives "A" and
  // "B".
  while (start < bytes.size()) {
    int end = bytes.indexOf('\n', start);
    if (end < 0)
      end = bytes.size();
    int length = end - start;
    if (length > 0 && bytes.at(end - 1) == '\r')
      --length;
    if (length > kMaxLineChars) {
      if (error)
        *error = QString::asprintf("line %d is longer than any record (more than %d characters)",
                                   lines.size() + 1, kMaxLineChars);
      return {};
    }
    // The position rules compare upper-case digits.
    lines << QString::fromLatin1(bytes.constData() + start, length).toUpper();
    start = end + 1;
  }
  return lines;
}

HexImage HexImage::fromLines(const QStringList &lines) {
  HexImage image;
  for (const QString &l : lines)
    image.lines_ << l.toUpper();
  return image;
}

QString HexImage::dataText(const QString &line) {
  // For ":10000000" plus 32 digits plus 2 checksum digits (43 characters), this gives the 32 data
  // digits.
  return line.size() >= 11 ? line.mid(9, line.size() - 11) : QString();
}

bool HexImage::isAllFf(const QString &dataText) {
  return dataText == kAllFf;
}

bool HexImage::isProgramRecord(const QString &line) {
  return line.startsWith(QLatin1String(":10")) && !line.startsWith(kRecordAtFbf0);
}

QString HexImage::tooLargeReason(qint64 bytes) {
  return QString::asprintf("file of %lld bytes is larger than any image the device holds (at most %lld)",
                           static_cast<long long>(bytes), static_cast<long long>(kMaxFileBytes));
}

int HexImage::eraseLineCount() const {
  // Non-record lines and extended-address records before the end are counted too, matching
  // eraseLineCount()'s documented meaning.
  for (int i = 0; i < lines_.size(); ++i) {
    const QString &line = lines_.at(i);
    if (isProgramRecord(line) && isAllFf(dataText(line)))
      return i;
  }
  return lines_.size();
}

QString HexImage::entry() const {
  QString entry;
  // A record at 0x0000 supplies its first four data bytes; a non-0xFF entry at 0xFBF0 overrides
  // that, and the loop stops there, so later lines are not looked at.
  for (const QString &line : lines_) {
    if (line.startsWith(kRecordAt0))
      entry = line.mid(9, 8);
    if (line.startsWith(kRecordAtFbf0)) {
      const QString data = dataText(line);
      if (!isAllFf(data))
        entry = data.right(8);
      break;
    }
  }
  return entry;
}

int HexImage::blockTotal() const {
  int counted = 0;
  for (const QString &line : lines_) {
    if (line.startsWith(kRecordAtFbf0))
      break;
    ++counted;
    // The all-0xFF line is counted as well: with it at the 500th line, the total is 500 / 236 = 2.
    if (isProgramRecord(line) && isAllFf(dataText(line)))
      return counted / kRecordsPerBlock;
  }
  return 0;
}

QStringList HexImage::blocks() const {
  QStringList blocks;
  bool more = true;
  int next = 0;
  // Each pass builds one block from up to 236 program records taken in file order; other lines are
  // skipped without counting.
  while (more && next < lines_.size()) {
    QString text;
    int records = 0;
    while (records < kRecordsPerBlock && next < lines_.size()) {
      QString line = lines_.at(next++);
      if (line.startsWith(kRecordAt0))
        line = kRecordAt0 + kJumpToBootEntry + line.mid(17);
      if (!isProgramRecord(line))
        continue; // the entry record only supplies the entry
      const QString data = dataText(line);
      text += data;
      ++records;
      if (isAllFf(data))
        more = false; // the block is still filled up to 236 records
    }
    // Only lines without program records were left, so no empty block is added.
    if (records == 0)
      break;
    // A full block is 236 × 32 = 7,552 digits; only a block cut short by the end of the lines gets
    // F padding.
    text += QString(qMax(0, kBlockDigits - text.size()), QLatin1Char('F'));
    blocks << text;
  }
  return blocks;
}

QString HexImage::check() const {
  if (!readError_.isEmpty())
    return readError_;

  const QStringList blockTexts = blocks();
  const int blockCount = blockTexts.size();
  // Program records beyond this count are never written.
  const int writtenRecords = blockCount * kRecordsPerBlock;
  quint32 base = 0;
  int position = 0;      // index of the next 16-byte record, as the block loop counts them
  int firstFfLine = 0;   // 1-based line of the first all-0xFF record, 0 while none
  int endOfFileLine = 0; // 1-based line of the end-of-file record, 0 while none
  bool anyRecord = false;
  for (int i = 0; i < lines_.size(); ++i) {
    const QString &line = lines_.at(i);
    const int lineNo = i + 1;
    if (!line.startsWith(QLatin1Char(':')))
      continue; // not a record; the block loop skips it too
    anyRecord = true;
    Record rec;
    if (!parseRecord(line, rec))
      return QString::asprintf("line %d is not a well-formed record (length, digits or checksum)", lineNo);
    // Other readers stop at the end-of-file record; the blocks would not.
    if (endOfFileLine != 0)
      return QString::asprintf("line %d: record after the end-of-file record on line %d", lineNo,
                               endOfFileLine);
    if (rec.type > 0x05)
      return QString::asprintf("line %d: record type %02X is not defined in Intel HEX", lineNo, rec.type);
    if (rec.type == 0x04 || rec.type == 0x02) {
      if (rec.length != 2)
        return QString::asprintf("line %d is not a well-formed record (length, digits or checksum)", lineNo);
      const quint32 value =
          (static_cast<unsigned char>(rec.data.at(0)) << 8) | static_cast<unsigned char>(rec.data.at(1));
      // Extended linear (04) shifts by 16 and extended segment (02) by 4: a value of 0x0001 gives
      // 0x10000 or 0x10.
      base = rec.type == 0x04 ? value << 16 : value << 4;
      continue;
    }
    if (rec.type == 0x01) {
      endOfFileLine = lineNo;
      continue;
    }
    // This is the same text test that blocks() uses, so both count the same records.
    const bool sixteen = line.startsWith(QLatin1String(":10"));
    if (sixteen && rec.type != 0x00)
      return QString::asprintf("line %d: 16-byte record of type %02X where data is expected", lineNo,
                               rec.type);
    if (rec.type != 0x00)
      continue;
    // Here pos counts program records the way blocks() places them: the third (pos 2) must sit at
    // 0x0020. Unwritten records at or above 0xFBC0 are exempt.
    if (sixteen && isProgramRecord(line)) {
      const int pos = position++;
      if (base != 0)
        return QString::asprintf("line %d: 16-byte data under extended address 0x%X", lineNo, base);
      const bool written = pos < writtenRecords;
      if ((rec.address < 0xFBC0 || written) && rec.address != 16 * pos)
        return QString::asprintf("line %d: data at 0x%04X would be written at 0x%04X", lineNo, rec.address,
                                 16 * pos);
    } else if (!sixteen && base == 0 && rec.length > 0) {
      return QString::asprintf("line %d: %d-byte data record at 0x%04X (only 16-byte records are written)",
                               lineNo, rec.length, rec.address);
    }
    // Data under an extended address takes no part in the end-of-program rule.
    if (base != 0)
      continue;
    if (firstFfLine == 0) {
      if (isProgramRecord(line) && allFfBytes(rec.data))
        firstFfLine = lineNo;
    } else if (!allFfBytes(rec.data) && !line.startsWith(kRecordAtFbf0)) {
      return QString::asprintf(
          "line %d: data at 0x%04X after the end of the program (first all-0xFF record on line %d)", lineNo,
          rec.address, firstFfLine);
    }
  }

  if (!anyRecord)
    return QStringLiteral("not an Intel HEX file");
  if (endOfFileLine == 0)
    return QStringLiteral("no end-of-file record: the file is cut short");
  // The erase and the blocks come from the same lines; no program byte may land above the
  // erased rows.
  const int erasedEnd = erasedEndAddress();
  for (int b = 0; b < blockTexts.size(); ++b) {
    for (int r = 0; r < kRecordsPerBlock; ++r) {
      const int address = b * kBlockBytes + 16 * r;
      if (address + 16 > erasedEnd && !isAllFf(blockTexts.at(b).mid(32 * r, 32)))
        return QString::asprintf("data written at 0x%04X lies above the erased rows (below 0x%04X)", address,
                                 erasedEnd);
    }
  }
  if (entry().size() != 8)
    return QStringLiteral("no entry: no record at 0x0000 and no entry at 0xFBFC");
  // 17 blocks end at 17 × 3,776 = 0xFAC0; an 18th would run past 0xFBC0.
  if (blockCount > kMaxBlocks)
    return QString::asprintf("image of %d blocks reaches the entry page at 0xFBC0 (at most %d blocks)",
                             blockCount, kMaxBlocks);
  // Row n covers bytes below (n + 1) × 0x100, so row 0xFB would reach 0xFBC0; rows up to 0xFA
  // pass.
  if (eraseLineCount() / 16 >= kEntryPageRow)
    return QString::asprintf("erase row 0x%X would reach the entry page at 0xFBC0", eraseLineCount() / 16);
  return QString();
}
