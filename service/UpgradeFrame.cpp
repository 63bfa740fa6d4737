#include "UpgradeFrame.h"

#include "CommLink.h"
#include "Crc16.h"
#include "DllLoad.h"

#include <cstring>

namespace {
void logFrame(const UpgradeLine &line, const char *mark, const uint8_t *bytes, int count, MsgKind kind) {
  if (!line.link->CommFrameDispEn || !line.frameLog)
    return;
  // " %02X" per byte, written directly: a packet frame has over a thousand bytes.
  static const char kHex[] = "0123456789ABCDEF";
  QByteArray text(mark);
  text.reserve(text.size() + 3 * count);
  for (int i = 0; i < count; ++i) {
    text += ' ';
    text += kHex[bytes[i] >> 4];
    text += kHex[bytes[i] & 0x0F];
  }
  line.frameLog(QString::fromLatin1(text), kind);
}
} // namespace

std::vector<uint8_t> UpgradeFrameBuild(const UpgradeLine &line, uint8_t command, const uint8_t *data,
                                       uint32_t count) {
  std::vector<uint8_t> frame;
  frame.reserve(count + 9);
  frame.push_back('Z');
  frame.push_back('V');
  frame.push_back(line.devType);
  if (line.withAdr)
    frame.push_back(line.devAdr);
  frame.push_back(command);
  frame.push_back(static_cast<uint8_t>(count & 0xFF));
  frame.push_back(static_cast<uint8_t>(count >> 8 & 0xFF));
  frame.insert(frame.end(), data, data + count);
  // CRC-16/XMODEM: poly 0x1021, init 0, no reflection; stored low byte first.
  const uint16_t crc = CRC16_XModem(frame.data(), static_cast<uint32_t>(frame.size()));
  frame.push_back(static_cast<uint8_t>(crc & 0xFF));
  frame.push_back(static_cast<uint8_t>(crc >> 8));
  return frame;
}

int UpgradeFrameCheck(const UpgradeLine &line, uint8_t command, const uint8_t *bytes, int count,
                      int &lengthPos) {
  const int head = UpgradeFrameHead(line.withAdr);
  if (count < head + 2 || count > kUpgradeFrameMax)
    return 0;
  const uint16_t crc = CRC16_XModem(bytes, static_cast<uint32_t>(count - 2));
  if ((bytes[count - 2] | bytes[count - 1] << 8) != crc)
    return 0;
  if (bytes[0] != 'Z' || bytes[1] != 'V' || bytes[2] != line.devType)
    return 0;
  int at = 3;
  if (line.withAdr && bytes[at++] != line.devAdr)
    return 0;
  if (bytes[at++] != command)
    return 0;
  lengthPos = at;
  return count;
}

bool Upgrade_RS485FormatSend(UpgradeLine &line, uint8_t command, const uint8_t *data, uint32_t count) {
  CommLink &link = *line.link;
  if (!link.CommDllOk || !link.CommDll)
    return false;
  const std::vector<uint8_t> frame = UpgradeFrameBuild(line, command, data, count);
  if (frame.size() > static_cast<size_t>(kUpgradeFrameMax))
    return false;
  const int length = static_cast<int>(frame.size());
  logFrame(line, "TX:", frame.data(), length, MsgKind::Blue);
  return link.CommDll->CommOutputByte(frame.data(), length) == length;
}

int Upgrade_RS485FormatReceive(UpgradeLine &line, uint8_t command, uint8_t *reply, int &lengthPos) {
  CommLink &link = *line.link;
  if (!link.CommConnected || !link.CommDllOk || !link.CommDll)
    return 0;
  uint8_t buffer[kCommRxBufferSize];
  const int32_t got = link.CommDll->CommInputByte(buffer, line.replyWaitMs);
  if (got <= 0 || got > kUpgradeFrameMax)
    return 0;
  const int count = static_cast<int>(got);
  std::memcpy(reply, buffer, static_cast<size_t>(count));
  logFrame(line, "RX:", reply, count, MsgKind::Green);
  return UpgradeFrameCheck(line, command, reply, count, lengthPos);
}
