#pragma once
// Hexadecimal digit and digit-pair conversions shared by the upgrade file operations.
#include <QString>
#include <cstdint>

// '0'-'9' -> 0-9, 'a'-'f' and 'A'-'F' -> 10-15; any other character gives 255.
uint8_t HexCharToVal(QChar c);

// Pairs of hexadecimal digits (high nibble first) into out[0], out[1], ...; returns the byte count
// (text length / 2), or 0 for an empty text, an odd length or a character that is no digit (bytes
// before it may already be written). out must hold text.size() / 2 bytes.
int HexStrToBytes(const QString &text, uint8_t *out);
