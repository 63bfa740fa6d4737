// Upgrade frame receiver and the boot-loader runs it feeds: any replies. A passed frame rebuilds
// byte for byte; the runs read only inside a reply the receiver passed, end within their try
// budget, and an upgrade succeeds only with every packet acknowledged.
#include "BootRun.h"
#include "UpgradeFrame.h"

#include <cstdlib>
#include <vector>

namespace {
// CRC-16/XMODEM: poly 0x1021, init 0, no reflection, no final XOR.
uint16_t crcXmodem(const uint8_t *p, size_t n) {
  uint16_t crc = 0;
  for (size_t i = 0; i < n; ++i) {
    crc ^= static_cast<uint16_t>(p[i] << 8);
    for (int b = 0; b < 8; ++b)
      crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021) : static_cast<uint16_t>(crc << 1);
  }
  return crc;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // flags (run, address byte, language), file size / 8, then one chunk per exchange: a control
  // byte (bit 0 no reply, bit 1 send failed, bit 7 the CRC made right), a length and the reply.
  if (size < 2)
    return 0;
  BootRunSettings settings;
  settings.kind = data[0] & 1 ? BootRunKind::BootInfo : BootRunKind::Upgrade;
  settings.withAdr = data[0] & 2;
  settings.chinese = data[0] & 4;
  settings.portSet = true;
  const QByteArray file(16 + data[1] * 8, '\x5A');
  UpgradePlan plan;
  plan.fileSizeBytes = static_cast<uint32_t>(file.size());
  UpgradePktSet(plan, 64);
  UpgradeLine line;
  line.devType = 0x0A;
  line.devAdr = 1;
  line.withAdr = settings.withAdr;

  BootRun run(settings, plan, file);
  BootRunStep step = run.start(0);
  size_t pos = 2;
  int steps = 0;
  std::vector<uint8_t> reply;
  while (step.kind != BootRunStep::Kind::End) {
    if (++steps > 5000)
      abort(); // a run that never ends
    if (step.kind == BootRunStep::Kind::Reopen) {
      step = run.reopened(true);
      continue;
    }
    const uint8_t control = pos < size ? data[pos++] : 1;
    if (control & 2) {
      step = run.sendFailed();
      continue;
    }
    size_t n = 0;
    if (!(control & 1) && pos < size) {
      const size_t length = data[pos++];
      n = std::min(length, size - pos);
      reply.assign(data + pos, data + pos + n);
      pos += n;
      if ((control & 0x80) && n >= 2) {
        const uint16_t crc = crcXmodem(reply.data(), n - 2);
        reply[n - 2] = static_cast<uint8_t>(crc);
        reply[n - 1] = static_cast<uint8_t>(crc >> 8);
      }
    }
    int lengthPos = 0;
    const int count =
        n ? UpgradeFrameCheck(line, step.command, reply.data(), static_cast<int>(n), lengthPos) : 0;
    if (count && count != static_cast<int>(n))
      abort();
    // A passed frame whose length field agrees with its size rebuilds byte for byte.
    if (count && count == lengthPos + 2 + UpgradeFrameDataLength(reply.data(), lengthPos) + 2 &&
        UpgradeFrameBuild(line, step.command, reply.data() + lengthPos + 2,
                          static_cast<uint32_t>(count - lengthPos - 4)) != reply)
      abort();
    // Exact size: the run may read only what the receiver passed.
    const std::vector<uint8_t> passed(reply.begin(), reply.begin() + count);
    step = run.replied(count ? passed.data() : nullptr, count, count ? lengthPos : 0);
    run.takeEvents();
  }
  if (step.succeeded && settings.kind == BootRunKind::Upgrade && plan.curPkt != plan.pktCnt)
    abort();
  return 0;
}
