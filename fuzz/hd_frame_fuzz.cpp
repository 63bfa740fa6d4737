// History frame receiver: any reply bytes, with and without the address byte. A frame it accepts
// rebuilds byte for byte from the command and data it returned.
#include "HDFrame.h"

#include <cstdlib>
#include <cstring>

namespace {
// CRC-16/MODBUS: reflected polynomial 0xA001, init 0xFFFF, no final XOR.
uint16_t crcModbus(const uint8_t *p, size_t n) {
  uint16_t crc = 0xFFFF;
  for (size_t i = 0; i < n; ++i) {
    crc ^= p[i];
    for (int b = 0; b < 8; ++b)
      crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
  }
  return crc;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 2)
    return 0;
  const uint8_t flags = data[0];
  HDAddressing adr;
  adr.withAddress = flags & 1;
  adr.address = data[1];
  data += 2;
  size -= 2;
  // Flag bit 1: the last two bytes are made the right CRC, so the fuzzer reaches valid frames.
  std::vector<uint8_t> bytes(data, data + size); // exact size: a read past it is caught
  if ((flags & 2) && bytes.size() >= 2) {
    const uint16_t crc = crcModbus(bytes.data(), bytes.size() - 2);
    bytes[bytes.size() - 2] = static_cast<uint8_t>(crc);
    bytes[bytes.size() - 1] = static_cast<uint8_t>(crc >> 8);
  }
  const HDReply reply = HDFrameParse(adr, bytes.data(), static_cast<int>(bytes.size()));
  if (!reply.valid) {
    if (!reply.data.empty() || reply.any())
      abort();
    return 0;
  }
  const std::vector<uint8_t> rebuilt =
      HDFrameBuild(adr, reply.command, reply.data.data(), static_cast<int>(reply.data.size()));
  if (rebuilt != bytes)
    abort();
  return 0;
}
