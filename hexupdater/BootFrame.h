#pragma once
// Frames of the PIC serial boot loader as hex text: 0F 0F, payload with 05 escaping every
// 04/05/0F byte, CRC-16 low byte first (escaped too), 04. Pure functions, no state.
#include <QByteArray>
#include <QString>

namespace bootframe {

// Stored frames, as sent by the update sequence.
extern const char *const kBootloaderInfo; // 00: boot loader information
extern const char *const kReadFlash;      // 01: read the two device-id bytes at 0x3FFFFE
extern const char *const kEraseEntryPage; // 03: erase the page at 0xFBC0
extern const char *const kRunApplication; // 08: leave the boot loader
// Entry-page write payload without the 8 entry digits: 1 block at 0xFBC0, 60 bytes 0xFF.
QString entryPagePayloadPrefix();

// CRC-16/XMODEM (poly 0x1021, init 0, no reflection, no final XOR) of `length` bytes,
// as four lower-case hex digits.
QString calcCrc16(const unsigned char *data, int length);

// Frames a payload given as hex text without blanks; returns the frame as hex text.
// Payload pairs keep their letter case; CRC pairs are lower case.
QString buildFrame(const QString &payload);

// Hex text (pairs, blanks allowed before a pair) to bytes; a lone last digit is dropped,
// non-hex characters count as 0.
void stringToHex(const QString &str, QByteArray &senddata);
char convertHexChar(char ch);

// Lower-case hex text of bytes, two digits each, no blanks.
QString toHexText(const QByteArray &bytes);

// The three replies the update sequence waits for.
enum class Reply { None, WriteAck, EraseAck, DeviceId };
// Judges one received chunk: exactly one known reply, with or without its leading 0F 0F.
Reply matchReply(const QByteArray &chunk);

} // namespace bootframe
