/*
 * Computes CRC-16/XMODEM from a 256-entry lookup table built once at static initialisation. The
 * one-shot function just starts the running update at 0, so feeding the bytes in pieces through
 * the update gives the same CRC as one call.
 */
#include "Crc16.h"

#include <array>
#include <cstddef>

namespace {
// 256-entry table of CRC-16/XMODEM (poly 0x1021), built once.
std::array<uint16_t, 256> makeTable() {
  std::array<uint16_t, 256> t{};
  for (int i = 0; i < 256; ++i) {
    uint16_t c = static_cast<uint16_t>(i << 8);
    for (int b = 0; b < 8; ++b)
      c = (c & 0x8000) ? static_cast<uint16_t>((c << 1) ^ 0x1021) : static_cast<uint16_t>(c << 1);
    t[static_cast<size_t>(i)] = c;
  }
  return t;
}
const std::array<uint16_t, 256> kTable = makeTable();
} // namespace

uint16_t Crc16XmodemUpdate(uint16_t crc, const uint8_t *bytes, uint32_t count) {
  // A null buffer leaves the CRC unchanged, whatever count says.
  if (!bytes)
    return crc;
  // Byte-wise step: the CRC's high byte XOR the next byte picks the table entry, which is XORed
  // into the CRC shifted left by eight.
  for (uint32_t i = 0; i < count; ++i)
    crc = static_cast<uint16_t>((crc << 8) ^ kTable[((crc >> 8) ^ bytes[i]) & 0xFF]);
  return crc;
}

uint16_t Crc16Xmodem(const uint8_t *bytes, uint32_t count) {
  return Crc16XmodemUpdate(0, bytes, count);
}
