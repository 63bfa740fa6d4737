#include "HDConfig.h"

#include "AnsiCodec.h"
#include "ProfileIni.h"

#include <cctype>
#include <cstdint>

namespace {
constexpr int kLinePieceBytes = 299; // the reader takes at most this much of a line at once

bool startsWith(const QByteArray &line, const char *prefix) {
  return line.startsWith(prefix);
}

// Depth of "#if 0" nesting: "#if 0" raises it, every "#endif" lowers it (it may go negative).
// True when the line was one of the two.
bool skipDepthLine(const QByteArray &line, int &depth) {
  if (startsWith(line, "#if 0")) {
    ++depth;
    return true;
  }
  if (startsWith(line, "#endif")) {
    --depth;
    return true;
  }
  return false;
}

// Offsets of the fields of a line cut at ',' and at the full-width comma (A3 AC): field i is
// [start[i], end[i]). Only fields followed by a separator are listed.
struct Fields {
  std::vector<int> start, end;
  int count() const { return static_cast<int>(start.size()); }
};

Fields splitFields(const QByteArray &line) {
  Fields f;
  int fieldStart = 1; // after the one-character marker
  const int n = line.size();
  for (int i = 0; i < n;) {
    int sepLen = 0;
    if (line[i] == ',')
      sepLen = 1;
    else if (static_cast<uint8_t>(line[i]) == 0xA3 && i + 1 < n && static_cast<uint8_t>(line[i + 1]) == 0xAC)
      sepLen = 2;
    if (sepLen == 0) {
      ++i;
      continue;
    }
    f.start.push_back(fieldStart < i ? fieldStart : i);
    f.end.push_back(i);
    i += sepLen;
    fieldStart = i;
  }
  return f;
}

QByteArray field(const QByteArray &line, const Fields &f, int i) {
  return line.mid(f.start[i], f.end[i] - f.start[i]);
}

// The standard unsigned conversion: blanks skipped, optional sign (minus negates modulo 2^32),
// digits up to the first other character; no digits give 0, more than 32 bits 0xFFFFFFFF.
uint32_t parseUnsigned(const QByteArray &text) {
  int i = 0;
  const int n = text.size();
  while (i < n && std::isspace(static_cast<unsigned char>(text[i])))
    ++i;
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  uint64_t value = 0;
  bool any = false, overflow = false;
  for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i) {
    any = true;
    value = value * 10 + static_cast<uint64_t>(text[i] - '0');
    if (value > 0xFFFFFFFFull)
      overflow = true, value = 0xFFFFFFFFull;
  }
  if (!any)
    return 0;
  if (overflow)
    return 0xFFFFFFFFu;
  const uint32_t v = static_cast<uint32_t>(value);
  return negative ? static_cast<uint32_t>(0u - v) : v;
}

// A decimal real at the start of the text (after blanks); 0 when the text does not begin with one.
double parseReal(const QByteArray &text) {
  int i = 0;
  const int n = text.size();
  while (i < n && std::isspace(static_cast<unsigned char>(text[i])))
    ++i;
  const int from = i;
  if (i < n && (text[i] == '+' || text[i] == '-'))
    ++i;
  int digits = 0;
  while (i < n && std::isdigit(static_cast<unsigned char>(text[i])))
    ++i, ++digits;
  if (i < n && text[i] == '.') {
    ++i;
    while (i < n && std::isdigit(static_cast<unsigned char>(text[i])))
      ++i, ++digits;
  }
  if (digits == 0)
    return 0;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    int j = i + 1;
    if (j < n && (text[j] == '+' || text[j] == '-'))
      ++j;
    if (j < n && std::isdigit(static_cast<unsigned char>(text[j]))) {
      while (j < n && std::isdigit(static_cast<unsigned char>(text[j])))
        ++j;
      i = j;
    }
  }
  return text.mid(from, i - from).toDouble();
}

uint8_t typeCode(const QByteArray &keyword) {
  static const char *const names[] = {"TYPE_UINT8", "TYPE_INT8", "TYPE_UINT16", "TYPE_INT16", "TYPE_UINT32",
                                      "TYPE_INT32", "TYPE_CHAR", "TYPE_HEX",    "TYPE_BIN"};
  for (uint8_t i = 0; i < 9; ++i)
    if (keyword == names[i])
      return i;
  return kHDTypeUint8;
}

// Cuts a text read from the escape file to `maxBytes` bytes in the code page, whole characters only.
QByteArray cutToBytes(const QString &text, const AnsiCodec &codec, int maxBytes) {
  QByteArray bytes = codec.encode(text);
  if (bytes.size() <= maxBytes)
    return bytes;
  QString t = text;
  while (!t.isEmpty() && bytes.size() > maxBytes) {
    t.chop(1);
    bytes = codec.encode(t);
  }
  return bytes;
}
} // namespace

std::vector<QByteArray> HDCfgLines(const QByteArray &fileBytes) {
  std::vector<QByteArray> lines;
  QByteArray text = fileBytes;
  text.replace("\r\n", "\n"); // text mode
  int i = 0;
  const int n = text.size();
  int lineEnd = -1; // the end of the line the next piece belongs to, found once per line
  while (i < n) {
    if (lineEnd <= i) {
      lineEnd = text.indexOf('\n', i);
      lineEnd = lineEnd < 0 ? n : lineEnd + 1;
    }
    int end = lineEnd;
    if (end - i > kLinePieceBytes)
      end = i + kLinePieceBytes;
    lines.push_back(text.mid(i, end - i));
    i = end;
  }
  return lines;
}

