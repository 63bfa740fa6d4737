/*
 * Builds, sends, receives and checks boot-loader frames over a CommLink. UpgradeFrameBuild lays
 * out the bytes and CRC, and UpgradeFrameSend caps the size and hands the frame to LineSend.
 * UpgradeReplyRead waits through LineReceive with a length rule from UpgradeReplyLength that tells
 * where a reply ends, copies it out and passes it to UpgradeFrameCheck, whose lengthPos then feeds
 * UpgradeFrameDataLength. Each send and receive uses a LineLog built from the line's frame-log
 * settings.
 */
#include "UpgradeFrame.h"

#include "CommLink.h"
#include "Crc16.h"
#include "LinePath.h"
#include "ZvFrame.h"

#include <cstring>

namespace {
// Frames go to the frame log as "TX:" / "RX:" lines while it is on; a reply over 1500 bytes is
// refused before it is logged.
LineLog upgradeLog(const UpgradeLine &line) {
  LineLog log;
  // Logging needs both the link's switch and a callback; an empty std::function converts to false.
  log.on = line.link->frameLogOn && line.frameLog;
  log.letters = line.frameLog;
  log.rxLogMax = kUpgradeFrameMax;
  return log;
}
} // namespace

std::vector<uint8_t> UpgradeFrameBuild(const UpgradeLine &line, uint8_t command, const uint8_t *data,
                                       uint32_t count) {
  std::vector<uint8_t> frame;
  // 9 is the largest fixed part: 7 head bytes with the address plus 2 CRC bytes.
  frame.reserve(count + 9);
  frame.push_back('Z');
  frame.push_back('V');
  frame.push_back(line.devType);
  if (line.withAdr)
    frame.push_back(line.devAdr);
  frame.push_back(command);
  // Only the low 16 bits of count are stored; UpgradeFrameSend keeps count at most 1500.
  frame.push_back(static_cast<uint8_t>(count & 0xFF));
  frame.push_back(static_cast<uint8_t>(count >> 8 & 0xFF));
  frame.insert(frame.end(), data, data + count);
  // CRC-16/XMODEM: poly 0x1021, init 0, no reflection; stored low byte first.
  const uint16_t crc = Crc16Xmodem(frame.data(), static_cast<uint32_t>(frame.size()));
  frame.push_back(static_cast<uint8_t>(crc & 0xFF));
  frame.push_back(static_cast<uint8_t>(crc >> 8));
  return frame;
}

int UpgradeFrameCheck(const UpgradeLine &line, uint8_t command, const uint8_t *bytes, int count,
                      int &lengthPos) {
  const int head = UpgradeFrameHead(line.withAdr);
  // Without the address the shortest frame is 6 + 2 = 8 bytes, which means no data.
  if (count < head + 2 || count > kUpgradeFrameMax)
    return 0;
  const uint16_t crc = Crc16Xmodem(bytes, static_cast<uint32_t>(count - 2));
  // The CRC is checked before the fields, comparing the last two bytes low byte first.
  if ((bytes[count - 2] | bytes[count - 1] << 8) != crc)
    return 0;
  if (bytes[0] != 'Z' || bytes[1] != 'V' || bytes[2] != line.devType)
    return 0;
  int at = 3;
  // at advances past the address byte only when the option is on, so the command sits at index 4
  // or 3.
  if (line.withAdr && bytes[at++] != line.devAdr)
    return 0;
  if (bytes[at++] != command)
    return 0;
  // lengthPos is 5 with the address and 4 without.
  lengthPos = at;
  return count;
}

int UpgradeReplyLength(bool withAdr, const uint8_t *bytes, int n) {
  return ZvReplyLength(
      UpgradeFrameHead(withAdr),
      [](const uint8_t *b, int count) { return Crc16Xmodem(b, static_cast<uint32_t>(count)); }, bytes, n);
}

bool UpgradeFrameSend(UpgradeLine &line, uint8_t command, const uint8_t *data, uint32_t count) {
  // The first check stops oversized data before building; the second catches data that fits but
  // whose frame does not, e.g. 1495 data bytes + 9 = 1504.
  if (count > static_cast<uint32_t>(kUpgradeFrameMax))
    return false;
  const std::vector<uint8_t> frame = UpgradeFrameBuild(line, command, data, count);
  if (frame.size() > static_cast<size_t>(kUpgradeFrameMax))
    return false;
  return LineSend(*line.link, frame.data(), static_cast<int>(frame.size()), upgradeLog(line)) ==
         LineStatus::Ok;
}

int UpgradeReplyRead(UpgradeLine &line, uint8_t command, uint8_t *reply, int &lengthPos) {
  return UpgradeReplyRead(line, command, reply, lengthPos, LineWaitBreaks());
}

int UpgradeReplyRead(UpgradeLine &line, uint8_t command, uint8_t *reply, int &lengthPos,
                     const LineWaitBreaks &breaks) {
  // A reply longer than 1500 is refused before the copy, so the caller's 1500-byte reply buffer is
  // enough.
  uint8_t buffer[kCommRxBufferSize];
  int count = 0;
  const bool withAdr = line.withAdr;
  // withAdr is captured by value, so the rule does not depend on line while LineReceive runs.
  const FrameLengthRule rule = [withAdr](const uint8_t *bytes, int n) {
    return UpgradeReplyLength(withAdr, bytes, n);
  };
  if (LineReceive(*line.link, line.replyWaitMs, rule, upgradeLog(line), buffer, count, breaks) !=
          LineStatus::Ok ||
      count > kUpgradeFrameMax)
    return 0;
  std::memcpy(reply, buffer, static_cast<size_t>(count));
  return UpgradeFrameCheck(line, command, reply, count, lengthPos);
}
