#pragma once
// The ".binc" upgrade file: an 8-byte project subdivision number padded with blanks, a 2-byte
// hardware version, the CRC-16/XMODEM of those 10 bytes, the firmware image and the image's
// CRC-16/XMODEM (both CRCs high byte first). Making the header, the whole file, and checking a
// loaded file.
#include <QByteArray>
#include <QString>
#include <cstdint>

constexpr int kUpgradeHeaderSize = 12;  // project number, hardware version, header CRC
constexpr int kUpgradeProjNumSize = 8;  // project subdivision number, blank padded
constexpr int kUpgradeMinLoadSize = 16; // shorter files are never loaded

enum class UpgradeHeaderStatus { Ok, ProjNumLength, HwVerFormat };

struct UpgradeHeader {
  UpgradeHeaderStatus status = UpgradeHeaderStatus::Ok;
  QByteArray bytes; // the 12 header bytes when Ok
};

// projNum: the project number in the code page (1 to 8 bytes); hwVerText: exactly four
// hexadecimal digits, either case ("12AB" gives 0x12, 0xAB).
UpgradeHeader UpgradeHeaderMake(const QByteArray &projNum, const QString &hwVerText);

// Header, image and the image's CRC (high byte first).
QByteArray UpgradeFileBytes(const QByteArray &header, const QByteArray &image);

enum class UpgradeLoadStatus { Ok, CannotOpen, TooShort, CrcError, TooManyPackets };

// Both CRCs of a whole file of at least 16 bytes: CrcError, TooShort or Ok.
UpgradeLoadStatus UpgradeFileVerify(const QByteArray &file);

// Reads and checks a ".binc" file: Ok, CannotOpen, TooShort or CrcError; file holds it when Ok.
UpgradeLoadStatus UpgradeFileLoad(const QString &path, QByteArray &file);

// Writes a whole file in one go; false when it cannot be created or written completely.
bool UpgradeFileWrite(const QString &path, const QByteArray &bytes);

// The output of a creation: the source's folder, its name without the extension, ".binc".
QString UpgradeOutputPath(const QString &sourcePath);
