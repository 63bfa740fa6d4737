#pragma once
// The ".binc" upgrade file: an 8-byte project subdivision number padded with blanks, a 2-byte
// hardware version, the CRC-16/XMODEM of those 10 bytes, the firmware image and the image's
// CRC-16/XMODEM (both CRCs high byte first). Making the header, the whole file, and checking a
// loaded file.
#include "SafeFile.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

constexpr int kUpgradeHeaderSize = 12;  // project number, hardware version, header CRC
constexpr int kUpgradeProjNumSize = 8;  // project subdivision number, blank padded
constexpr int kUpgradeMinLoadSize = 16; // shorter files are never loaded
// A shorter image makes a file that is never loaded: none is made of it.
constexpr int kUpgradeMinImageSize = kUpgradeMinLoadSize - kUpgradeHeaderSize - 2;
// The packet number is 16 bits on the wire and a load cuts 128-byte packets: a file of more than
// 65535 x 128 bytes can never be sent, so none is loaded or made.
constexpr qint64 kUpgradeMaxFileSize = 65535LL * 128;
constexpr qint64 kUpgradeMaxImageSize = kUpgradeMaxFileSize - kUpgradeHeaderSize - 2;
// A BIN source holds the image; a HEX source takes at least two characters a byte plus its
// record frames, so 64 MiB is far beyond any HEX file of a loadable image.
constexpr qint64 kUpgradeMaxBinSourceSize = kUpgradeMaxImageSize;
constexpr qint64 kUpgradeMaxHexSourceSize = 64LL * 1024 * 1024;

enum class UpgradeHeaderStatus { Ok, ProjNumLength, ProjNumCodePage, HwVerFormat };

struct UpgradeHeader {
  UpgradeHeaderStatus status = UpgradeHeaderStatus::Ok;
  QByteArray bytes; // the 12 header bytes when Ok
};

// projNum: the project number in the code page (1 to 8 bytes); hwVerText: exactly four
// hexadecimal digits, either case ("12AB" gives 0x12, 0xAB).
UpgradeHeader UpgradeHeaderMake(const QByteArray &projNum, const QString &hwVerText);
// The same from the typed text: ProjNumCodePage when the code page has no code for one of its
// characters (it would be stored as '?', and the boot loader would refuse the file).
class AnsiCodec;
UpgradeHeader UpgradeHeaderMake(const QString &projNum, const AnsiCodec &codec, const QString &hwVerText);

// Header, image and the image's CRC (high byte first).
QByteArray UpgradeFileBytes(const QByteArray &header, const QByteArray &image);

enum class UpgradeLoadStatus {
  Ok,
  CannotOpen,
  TooShort,
  CrcError,
  TooManyPackets, // larger than kUpgradeMaxFileSize
  FileRefused,    // no regular file, or the read failed: SafeFileStatusText() says which
};

// Both CRCs of a whole file of at least 16 bytes: CrcError, TooShort or Ok.
UpgradeLoadStatus UpgradeFileVerify(const QByteArray &file);

// Reads and checks a ".binc" file; file holds it when Ok. fileStatus (when given) tells how the
// file itself could be read.
UpgradeLoadStatus UpgradeFileLoad(const QString &path, QByteArray &file,
                                  SafeFileStatus *fileStatus = nullptr);

// Writes a whole file in one go, through a temporary file; refused (TargetNotRegular) when the
// path is or links to anything but a regular file.
SafeFileStatus UpgradeFileWrite(const QString &path, const QByteArray &bytes);

// The output of a creation: the source's folder, its name without the extension, ".binc".
QString UpgradeOutputPath(const QString &sourcePath);
