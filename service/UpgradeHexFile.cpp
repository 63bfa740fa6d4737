/*
 * Turns Intel HEX text into an upgrade image. lineSpans records where each line lies without
 * copying it, and HexImageRead decodes each line, checks its checksum and byte count, and follows
 * address records in a HexAddress so that every data record must start where the previous one
 * ended. Start-address records (03, 05) are checked only for their length. Reading returns at the
 * first error with that line's index, and HexReadStatusText turns the result into a log text.
 */
#include "UpgradeHexFile.h"

#include "UpgradeFile.h"
#include "UpgradeFileTexts.h"
#include "UpgradeHexText.h"

#include <QVector>
#include <cstdint>

namespace {
// A record takes 11 + 2n characters (':', count, address, type, checksum), so 50 characters allow
// n up to 19.
constexpr int kMaxLineChars = 50; // admits records of up to 19 data bytes
// (50 - 1) / 2 - 5 = 24 - 5 = 19 data bytes.
constexpr int kMaxRecordBytes = (kMaxLineChars - 1) / 2 - 5;

struct LineSpan {
  int start;
  int size;
};

// Where each line lies in the content (no copies: a line may be megabytes long).
QVector<LineSpan> lineSpans(const QByteArray &content) {
  QVector<LineSpan> lines;
  int start = 0;
  // A lone CR, a lone LF, or CR LF counted once ends a line. A blank line yields a zero-size span,
  // which HexImageRead rejects as LineFormat.
  for (int i = 0; i < content.size(); ++i) {
    if (content[i] != '\n' && content[i] != '\r')
      continue;
    lines.push_back({start, i - start});
    if (content[i] == '\r' && i + 1 < content.size() && content[i + 1] == '\n')
      ++i;
    start = i + 1;
  }
  // A last line without an ending is kept; a final line ending adds no empty span.
  if (start < content.size())
    lines.push_back({start, int(content.size()) - start});
  return lines;
}

// The data byte count of a whole record that is too long to read: -1 when the line is no record.
int overlongRecordBytes(const char *line, int size) {
  // Fewer than 3 characters cannot hold ':' and the two count digits.
  if (size < 3 || line[0] != ':')
    return -1;
  const uint8_t high = HexCharToVal(QLatin1Char(line[1]));
  const uint8_t low = HexCharToVal(QLatin1Char(line[2]));
  if (high > 15 || low > 15)
    return -1;
  const int n = high << 4 | low;
  // A 32-byte record is 11 + 64 = 75 characters and gives 32; any other length, such as trailing
  // blanks, gives -1.
  return size == 11 + 2 * n ? n : -1;
}

// Where the next data byte lies: the upper address from type 02 / 04 records plus the offset.
// 64 bits, so that a record reaching the end of the 4 GiB space is not followed by one at 0.
struct HexAddress {
  // base is the upper address from the last 02 or 04 record, next is where the following data must
  // start, and started is set by the first non-empty data record.
  uint64_t base = 0;
  bool segment = false; // the last address record was type 02: offsets wrap within 64 KiB
  bool started = false;
  uint64_t next = 0;
};
} // namespace

