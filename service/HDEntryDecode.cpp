#include "HDEntryDecode.h"

#include "Calendar.h"

#include <algorithm>
#include <cmath>

namespace {
// Bytes of an item of numeric type that form its raw value.
int numericWidth(const HDItemInfo &item) {
  switch (item.type) {
  case kHDTypeUint8:
  case kHDTypeInt8:
    return 1;
  case kHDTypeUint16:
  case kHDTypeInt16:
    return item.byteCount == 2 ? 2 : 1;
  default: // 32-bit types: the byte count, 1 to 4 (0 or more than 4 give no value)
    return item.byteCount >= 1 && item.byteCount <= 4 ? item.byteCount : 0;
  }
}

bool isSigned(uint8_t type) {
  return type == kHDTypeInt8 || type == kHDTypeInt16 || type == kHDTypeInt32;
}

// The number `n` bytes hold in the chosen order; missing high bytes are 0 (no sign extension).
uint32_t assemble(const uint8_t *bytes, int n, bool littleEndian) {
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) {
    const uint8_t b = littleEndian ? bytes[n - 1 - i] : bytes[i];
    v = v << 8 | b;
  }
  return v;
}

// Signed types take the sign of their full width; a narrower read stays as it is.
int64_t rawValue(const HDItemInfo &item, uint32_t bits, int width) {
  if (!isSigned(item.type))
    return bits;
  switch (item.type) {
  case kHDTypeInt8:
    return static_cast<int8_t>(bits);
  case kHDTypeInt16:
    return width == 2 ? static_cast<int16_t>(bits) : static_cast<int64_t>(bits);
  default:
    return width == 4 ? static_cast<int32_t>(bits) : static_cast<int64_t>(bits);
  }
}

QByteArray numericText(const HDItemInfo &item, int64_t raw) {
  if (item.scale == 1.0) {
    // Scale 1: the raw value plus the offset truncated toward zero (-40.7 adds -40), summed
    // exactly, so an unsigned raw value prints unsigned.
    const double offset = std::trunc(item.offset);
    // An offset no 64-bit integer holds (a file may say 1e85) is added in double precision.
    if (!(std::fabs(offset) < 9.0e15))
      return QByteArray::number(static_cast<double>(raw) + offset, 'f', 0);
    const int64_t sum = raw + static_cast<int64_t>(offset);
    if (sum >= INT32_MIN && sum <= INT32_MAX)
      return QString::number(static_cast<int>(sum)).toLatin1();
    return QByteArray::number(static_cast<qlonglong>(sum));
  }
  const double value = (static_cast<double>(raw) + item.offset) * item.scale;
  const int decimals = item.scale == 0.1 ? 1 : item.scale == 0.01 ? 2 : 3;
  return QByteArray::number(value, 'f', decimals);
}

QByteArray hexText(const uint8_t *bytes, int count) {
  static const char digits[] = "0123456789ABCDEF";
  QByteArray t;
  t.reserve(2 * count);
  for (int i = 0; i < count; ++i) {
    t += digits[bytes[i] >> 4];
    t += digits[bytes[i] & 0x0F];
  }
  return t;
}

// The texts of the bits of the first min(count, 16) bytes (first byte most significant), in
// ascending bit order, joined by '|'. Only bits 0 to 31 have texts.
QByteArray bitEscapeText(const HDItemEscape &escape, const uint8_t *bytes, int count) {
  const int n = std::min(count, 16);
  QByteArray joined;
  bool first = true;
  for (int k = 0; k < 8 * n && k < 32; ++k) {
    const uint8_t byte = bytes[n - 1 - k / 8];
    const bool set = (byte >> (k % 8)) & 1;
    const QByteArray &text = escape.texts[2 * k + (set ? 1 : 0)];
    if (text.isEmpty())
      continue;
    if (!first)
      joined += '|';
    joined += text;
    first = false;
  }
  return joined;
}
} // namespace

QByteArray HDCsvField(const QByteArray &text) {
  bool needsQuotes = false;
  for (char c : text)
    if (c == ',' || c == '"' || c == '\r' || c == '\n') {
      needsQuotes = true;
      break;
    }
  if (!needsQuotes)
    return text;
  QByteArray q = text;
  q.replace("\"", "\"\"");
  return '"' + q + '"';
}

QByteArray HDCsvHeader(const HDConfig &cfg, int app, bool chinese) {
  QByteArray line = chinese ? QByteArray("\xCA\xB1\xBC\xE4,") : QByteArray("Time,"); // "时间," in GBK
  if (app < 0 || app >= static_cast<int>(cfg.apps.size()))
    return line;
  const HDAppInfo &a = cfg.apps[app];
  for (int i = a.firstItem; i <= a.lastItem && i < static_cast<int>(cfg.items.size()); ++i)
    line += HDCsvField(cfg.items[i].name) + ',';
  return line;
}

QByteArray HDItemValueText(const HDItemInfo &item, const HDItemEscape *escape, bool littleEndian,
                           const uint8_t *bytes, int count) {
  switch (item.type) {
  case kHDTypeChar: {
    const int n = std::min(count, 255);
    const uint8_t *end = std::find(bytes, bytes + n, uint8_t(0));
    return QByteArray(reinterpret_cast<const char *>(bytes), static_cast<int>(end - bytes));
  }
  case kHDTypeHex:
    if (escape && escape->kind == kBitEscape)
      return bitEscapeText(*escape, bytes, count);
    return hexText(bytes, count);
  case kHDTypeBin:
    return hexText(bytes, count); // written like kHDTypeHex, so the later items stay in place
  default:
    break;
  }
  const int width = numericWidth(item);
  if (width == 0 || width > count)
    return QByteArray();
  if (item.type == kHDTypeUint8 && escape && escape->kind == kByteEscape)
    return escape->texts[bytes[0]];
  // Multi-byte order follows the configuration; a single byte reads the same either way.
  const uint32_t bits = assemble(bytes, width, littleEndian && width > 1);
  return numericText(item, rawValue(item, bits, width));
}

QByteArray HDDecodeEntry(const HDConfig &cfg, int app, const uint8_t *entry, int length) {
  QByteArray line;
  const uint32_t seconds =
      length >= 4 ? uint32_t(entry[0]) << 24 | uint32_t(entry[1]) << 16 | uint32_t(entry[2]) << 8 | entry[3]
                  : 0;
  DateTimeRec t;
  SecondsToDateTime(seconds, t);
  line = QByteArray::number(t.year) + '-' + QByteArray::number(t.month).rightJustified(2, '0') + '-' +
         QByteArray::number(t.day).rightJustified(2, '0') + '-' +
         QByteArray::number(t.hour).rightJustified(2, '0') + '-' +
         QByteArray::number(t.minute).rightJustified(2, '0') + '-' +
         QByteArray::number(t.second).rightJustified(2, '0') + ',';
  if (app < 0 || app >= static_cast<int>(cfg.apps.size()))
    return line;
  const HDAppInfo &a = cfg.apps[app];
  int at = 4;
  for (int i = a.firstItem; i <= a.lastItem && i < static_cast<int>(cfg.items.size()); ++i) {
    const HDItemInfo &item = cfg.items[i];
    const HDItemEscape *escape = i < static_cast<int>(cfg.escapes.size()) ? &cfg.escapes[i] : nullptr;
    const int available = std::max(0, std::min<int>(item.byteCount, length - at));
    const QByteArray value = available == item.byteCount
                                 ? HDItemValueText(item, escape, cfg.littleEndian, entry + at, available)
                                 : QByteArray();
    line += HDCsvField(value) + ',';
    at += available;
  }
  return line;
}
