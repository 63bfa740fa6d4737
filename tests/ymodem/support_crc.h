#pragma once
// Table-driven CRC-16/XMODEM (poly 0x1021, init 0), written apart from the product's
// bitwise one so that a shared mistake cannot hide.
#include <array>
#include <cstddef>
#include <cstdint>

inline uint16_t testCrcXmodem(const uint8_t *data, size_t n) {
  static const std::array<uint16_t, 256> table = [] {
    std::array<uint16_t, 256> t{};
    for (int i = 0; i < 256; ++i) {
      uint16_t v = static_cast<uint16_t>(i << 8);
      for (int b = 0; b < 8; ++b)
        v = static_cast<uint16_t>((v & 0x8000) ? (v << 1) ^ 0x1021 : (v << 1));
      t[static_cast<size_t>(i)] = v;
    }
    return t;
  }();
  uint16_t crc = 0;
  for (size_t i = 0; i < n; ++i)
    crc = static_cast<uint16_t>((crc << 8) ^ table[((crc >> 8) ^ data[i]) & 0xFF]);
  return crc;
}
