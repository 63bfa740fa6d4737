#pragma once
#include <cstdint>

// CRC-16/XMODEM: poly 0x1021, init 0, no reflection, no final xor.
uint16_t Crc16Xmodem(const uint8_t *bytes, uint32_t count);
// Continues a CRC over further bytes (start with crc = 0).
uint16_t Crc16XmodemUpdate(uint16_t crc, const uint8_t *bytes, uint32_t count);
