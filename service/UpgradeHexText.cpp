/*
 * Converts hexadecimal digits and digit pairs to values for decoding HEX records.
 */
#include "UpgradeHexText.h"

uint8_t HexCharToVal(QChar c) {
  const ushort u = c.unicode();
  if (u >= '0' && u <= '9')
    return static_cast<uint8_t>(u - '0');
  if (u >= 'a' && u <= 'f')
    return static_cast<uint8_t>(u - 'a' + 10);
  if (u >= 'A' && u <= 'F')
    return static_cast<uint8_t>(u - 'A' + 10);
  return 255;
}

int HexStrToBytes(const QString &text, uint8_t *out) {
  if (text.isEmpty() || text.size() % 2 != 0)
    return 0;
  const int count = text.size() / 2;
  for (int i = 0; i < count; ++i) {
    // 255 for a non-digit is above 15, so such a character ends the conversion with 0.
    const uint8_t high = HexCharToVal(text[2 * i]);
    const uint8_t low = HexCharToVal(text[2 * i + 1]);
    if (high > 15 || low > 15)
      return 0;
    out[i] = static_cast<uint8_t>(high << 4 | low);
  }
  return count;
}
