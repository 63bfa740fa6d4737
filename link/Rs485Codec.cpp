/*
 * Builds, validates and sizes binary frames. The check byte covers every byte before it, SOI
 * included, and building, parsing and the length rule all compute it over that same span.
 */
#include "Rs485Codec.h"

#include <cstring>

uint8_t Rs485CheckSum(const uint8_t *bytes, int count) {
  uint8_t sum = 0, x = 0;
  for (int i = 0; i < count; ++i) {
    sum = static_cast<uint8_t>(sum + bytes[i]);
    x ^= bytes[i];
  }
  // For the bytes 7E 01 02: sum 0x81, exclusive-or 0x7D, check byte 0x81 ^ 0x7D = 0xFC.
  return static_cast<uint8_t>(sum ^ x);
}

int Rs485BuildFrame(uint8_t address, uint8_t command, int count, const uint8_t *data, uint8_t *out) {
  if (count < 0 || count > kRs485MaxData || (count > 0 && !data) || !out)
    return 0;
  out[0] = kRs485Soi;
  out[1] = address;
  out[2] = command;
  if (count > 0)
    std::memcpy(out + 3, data, static_cast<size_t>(count));
  out[3 + count] = Rs485CheckSum(out, 3 + count);
  out[4 + count] = kRs485Eoi;
  return count + 5;
}

uint16_t Rs485ParseFrame(const uint8_t *frame, int n, uint8_t &address, uint8_t &command, uint8_t *payload) {
  if (!frame || n < 6 || n > kRs485MaxFrame)
    return 0;
  if (frame[0] != kRs485Soi || frame[n - 1] != kRs485Eoi)
    return 0;
  if (frame[n - 2] != Rs485CheckSum(frame, n - 2))
    return 0;
  // The LEN byte (offset 3) is skipped; the payload count comes from the frame length alone.
  const int count = n - 6;
  address = frame[1];
  command = frame[2];
  if (count > 0 && payload)
    std::memcpy(payload, frame + 4, static_cast<size_t>(count));
  return static_cast<uint16_t>(kFrameValid | count);
}

int Rs485ReplyLength(const uint8_t *bytes, int n) {
  if (n < 1)
    return 1;
  if (bytes[0] != kRs485Soi)
    return -1;
  if (n < 4)
    return 4;
  // LEN counts only the payload; SOI, ADR, CMD, LEN, CS and EOI add six bytes, so LEN 2 means an
  // 8-byte frame.
  const int whole = bytes[3] + 6;
  if (n < whole)
    return whole;
  // Only a frame of exactly that length that closes with EOI and the right check byte is judged
  // whole; a wrong close, or more bytes than LEN allows, gives -1.
  if (n == whole && bytes[n - 1] == kRs485Eoi && bytes[n - 2] == Rs485CheckSum(bytes, n - 2))
    return whole;
  return -1;
}
