// Binary frame receiver: any reply bytes. A frame it accepts must rebuild byte for byte from
// what it returned; a refused frame leaves every output untouched.
#include "Rs485Codec.h"

#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const int n = static_cast<int>(size > 4096 ? 4096 : size);
  // The payload buffer is exactly what callers give (250 bytes), so a write past it is caught.
  std::vector<uint8_t> payload(kRs485MaxPayload, 0xA5);
  uint8_t address = 0x5A, command = 0xC3;
  const uint16_t result = Rs485ParseFrame(data, n, address, command, payload.data());
  if (!(result & kFrameValid)) {
    if (result != 0 || address != 0x5A || command != 0xC3)
      abort();
    for (uint8_t b : payload)
      if (b != 0xA5)
        abort();
    return 0;
  }
  const int count = result & 0xFF;
  if ((result & ~0x80FF) != 0 || count != n - 6 || count > kRs485MaxPayload)
    abort();
  // The reply's LEN byte is not returned; the rebuilt frame carries it as data byte 0.
  std::vector<uint8_t> dataBytes(1 + count);
  dataBytes[0] = data[3];
  std::memcpy(dataBytes.data() + 1, payload.data(), count);
  std::vector<uint8_t> rebuilt(count + 6);
  int len;
  if (count + 1 <= kRs485MaxData) {
    len = Rs485BuildFrame(address, command, count + 1, dataBytes.data(), rebuilt.data());
  } else {
    // Longer than any request the builder makes: the same layout put together here.
    rebuilt[0] = kRs485Soi;
    rebuilt[1] = address;
    rebuilt[2] = command;
    std::memcpy(rebuilt.data() + 3, dataBytes.data(), dataBytes.size());
    rebuilt[count + 4] = Rs485CheckSum(rebuilt.data(), count + 4);
    rebuilt[count + 5] = kRs485Eoi;
    len = count + 6;
  }
  if (len != n || std::memcmp(rebuilt.data(), data, n) != 0)
    abort();
  return 0;
}
