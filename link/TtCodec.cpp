/*
 * Builds and checks ASCII-hex frames. TtBuildFrame writes SOI, the hex text of VER, ADR, CID1 and
 * CID2, the LENGTH field from TtLengthEncode, INFO, the TtCheckSum text and CR. TtParseFrame runs
 * the same steps in reverse: it compares CHKSUM on the raw characters first, then decodes them
 * with HexAsciiToBytes and checks LENGTH against the decoded size. TtReplyLength tells a reader,
 * from part of a reply, how many characters to wait for. No state is kept between calls.
 */
#include "TtCodec.h"

#include <cstring>

namespace {
const char kHexDigits[] = "0123456789ABCDEF";

int hexValue(uint8_t c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1; // lower case and everything else is no digit of this frame
}
} // namespace

void ByteToHexAscii(uint8_t value, char out[2]) {
  out[0] = kHexDigits[value >> 4];
  out[1] = kHexDigits[value & 0x0F];
}

uint8_t TtLengthCheck(uint16_t lenid) {
  // Example: LENID 4 has the nibbles 0, 0 and 4, so the sum is 4 and (0 - 4) & 0x0F is 12, which
  // makes LCHKSUM C and the field "C004".
  const int sum = ((lenid >> 8) & 0x0F) + ((lenid >> 4) & 0x0F) + (lenid & 0x0F);
  return static_cast<uint8_t>((0 - sum) & 0x0F);
}

void TtLengthEncode(uint16_t lenid, char out[4]) {
  out[0] = kHexDigits[TtLengthCheck(lenid)];
  out[1] = kHexDigits[(lenid >> 8) & 0x0F];
  out[2] = kHexDigits[(lenid >> 4) & 0x0F];
  out[3] = kHexDigits[lenid & 0x0F];
}

// Bytes are written pair by pair, so a bad character partway leaves the earlier bytes of out
// filled even though the result is 0.
int HexAsciiToBytes(const char *text, uint8_t *out, int length) {
  if (!text || length <= 0 || (length & 1))
    return 0;
  for (int i = 0; i < length; i += 2) {
    const int hi = hexValue(static_cast<uint8_t>(text[i]));
    const int lo = hexValue(static_cast<uint8_t>(text[i + 1]));
    if (hi < 0 || lo < 0)
      return 0;
    out[i / 2] = static_cast<uint8_t>((hi << 4) | lo);
  }
  return length / 2;
}

uint16_t TtCheckSum(const uint8_t *chars, int count) {
  uint32_t sum = 0;
  for (int i = 0; i < count; ++i)
    sum += chars[i];
  // Cast back to 16 bits, 0x10000 becomes 0 when the low half of the sum is zero, so the result is
  // (0 - sum) mod 65536; e.g. "20" sums to 0x62 and gives 0xFF9E.
  return static_cast<uint16_t>(0x10000u - (sum & 0xFFFFu));
}

int TtBuildFrame(uint8_t address, uint8_t cid1, uint8_t cid2, int count, const uint8_t *info, uint8_t *out) {
  if (count < 0 || count > kTtMaxSendInfo || (count > 0 && !info) || !out)
    return 0;
  char *p = reinterpret_cast<char *>(out);
  int n = 0;
  p[n++] = static_cast<char>(kTtSoi);
  const uint8_t head[4] = {kTtVer, address, cid1, cid2};
  for (uint8_t b : head) {
    ByteToHexAscii(b, p + n);
    n += 2;
  }
  // LENID counts INFO characters, two per byte, so 3 INFO bytes give LENID 6.
  TtLengthEncode(static_cast<uint16_t>(2 * count), p + n);
  n += 4;
  for (int i = 0; i < count; ++i) {
    ByteToHexAscii(info[i], p + n);
    n += 2;
  }
  // Here n counts SOI plus VER through INFO, so the sum covers exactly the characters after SOI.
  const uint16_t chk = TtCheckSum(out + 1, n - 1);
  ByteToHexAscii(static_cast<uint8_t>(chk >> 8), p + n);
  ByteToHexAscii(static_cast<uint8_t>(chk & 0xFF), p + n + 2);
  n += 4;
  p[n++] = static_cast<char>(kTtEoi);
  return n;
}

uint16_t TtParseFrame(const uint8_t *frame, int n, uint8_t expectedCid1, uint8_t &address, uint8_t &rtn,
                      uint8_t *info, int infoCapacity) {
  if (!frame || n < kTtMinFrame || n > kTtMaxReply)
    return 0;
  if (frame[0] != kTtSoi || frame[n - 1] != kTtEoi)
    return 0;
  // CHKSUM over characters 1 .. n-6, compared as upper-case text (lower case is rejected).
  const uint16_t chk = TtCheckSum(frame + 1, n - 6);
  char expect[4];
  ByteToHexAscii(static_cast<uint8_t>(chk >> 8), expect);
  ByteToHexAscii(static_cast<uint8_t>(chk & 0xFF), expect + 2);
  if (std::memcmp(expect, frame + n - 5, 4) != 0)
    return 0;
  const int body = n - 6; // VER .. end of INFO, in characters
  if (body & 1)
    return 0;
  uint8_t decoded[kTtMaxReply / 2];
  if (HexAsciiToBytes(reinterpret_cast<const char *>(frame + 1), decoded, body) != body / 2)
    return 0;
  const int count = body / 2;
  // The high nibble of decoded[4] is LCHKSUM; the remaining 12 bits of the two LENGTH bytes are
  // LENID.
  const uint16_t lenid = static_cast<uint16_t>(((decoded[4] & 0x0F) << 8) | decoded[5]);
  // The decoded size must be six header bytes plus LENID / 2 INFO bytes; e.g. 22 characters give
  // body 16 and count 8, so LENID must be 4.
  if ((lenid & 1) || (decoded[4] >> 4) != TtLengthCheck(lenid) || decoded[0] != kTtVer ||
      decoded[2] != expectedCid1 || lenid / 2 + 6 != count)
    return 0;
  const int infoCount = lenid / 2;
  if (infoCount > infoCapacity || (infoCount > 0 && !info))
    return 0;
  address = decoded[1];
  rtn = decoded[3];
  if (infoCount > 0)
    std::memcpy(info, decoded + 6, static_cast<size_t>(infoCount));
  // Bit 15 sets a valid frame without INFO (0x8000) apart from the failure value 0.
  return static_cast<uint16_t>(0x8000 | infoCount);
}

int TtReplyLength(const uint8_t *chars, int n) {
  constexpr int kThroughLength = 13; // "~", VER, ADR, CID1, CID2, LENGTH
  if (n < 1)
    return 1;
  if (chars[0] != kTtSoi)
    return -1;
  if (n < kThroughLength)
    return kThroughLength;
  uint8_t length[2];
  if (HexAsciiToBytes(reinterpret_cast<const char *>(chars + 9), length, 4) != 2)
    return -1;
  // The four LENGTH characters decode to two bytes whose low 12 bits are LENID, so "C004" gives 18
  // + 4 = 22; LCHKSUM is left to TtParseFrame.
  const int whole = kTtMinFrame + ((length[0] & 0x0F) << 8 | length[1]);
  if (whole > kTtMaxReply)
    return -1;
  if (n < whole)
    return whole;
  // Once the whole length is in, an extra character or a last character other than CR means no
  // frame.
  return n == whole && chars[n - 1] == kTtEoi ? whole : -1;
}
