// ".binc" upgrade file check: any file. A file it accepts is exactly a header with its CRC, an
// image and the image's CRC: rebuilt from its header and image it gives the same bytes.
#include "UpgradeFile.h"

#include <cstdlib>

namespace {
// CRC-16/XMODEM: poly 0x1021, init 0, no reflection, no final XOR.
uint16_t crcXmodem(const QByteArray &bytes) {
  uint16_t crc = 0;
  for (char c : bytes) {
    crc ^= static_cast<uint16_t>(static_cast<uint8_t>(c) << 8);
    for (int b = 0; b < 8; ++b)
      crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021) : static_cast<uint16_t>(crc << 1);
  }
  return crc;
}

uint16_t be16(const QByteArray &b, int at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b.at(at)) << 8 | static_cast<uint8_t>(b.at(at + 1)));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // A flag byte, then the file; with bit 0 set both CRCs are made right first, so that the
  // fuzzer reaches accepted files without forging CRCs.
  if (size < 1)
    return 0;
  const bool fixCrcs = data[0] & 1;
  QByteArray file(reinterpret_cast<const char *>(data + 1), static_cast<int>(size - 1));
  if (fixCrcs && file.size() >= kUpgradeMinLoadSize) {
    const uint16_t h = crcXmodem(file.left(10));
    file[10] = static_cast<char>(h >> 8);
    file[11] = static_cast<char>(h);
    const uint16_t i = crcXmodem(file.mid(kUpgradeHeaderSize, file.size() - kUpgradeHeaderSize - 2));
    file[file.size() - 2] = static_cast<char>(i >> 8);
    file[file.size() - 1] = static_cast<char>(i);
  }
  const UpgradeLoadStatus status = UpgradeFileVerify(file);
  if (file.size() < kUpgradeMinLoadSize) {
    if (status == UpgradeLoadStatus::Ok)
      abort();
    return 0;
  }
  const QByteArray header = file.left(kUpgradeHeaderSize);
  const QByteArray image = file.mid(kUpgradeHeaderSize, file.size() - kUpgradeHeaderSize - 2);
  const bool sound =
      be16(header, 10) == crcXmodem(header.left(10)) && be16(file, file.size() - 2) == crcXmodem(image);
  if ((status == UpgradeLoadStatus::Ok) != sound)
    abort();
  if (status == UpgradeLoadStatus::Ok && UpgradeFileBytes(header, image) != file)
    abort();
  return 0;
}
