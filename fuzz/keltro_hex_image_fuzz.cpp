// Keltro's image check: any HEX text. An image it accepts writes nothing but 0xFF outside the
// rows its erase covers, stays below the entry page, and every byte it writes is the byte its
// records give for that address (the jump to the boot loader at 0x0000 aside).
#include "HexImage.h"

#include <cstdlib>
#include <map>

namespace {
int hexDigit(ushort c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

// Data bytes of the well-formed type-00 records below the entry page with no extended address
// in force, by address. Returns false when two records give one address different bytes.
bool recordBytes(const QStringList &lines, std::map<int, int> &bytes) {
  int base = 0;
  for (const QString &line : lines) {
    if (!line.startsWith(':') || line.size() < 11 || line.size() % 2 == 0)
      continue;
    QByteArray b;
    bool ok = true;
    for (int i = 1; i + 1 < line.size(); i += 2) {
      const int hi = hexDigit(line.at(i).unicode()), lo = hexDigit(line.at(i + 1).unicode());
      ok = ok && hi >= 0 && lo >= 0;
      b.append(static_cast<char>(hi * 16 + lo));
    }
    int sum = 0;
    for (char c : b)
      sum += static_cast<uint8_t>(c);
    const int length = static_cast<uint8_t>(b.at(0));
    if (!ok || b.size() != length + 5 || (sum & 0xFF) != 0)
      continue;
    const int type = static_cast<uint8_t>(b.at(3));
    if ((type == 2 || type == 4) && length == 2) {
      base = (static_cast<uint8_t>(b.at(4)) << 8) | static_cast<uint8_t>(b.at(5));
      continue;
    }
    if (type != 0 || base != 0)
      continue;
    const int address = (static_cast<uint8_t>(b.at(1)) << 8) | static_cast<uint8_t>(b.at(2));
    for (int i = 0; i < length; ++i) {
      const int a = address + i;
      if (a >= 0xFBC0)
        continue;
      const int v = static_cast<uint8_t>(b.at(4 + i));
      auto it = bytes.find(a);
      if (it != bytes.end() && it->second != v)
        return false;
      bytes[a] = v;
    }
  }
  return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // Lines as the file is read: line ends ("\n" or "\r\n") dropped.
  QStringList lines =
      QString::fromLatin1(reinterpret_cast<const char *>(data), static_cast<int>(size)).split('\n');
  for (QString &line : lines)
    if (line.endsWith('\r'))
      line.chop(1);
  const HexImage image = HexImage::fromLines(lines);
  if (!image.check().isEmpty())
    return 0;

  // Row r of the erase covers 256 bytes from r * 0x100; rows eraseLineCount() / 16 down to 0.
  const int erasedEnd = (image.eraseLineCount() / 16 + 1) * 0x100;
  if (erasedEnd > 0xFBC0 || image.entry().size() != 8)
    abort();
  std::map<int, int> expected;
  const bool consistent = recordBytes(image.lines(), expected);
  const QStringList blocks = image.blocks();
  for (int k = 0; k < blocks.size(); ++k) {
    const QString &text = blocks.at(k);
    if (text.size() != HexImage::kBlockDigits)
      abort();
    for (int i = 0; i < HexImage::kBlockBytes; ++i) {
      const int address = k * HexImage::kBlockBytes + i;
      const int hi = hexDigit(text.at(2 * i).unicode()), lo = hexDigit(text.at(2 * i + 1).unicode());
      if (hi < 0 || lo < 0 || address >= 0xFBC0)
        abort();
      const int value = hi * 16 + lo;
      if (value != 0xFF && address >= erasedEnd)
        abort(); // programmed over flash that was never erased
      if (address < 4)
        continue; // the jump to the boot loader's entry
      auto it = expected.find(address);
      if (consistent && value != (it == expected.end() ? 0xFF : it->second))
        abort();
    }
  }
  // Nothing the records give below the entry page is left out of the blocks.
  for (const auto &byte : expected)
    if (consistent && byte.second != 0xFF && byte.first >= blocks.size() * HexImage::kBlockBytes)
      abort();
  return 0;
}
