/*
 * Builds and checks upgrade files. A header holds the project number padded with spaces, two
 * hardware-version bytes and a Crc16Xmodem over those bytes; the image follows, then the image's
 * own CRC, with both CRCs stored high byte first. UpgradeHeaderMake and UpgradeFileBytes produce
 * these bytes. UpgradeFileLoad reads a file under a size cap and accepts it only after
 * UpgradeFileVerify recomputes both CRCs.
 */
#include "UpgradeFile.h"

#include "AnsiCodec.h"
#include "Crc16.h"
#include "UpgradeHexText.h"

#include <QFileInfo>

namespace {
void appendCrcHighFirst(QByteArray &bytes, uint16_t crc) {
  bytes.append(static_cast<char>(crc >> 8));
  bytes.append(static_cast<char>(crc & 0xFF));
}

uint16_t crcOf(const QByteArray &bytes, int from, int count) {
  return Crc16Xmodem(reinterpret_cast<const uint8_t *>(bytes.constData()) + from,
                     static_cast<uint32_t>(count));
}

uint16_t storedHighFirst(const QByteArray &bytes, int at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) << 8 | static_cast<uint8_t>(bytes[at + 1]));
}
} // namespace

UpgradeHeader UpgradeHeaderMake(const QByteArray &projNum, const QString &hwVerText) {
  UpgradeHeader header;
  if (projNum.isEmpty() || projNum.size() > kUpgradeProjNumSize) {
    header.status = UpgradeHeaderStatus::ProjNumLength;
    return header;
  }
  uint8_t hwVer[2] = {};
  // The text must be exactly four characters that HexStrToBytes converts into two bytes.
  if (hwVerText.size() != 4 || HexStrToBytes(hwVerText, hwVer) != 2) {
    header.status = UpgradeHeaderStatus::HwVerFormat;
    return header;
  }
  QByteArray bytes(kUpgradeProjNumSize, ' ');
  bytes.replace(0, projNum.size(), projNum);
  bytes.append(static_cast<char>(hwVer[0]));
  bytes.append(static_cast<char>(hwVer[1]));
  appendCrcHighFirst(bytes, crcOf(bytes, 0, bytes.size()));
  header.bytes = bytes;
  return header;
}

UpgradeHeader UpgradeHeaderMake(const QString &projNum, const AnsiCodec &codec, const QString &hwVerText) {
  const QByteArray bytes = codec.encode(projNum);
  // The code-page test applies only when the encoded length already fits, so an empty or too-long
  // number still reports ProjNumLength from the byte-array overload.
  if (!projNum.isEmpty() && bytes.size() <= kUpgradeProjNumSize && !codec.canEncode(projNum)) {
    UpgradeHeader header;
    header.status = UpgradeHeaderStatus::ProjNumCodePage;
    return header;
  }
  return UpgradeHeaderMake(bytes, hwVerText);
}

QByteArray UpgradeFileBytes(const QByteArray &header, const QByteArray &image) {
  QByteArray file = header;
  file.append(image);
  appendCrcHighFirst(file, crcOf(image, 0, image.size()));
  return file;
}

UpgradeLoadStatus UpgradeFileVerify(const QByteArray &file) {
  if (file.size() < kUpgradeMinLoadSize)
    return UpgradeLoadStatus::TooShort;
  const int imageSize = file.size() - kUpgradeHeaderSize - 2;
  // The header CRC covers bytes 0 to 9 and is stored at bytes 10 and 11. The image runs from
  // kUpgradeHeaderSize up to the final two CRC bytes.
  if (crcOf(file, 0, 10) != storedHighFirst(file, 10) ||
      crcOf(file, kUpgradeHeaderSize, imageSize) != storedHighFirst(file, file.size() - 2))
    return UpgradeLoadStatus::CrcError;
  return UpgradeLoadStatus::Ok;
}

UpgradeLoadStatus UpgradeFileLoad(const QString &path, QByteArray &file, SafeFileStatus *fileStatus) {
  file.clear();
  QByteArray bytes;
  const SafeFileStatus read = SafeFileReadAll(path, kUpgradeMaxFileSize, bytes);
  if (fileStatus)
    *fileStatus = read;
  switch (read) {
  case SafeFileStatus::Ok:
    break;
  case SafeFileStatus::NotFound:
  case SafeFileStatus::CannotOpen:
    return UpgradeLoadStatus::CannotOpen;
  case SafeFileStatus::TooLarge:
    // An oversized file is reported as too many packets rather than as a read failure; any other
    // refusal from SafeFileReadAll becomes FileRefused.
    return UpgradeLoadStatus::TooManyPackets;
  default:
    return UpgradeLoadStatus::FileRefused;
  }
  const UpgradeLoadStatus status = UpgradeFileVerify(bytes);
  // file stays empty unless both CRCs match.
  if (status == UpgradeLoadStatus::Ok)
    file = bytes;
  return status;
}

SafeFileStatus UpgradeFileWrite(const QString &path, const QByteArray &bytes) {
  // Written to a temporary file and renamed, so a failed write never leaves a cut file.
  return SafeFileWriteAtomic(path, bytes);
}

QString UpgradeOutputPath(const QString &sourcePath) {
  const QFileInfo info(sourcePath);
  QString name = info.fileName();
  // Only the last extension is replaced: "fw.v2.hex" gives "fw.v2.binc", and a name with no dot
  // gets ".binc" appended.
  const int dot = name.lastIndexOf(QLatin1Char('.'));
  if (dot >= 0)
    name.truncate(dot);
  return info.path() + QLatin1Char('/') + name + QStringLiteral(".binc");
}
