#include "UpgradeFile.h"

#include "Crc16.h"
#include "UpgradeHexText.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {
void appendCrcHighFirst(QByteArray &bytes, uint16_t crc) {
  bytes.append(static_cast<char>(crc >> 8));
  bytes.append(static_cast<char>(crc & 0xFF));
}

uint16_t crcOf(const QByteArray &bytes, int from, int count) {
  return CRC16_XModem(reinterpret_cast<const uint8_t *>(bytes.constData()) + from,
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
  if (crcOf(file, 0, 10) != storedHighFirst(file, 10) ||
      crcOf(file, kUpgradeHeaderSize, imageSize) != storedHighFirst(file, file.size() - 2))
    return UpgradeLoadStatus::CrcError;
  return UpgradeLoadStatus::Ok;
}

UpgradeLoadStatus UpgradeFileLoad(const QString &path, QByteArray &file) {
  file.clear();
  QFile in(path);
  if (!in.open(QIODevice::ReadOnly))
    return UpgradeLoadStatus::CannotOpen;
  QByteArray bytes = in.readAll();
  if (in.error() != QFileDevice::NoError)
    return UpgradeLoadStatus::CannotOpen;
  const UpgradeLoadStatus status = UpgradeFileVerify(bytes);
  if (status == UpgradeLoadStatus::Ok)
    file = bytes;
  return status;
}

bool UpgradeFileWrite(const QString &path, const QByteArray &bytes) {
  // Written to a temporary file and renamed, so a failed write never leaves a cut file.
  QSaveFile out(path);
  if (!out.open(QIODevice::WriteOnly))
    return false;
  if (out.write(bytes) != bytes.size()) {
    out.cancelWriting();
    return false;
  }
  return out.commit();
}

QString UpgradeOutputPath(const QString &sourcePath) {
  const QFileInfo info(sourcePath);
  QString name = info.fileName();
  const int dot = name.lastIndexOf(QLatin1Char('.'));
  if (dot >= 0)
    name.truncate(dot);
  return info.path() + QLatin1Char('/') + name + QStringLiteral(".binc");
}