HexReadResult HexImageRead(const QByteArray &content) {
  HexReadResult result;
  const QVector<LineSpan> lines = lineSpans(content);
  bool dataSeen = false;
  HexAddress address;
  // The result keeps whatever image was collected before the failing line.
  auto fail = [&result](HexReadStatus status, int line) {
    result.status = status;
    result.line = line;
    return result;
  };
  for (int i = 0; i < lines.size(); ++i) {
    const char *raw = content.constData() + lines[i].start;
    // Checked before decoding, which keeps the 25-byte buffer large enough: at most 49 digits
    // follow ':', so at most 24 bytes.
    if (lines[i].size > kMaxLineChars) {
      result.recordBytes = overlongRecordBytes(raw, lines[i].size);
      return fail(HexReadStatus::LineTooLong, i);
    }
    // With its length: the QByteArray overload stops at a zero byte and would drop the rest.
    const QString line = QString::fromLatin1(raw, lines[i].size);
    if (line.isEmpty() || line[0] != QLatin1Char(':'))
      return fail(HexReadStatus::LineFormat, i);
    uint8_t bytes[kMaxLineChars / 2];
    const int count = HexStrToBytes(line.mid(1), bytes);
    if (count == 0)
      return fail(HexReadStatus::LineFormat, i);
    uint8_t sum = 0;
    // All bytes including the checksum must add to 0 modulo 256. For ":00000001FF", 00 + 00 + 00 +
    // 01 + FF = 0x100 gives 0.
    for (int k = 0; k < count - 1; ++k)
      sum = static_cast<uint8_t>(sum + bytes[k]);
    if (static_cast<uint8_t>(sum + bytes[count - 1]) != 0)
      return fail(HexReadStatus::LineChecksum, i);
    const int n = bytes[0];
    // A record is n data bytes plus count, two address bytes, type and checksum. This also
    // guarantees bytes[3] exists: ":00" passes the checksum with count 1 but fails here.
    if (n + 5 != count)
      return fail(HexReadStatus::LineLength, i);
    // The record address is 16 bits, high byte first.
    const uint32_t offset = static_cast<uint32_t>(bytes[1] << 8 | bytes[2]);
    const uint8_t *data = bytes + 4;
    switch (bytes[3]) {
    case 0x00:
      if (n > 0) {
        const uint64_t at = address.base + offset;
        // Past the end of the 4 GiB space, or (segment addressing) past the end of the
        // segment: the record's own addresses wrap, whatever came before it.
        if (at + uint64_t(n) > (uint64_t(1) << 32))
          return fail(HexReadStatus::PastAddressEnd, i);
        // Example under segment addressing: offset 0xFFF0 with 0x13 bytes reaches 0x10003, past
        // 0x10000.
        if (address.segment && offset + uint32_t(n) > 0x10000)
          return fail(HexReadStatus::PastSegmentEnd, i);
        // The first non-empty record may start anywhere. After a 16-byte record at 0x0000, the
        // next data must start at 0x0010.
        if (address.started && at != address.next)
          return fail(HexReadStatus::NotContiguous, i);
        // Checked before appending, so the image never exceeds kUpgradeMaxImageSize.
        if (result.image.size() + n > kUpgradeMaxImageSize)
          return fail(HexReadStatus::ImageTooLarge, i);
        address.started = true;
        address.next = at + uint64_t(n);
        result.image.append(reinterpret_cast<const char *>(data), n);
      }
      // An empty data record also counts as data, so an end record after it ends reading with Ok.
      dataSeen = true;
      break;
    case 0x01:
      // An end record before any data is skipped and reading goes on.
      if (dataSeen) {
        result.status = HexReadStatus::Ok;
        result.line = i;
        return result;
      }
      break;
    case 0x02:
      if (n != 2)
        return fail(HexReadStatus::ExtSegLength, i);
      // Segment value times 16: 0x1000 gives base 0x10000.
      address.base = uint64_t(data[0] << 8 | data[1]) << 4;
      address.segment = true;
      break;
    case 0x03:
      if (n != 4)
        return fail(HexReadStatus::StartSegLength, i);
      break;
    case 0x04:
      if (n != 2)
        return fail(HexReadStatus::ExtLinLength, i);
      // Upper 16 bits of a 32-bit address: 0x0800 gives base 0x08000000.
      address.base = uint64_t(data[0] << 8 | data[1]) << 16;
      address.segment = false;
      break;
    case 0x05:
      if (n != 4)
        return fail(HexReadStatus::StartLinLength, i);
      break;
    default:
      return fail(HexReadStatus::IllegalType, i);
    }
  }
  // The line index is one past the last line.
  return fail(HexReadStatus::NoEndRecord, lines.size());
}