namespace {
// The lines outside every "#if 0" block that `matches` accepts.
template <class Match> int topLevelCount(const std::vector<QByteArray> &lines, Match matches) {
  int depth = 0, count = 0;
  for (const QByteArray &line : lines) {
    if (skipDepthLine(line, depth))
      continue;
    if (depth == 0 && matches(line))
      ++count;
  }
  return count;
}
} // namespace

int HDCfgAppCnt(const std::vector<QByteArray> &lines) {
  return topLevelCount(lines, [](const QByteArray &line) { return startsWith(line, ";RTDS_APP"); });
}

int HDCfgDataCnt(const std::vector<QByteArray> &lines) {
  return topLevelCount(
      lines, [](const QByteArray &line) { return startsWith(line, "@") && !startsWith(line, "@end"); });
}

bool HDCfgFileParse(const std::vector<QByteArray> &lines, int appCnt, int dataCnt, HDConfig &out) {
  out.apps.assign(static_cast<size_t>(appCnt), HDAppInfo());
  out.items.assign(static_cast<size_t>(dataCnt), HDItemInfo());
  out.littleEndian = false;
  int depth = 0, appIdx = 0, itemIdx = 0;
  uint32_t runningTotal = 0;
  for (const QByteArray &line : lines) {
    if (skipDepthLine(line, depth))
      continue;
    if (startsWith(line, "@end")) {
      if (depth != 0)
        continue;
      if (appIdx >= appCnt)
        return false; // more "@end" lines than apps
      out.apps[appIdx].lastItem = itemIdx - 1;
      out.apps[appIdx].totalBytes = runningTotal;
      runningTotal = 0;
      ++appIdx;
      continue;
    }
    if (startsWith(line, "#define LITTLE_ENDIAN")) {
      out.littleEndian = true; // at any depth
      continue;
    }
    if (depth != 0)
      continue;
    if (startsWith(line, ";RTDS_APP_")) {
      const Fields f = splitFields(line);
      if (f.count() != 3 || appIdx >= appCnt)
        return false;
      const QByteArray name = field(line, f, 0).mid(9);
      if (name.size() > kHDMaxNameBytes)
        return false;
      out.apps[appIdx].name = name;
      out.apps[appIdx].firstItem = itemIdx;
      runningTotal = 0;
      continue;
    }
    if (startsWith(line, "@")) {
      const Fields f = splitFields(line);
      if (f.count() != 6 || itemIdx >= dataCnt)
        return false;
      HDItemInfo &item = out.items[itemIdx];
      item.name = field(line, f, 0);
      if (item.name.size() > kHDMaxNameBytes)
        return false;
      item.type = typeCode(field(line, f, 1));
      item.byteCount = static_cast<uint16_t>(parseUnsigned(field(line, f, 2)) & 0xFF);
      item.scale = parseReal(field(line, f, 3));
      item.offset = parseReal(field(line, f, 4));
      runningTotal += item.byteCount;
      ++itemIdx;
    }
  }
  return true;
}

void HDEscapeTableInit(HDConfig &cfg) {
  cfg.escapes.assign(cfg.items.size(), HDItemEscape());
  for (size_t i = 0; i < cfg.items.size(); ++i)
    cfg.escapes[i].name = cfg.items[i].name;
}

bool EscapeSeqFileRead(const QString &folder, const AnsiCodec &codec, HDConfig &out, SafeFileStatus *status) {
  const QString path = folder + QStringLiteral("EscapeSeq.ini");
  SafeFileStatus read = SafeFileStatus::NotFound;
  ProfileIni ini(path, codec);
  if (SafeFileLookUp(path) != SafeFileStatus::NotFound) {
    ini.readSections();
    read = ini.status();
  }
  if (status)
    *status = read;
  if (read != SafeFileStatus::Ok)
    return false;
  HDEscapeTableInit(out);
  for (HDItemEscape &e : out.escapes) {
    const QString section = codec.decode(e.name);
    const QByteArray kind = cutToBytes(ini.readString(section, QStringLiteral("DataType"), QString()), codec,
                                       kHDMaxDataTypeBytes);
    auto text = [&](const QString &key) {
      return cutToBytes(ini.readString(section, key, QString()), codec, kHDMaxEscapeTextBytes);
    };
    if (kind == "BYTE_ESCAPE") {
      e.kind = kByteEscape;
      for (int v = 0; v < 256; ++v)
        e.texts[v] = text(QStringLiteral("BYTE_%1").arg(v));
    } else if (kind == "BIT_ESCAPE") {
      e.kind = kBitEscape;
      for (int bit = 0; bit < 32; ++bit) {
        e.texts[2 * bit] = text(QStringLiteral("BIT_%1_0").arg(bit));
        e.texts[2 * bit + 1] = text(QStringLiteral("BIT_%1_1").arg(bit));
      }
    }
  }
  return true;
}
