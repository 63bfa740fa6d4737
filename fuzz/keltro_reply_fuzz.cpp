// Keltro's reply matcher and frame codec: any received chunk, any payload. A chunk is matched
// only when it is exactly one of the three replies, with or without its leading 0F 0F; a framed
// payload unescapes back to itself with its CRC; the hex converters agree with each other.
#include "BootFrame.h"

#include <cstdlib>

namespace {
bootframe::Reply expectedReply(QByteArray chunk) {
  if (chunk.startsWith(QByteArray("\x0F\x0F", 2)))
    chunk.remove(0, 2);
  if (chunk == QByteArray("\x05\x04\x84\x40\x04", 5))
    return bootframe::Reply::WriteAck;
  if (chunk == QByteArray("\x03\x63\x30\x04", 4))
    return bootframe::Reply::EraseAck;
  if (chunk == QByteArray("\xD3\x52\xC3\x3A\x04", 5))
    return bootframe::Reply::DeviceId;
  return bootframe::Reply::None;
}

// CRC-16/XMODEM: poly 0x1021, init 0, no reflection, no final XOR.
uint16_t crcXmodem(const QByteArray &bytes) {
  uint16_t crc = 0;
  for (char c : bytes) {
    crc ^= static_cast<uint16_t>(static_cast<uint8_t>(c) << 8);
    for (int b = 0; b < 8; ++b)
      crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021) : static_cast<uint16_t>(crc << 1);
  }
  return crc;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const QByteArray chunk(reinterpret_cast<const char *>(data), static_cast<int>(size));
  if (bootframe::matchReply(chunk) != expectedReply(chunk))
    abort();

  // The chunk as a payload: frame it, convert it to bytes, take the frame apart again.
  if (size > 4096)
    return 0;
  QString payload = bootframe::toHexText(chunk);
  if (!chunk.isEmpty() && (chunk.at(0) & 1))
    payload = payload.toUpper(); // pairs keep their case
  QByteArray frame;
  bootframe::stringToHex(bootframe::buildFrame(payload), frame);
  if (frame.size() < 5 || !frame.startsWith(QByteArray("\x0F\x0F", 2)) || !frame.endsWith('\x04'))
    abort();
  QByteArray unescaped;
  for (int i = 2; i < frame.size() - 1; ++i) {
    char c = frame.at(i);
    if (c == 0x04 || c == 0x0F)
      abort(); // a control byte inside the frame
    if (c == 0x05) {
      if (++i >= frame.size() - 1)
        abort();
      c = frame.at(i);
    }
    unescaped.append(c);
  }
  if (unescaped.size() != chunk.size() + 2 || unescaped.left(chunk.size()) != chunk)
    abort();
  const uint16_t crc = crcXmodem(chunk);
  if (static_cast<uint8_t>(unescaped.at(chunk.size())) != (crc & 0xFF) ||
      static_cast<uint8_t>(unescaped.at(chunk.size() + 1)) != (crc >> 8))
    abort();
  return 0;
}
