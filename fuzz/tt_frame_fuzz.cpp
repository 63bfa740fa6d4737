// ASCII-hex frame receiver: any reply characters, any expected CID1 and INFO capacity. A frame it
// accepts must rebuild character for character from what it returned; a refused frame leaves
// every output untouched; INFO never goes past the capacity given.
#include "TtCodec.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
// The frame as a sender would write it; TtBuildFrame covers requests up to its buffer, longer
// replies are rebuilt here from the same field helpers.
std::vector<uint8_t> buildReply(uint8_t adr, uint8_t cid1, uint8_t rtn, const std::vector<uint8_t> &info) {
  std::vector<uint8_t> out;
  if (static_cast<int>(info.size()) <= kTtMaxSendInfo) {
    out.resize(kTtSendBuffer);
    const int len = TtBuildFrame(adr, cid1, rtn, static_cast<int>(info.size()), info.data(), out.data());
    out.resize(len);
    return out;
  }
  char hex[4];
  out.push_back(kTtSoi);
  for (uint8_t b : {kTtVer, adr, cid1, rtn}) {
    ByteToHexAscii(b, hex);
    out.insert(out.end(), hex, hex + 2);
  }
  TtLengthEncode(static_cast<uint16_t>(2 * info.size()), hex);
  out.insert(out.end(), hex, hex + 4);
  for (uint8_t b : info) {
    ByteToHexAscii(b, hex);
    out.insert(out.end(), hex, hex + 2);
  }
  const uint16_t sum = TtCheckSum(out.data() + 1, static_cast<int>(out.size() - 1));
  ByteToHexAscii(sum >> 8, hex);
  ByteToHexAscii(sum & 0xFF, hex + 2);
  out.insert(out.end(), hex, hex + 4);
  out.push_back(kTtEoi);
  return out;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 3)
    return 0;
  const uint8_t cid1 = data[0];
  const int capacity = data[1] * 16; // 0 .. 4080 bytes
  data += 2;
  size -= 2;
  const int n = static_cast<int>(size > 5000 ? 5000 : size);
  std::vector<uint8_t> info(capacity, 0xA5);
  uint8_t address = 0x5A, rtn = 0xC3;
  const uint16_t result = TtParseFrame(data, n, cid1, address, rtn, info.data(), capacity);
  if (!(result & 0x8000)) {
    if (result != 0 || address != 0x5A || rtn != 0xC3)
      abort();
    for (uint8_t b : info)
      if (b != 0xA5)
        abort();
    return 0;
  }
  const int count = result & 0x7FFF;
  if (count > capacity || 18 + 2 * count != n || n > kTtMaxReply)
    abort();
  const std::vector<uint8_t> rebuilt = buildReply(address, cid1, rtn, {info.begin(), info.begin() + count});
  if (rebuilt.size() != static_cast<size_t>(n) || std::memcmp(rebuilt.data(), data, n) != 0)
    abort();
  return 0;
}
