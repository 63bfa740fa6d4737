// Intel HEX reader of the upgrade file creation: any file. A file it accepts is whole records up
// to its end-of-file record, its image is exactly the data of its data records in file order,
// and those records lie one after the other in the address space the file gives them: never past
// 4 GiB, never wrapping within a 64 KiB segment under type 02 addressing.
#include "UpgradeHexFile.h"

#include <QList>

#include <cstdlib>

namespace {
int digit(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

// The record of a line as bytes (count, address, type, data, checksum); empty when it is none.
QByteArray recordBytes(const QByteArray &line) {
  QByteArray out;
  if (!line.startsWith(':') || line.size() % 2 == 0)
    return out;
  for (int i = 1; i + 1 < line.size(); i += 2) {
    const int hi = digit(line[i]), lo = digit(line[i + 1]);
    if (hi < 0 || lo < 0)
      return QByteArray();
    out.append(static_cast<char>(hi * 16 + lo));
  }
  return out;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const QByteArray content(reinterpret_cast<const char *>(data), static_cast<int>(size));
  const HexReadResult result = HexImageRead(content);
  if (result.status != HexReadStatus::Ok)
    return 0;

  // Lines end at LF, CR LF or CR.
  QByteArray text = content;
  text.replace("\r\n", "\n");
  text.replace('\r', '\n');
  const QList<QByteArray> lines = text.split('\n');
  if (result.line < 0 || result.line >= lines.size())
    abort();
  const QByteArray end = recordBytes(lines.at(result.line));
  if (end.size() < 5 || end.size() != static_cast<uint8_t>(end.at(0)) + 5 || end.at(3) != 1)
    abort(); // accepted without an end-of-file record (type 01, whatever its length)
  QByteArray image;
  uint64_t base = 0, next = 0;
  bool segment = false, started = false;
  for (int i = 0; i < result.line; ++i) {
    const QByteArray r = recordBytes(lines.at(i));
    if (r.size() < 5 || r.size() != static_cast<uint8_t>(r.at(0)) + 5)
      abort(); // a line that is no whole record did not stop the reader
    const int n = static_cast<uint8_t>(r.at(0));
    const uint64_t high = uint64_t(static_cast<uint8_t>(r.at(4 % r.size()))) << 8 |
                          uint64_t(static_cast<uint8_t>(r.at(5 % r.size())));
    if (r.at(3) == 2 && n == 2) {
      base = high << 4;
      segment = true;
    } else if (r.at(3) == 4 && n == 2) {
      base = high << 16;
      segment = false;
    } else if (r.at(3) == 0 && n > 0) {
      const uint64_t offset = uint64_t(static_cast<uint8_t>(r.at(1))) << 8 | static_cast<uint8_t>(r.at(2));
      const uint64_t at = base + offset;
      if (at + uint64_t(n) > (uint64_t(1) << 32) || (segment && offset + uint64_t(n) > 0x10000))
        abort(); // addresses that wrap were accepted
      if (started && at != next)
        abort(); // a gap or a step back was accepted
      started = true;
      next = at + uint64_t(n);
    }
    if (r.at(3) == 0)
      image += r.mid(4, n);
  }
  if (image != result.image)
    abort();
  return 0;
}
