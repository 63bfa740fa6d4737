#pragma once
// The boot loader's frame: "ZV", device type, the address byte (only while the address option is
// on), command, data length (16 bits, low byte first), data, CRC-16/XMODEM of all preceding bytes
// (low byte first). At most 1500 bytes in either direction.
#include "LinePath.h"
#include "MsgKind.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

struct CommLink;

constexpr int kUpgradeFrameMax = 1500;
constexpr int kUpgradeMaxPktData = kUpgradeFrameMax - 9 - 2; // packet bytes that fit one frame
constexpr uint8_t kUpgradeCmdHandshake = 0xA1;
constexpr uint8_t kUpgradeCmdPacket = 0xA2;
constexpr uint8_t kUpgradeCmdBootInfo = 0xA3;
constexpr int32_t kUpgradeReplyWaitMs = 2000; // wait for a boot-loader reply's first byte

// The line of a boot-loader run: the link, the frame options and where frames are logged.
struct UpgradeLine {
  CommLink *link = nullptr;
  uint8_t devType = 0;
  uint8_t devAdr = 0;
  bool withAdr = true;
  int32_t replyWaitMs = kUpgradeReplyWaitMs;
  // "TX:" / "RX:" frame lines; called only while the link's frame log is on.
  std::function<void(const QString &line, MsgKind kind)> frameLog;
};

// Bytes before the data: 7 with the address byte, 6 without; the whole frame adds the 2 CRC bytes.
inline int UpgradeFrameHead(bool withAdr) {
  return withAdr ? 7 : 6;
}

std::vector<uint8_t> UpgradeFrameBuild(const UpgradeLine &line, uint8_t command, const uint8_t *data,
                                       uint32_t count);

// Checks a received frame: at least the fixed part, CRC, magic, device type, address (when on) and
// command. Returns count and sets lengthPos (index of the length field), or returns 0.
int UpgradeFrameCheck(const UpgradeLine &line, uint8_t command, const uint8_t *bytes, int count,
                      int &lengthPos);

// Length of a reply judged from its first n bytes: head + length field + 2 once the head is in,
// or -1 when the bytes form no frame ("ZV" missing, or no matching CRC where the length field
// says the frame ends); such a reply ends at the line's quiet gap.
int UpgradeReplyLength(bool withAdr, const uint8_t *bytes, int n);

// Builds and writes one frame; true only when every byte was written. Nothing is sent (false) when
// the library is not loaded or the frame would exceed 1500 bytes.
bool UpgradeFrameSend(UpgradeLine &line, uint8_t command, const uint8_t *data, uint32_t count);

// Waits for one reply (replyWaitMs) and checks it; returns its byte count with reply (1500 bytes)
// filled and lengthPos set, or 0 when there is no usable reply. A reply over 1500 bytes is refused
// before it is logged.
int UpgradeReplyRead(UpgradeLine &line, uint8_t command, uint8_t *reply, int &lengthPos);
// The same, with breaks in the wait for the reply's first byte (LineWaitBreaks).
int UpgradeReplyRead(UpgradeLine &line, uint8_t command, uint8_t *reply, int &lengthPos,
                     const LineWaitBreaks &breaks);

// The data length field of a checked frame.
inline int UpgradeFrameDataLength(const uint8_t *bytes, int lengthPos) {
  return bytes[lengthPos] | bytes[lengthPos + 1] << 8;
}