QString HexReadStatusText(const HexReadResult &result, bool chinese) {
  // The index counts from 0 and is shown as it is.
  const QString i = QString::number(result.line);
  auto pick = [chinese](const QString &zh, const QString &en) { return chinese ? zh : en; };
  switch (result.status) {
  case HexReadStatus::LineTooLong:
    // Why and where: most often a compiler's or srec_cat's 32-byte records.
    if (result.recordBytes >= 0)
      return pick(QStringLiteral("文件格式错误! 第[") + i + QStringLiteral("]行: 记录含 ") +
                      QString::number(result.recordBytes) + QStringLiteral(" 个数据字节, 最多支持 ") +
                      QString::number(kMaxRecordBytes) + QStringLiteral(" 个!"),
                  QStringLiteral("File format error! Line ") + i + QStringLiteral(": a record holds ") +
                      QString::number(result.recordBytes) + QStringLiteral(" data bytes; at most ") +
                      QString::number(kMaxRecordBytes) + QStringLiteral(" are supported!"));
    // Used when the overlong line is not a well-formed record (recordBytes -1).
    return pick(QStringLiteral("文件格式错误! 第[") + i + QStringLiteral("]行超过 ") +
                    QString::number(kMaxLineChars) + QStringLiteral(" 个字符!"),
                QStringLiteral("File format error! Line ") + i + QStringLiteral(" is longer than ") +
                    QString::number(kMaxLineChars) + QStringLiteral(" characters!"));
  case HexReadStatus::LineFormat:
    return pick(QStringLiteral("第[") + i + QStringLiteral("]行数据格式错误!"),
                QStringLiteral("Wrong data format in line ") + i + QStringLiteral(" !"));
  case HexReadStatus::LineChecksum:
    return pick(QStringLiteral("第[") + i + QStringLiteral("]行数据校验错误!"),
                QStringLiteral("Data verification error in line ") + i + QStringLiteral(" !"));
  case HexReadStatus::LineLength:
    return pick(QStringLiteral("第[") + i + QStringLiteral("]行数据长度错误!"),
                QStringLiteral("Wrong data length in line ") + i + QStringLiteral(" !"));
  case HexReadStatus::ExtSegLength:
    // The address-record length texts do not name the line.
    return pick(QStringLiteral("扩展段地址长度错误!"), QStringLiteral("Wrong length of extension address!"));
  case HexReadStatus::StartSegLength:
    return pick(QStringLiteral("开始段地址长度错误!"), QStringLiteral("Start segment address length error!"));
  case HexReadStatus::ExtLinLength:
    return pick(QStringLiteral("扩展线性地址长度错误!"),
                QStringLiteral("Extended linear address length error!"));
  case HexReadStatus::StartLinLength:
    return pick(QStringLiteral("开始线性地址长度错误!"),
                QStringLiteral("Start linear address length error!"));
  case HexReadStatus::IllegalType:
    return pick(QStringLiteral("文件存在不合法的数据!"), QStringLiteral("Illegal data in file!"));
  case HexReadStatus::NotContiguous:
    return pick(QStringLiteral("第[") + i + QStringLiteral("]行数据地址不连续, 文件有间隙或乱序!"),
                QStringLiteral("Data in line ") + i +
                    QStringLiteral(" does not follow the previous data (a gap or records out of order)!"));
  case HexReadStatus::PastAddressEnd:
    return pick(QStringLiteral("第[") + i + QStringLiteral("]行数据超出 4 GiB 地址空间的末尾!"),
                QStringLiteral("Data in line ") + i +
                    QStringLiteral(" crosses the end of the 4 GiB address space!"));
  case HexReadStatus::PastSegmentEnd:
    return pick(QStringLiteral("第[") + i + QStringLiteral("]行数据超出其 64 KiB 段的末尾!"),
                QStringLiteral("Data in line ") + i +
                    QStringLiteral(" crosses the end of its 64 KiB segment!"));
  case HexReadStatus::ImageTooLarge:
    return UpgradeImageTooLargeText(chinese);
  case HexReadStatus::Ok:
  case HexReadStatus::NoEndRecord:
    break;
  }
  return QString();
}
