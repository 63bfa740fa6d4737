/*
 * Builds, checks and exchanges the history frames over a CommLink. HDFrameBuild and HDFrameParse
 * share Crc16Modbus, whose tables are built once on first use. HDFrameSend wraps request data with
 * HDFrameBuild and writes it through LineSend. HDReplyRead receives one chunk with HDReplyLength
 * as its length rule and hands it to HDFrameParse, and HDReplyAlone then checks that nothing
 * trails that reply. All three line calls log frames only when the line's dump flag is set.
 */
#include "HDFrame.h"

#include "CommLink.h"
#include "LinePath.h"
#include "ZvFrame.h"

#include <array>

namespace {
// The two 256-entry tables of CRC-16/MODBUS (reflected 0xA001), split into high and low bytes.
struct ModbusTables {
  std::array<uint8_t, 256> hi{}, lo{};
  ModbusTables() {
    // Each entry is the CRC register left by byte i after eight shift-and-XOR steps, so
    // Crc16Modbus needs one lookup per input byte.
    for (int i = 0; i < 256; ++i) {
      uint16_t crc = static_cast<uint16_t>(i);
      for (int b = 0; b < 8; ++b)
        crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
      hi[i] = static_cast<uint8_t>(crc >> 8);
      lo[i] = static_cast<uint8_t>(crc & 0xFF);
    }
  }
};
const ModbusTables &modbusTables() {
  // A function-local static, so the tables are built on the first call only.
  static const ModbusTables tables;
  return tables;
}

// History frames are dumped to the link's frame log only under the page's own condition.
LineLog historyLog(const HDLine &line) {
  LineLog log;
  log.on = line.dump;
  return log;
}
} // namespace

uint16_t Crc16Modbus(const uint8_t *bytes, uint16_t count) {
  const ModbusTables &t = modbusTables();
  // Both halves start at 0xFF, the 0xFFFF initial value.
  uint8_t crcLo = 0xFF, crcHi = 0xFF;
  for (uint16_t i = 0; i < count; ++i) {
    const uint8_t index = crcLo ^ bytes[i];
    crcLo = static_cast<uint8_t>(crcHi ^ t.lo[index]);
    crcHi = t.hi[index];
  }
  return static_cast<uint16_t>(crcHi << 8 | crcLo);
}

std::vector<uint8_t> HDFrameBuild(const HDAddressing &adr, uint8_t command, const uint8_t *data, int count) {
  if (count < 0 || count > kHDMaxRequestData)
    return {};
  std::vector<uint8_t> f;
  // Nine fixed bytes at most: "ZV", device type, address, command, two length bytes and two CRC
  // bytes.
  f.reserve(static_cast<size_t>(count) + 9);
  f.push_back('Z');
  f.push_back('V');
  f.push_back(kHDDeviceType);
  if (adr.withAddress)
    f.push_back(adr.address);
  f.push_back(command);
  f.push_back(static_cast<uint8_t>(count & 0xFF));
  f.push_back(static_cast<uint8_t>(count >> 8));
  f.insert(f.end(), data, data + count);
  // The CRC covers every byte from 'Z' through the data; at most 519 bytes, which fits the 16-bit
  // count.
  const uint16_t crc = Crc16Modbus(f.data(), static_cast<uint16_t>(f.size()));
  f.push_back(static_cast<uint8_t>(crc & 0xFF));
  f.push_back(static_cast<uint8_t>(crc >> 8));
  return f;
}

HDReply HDFrameParse(const HDAddressing &adr, const uint8_t *bytes, int count) {
  HDReply r;
  if (count < kHDMinFrame || count > kHDMaxFrame)
    return r;
  if (bytes[0] != 'Z' || bytes[1] != 'V' || bytes[2] != kHDDeviceType)
    return r;
  int at = 3;
  if (adr.withAddress) {
    if (bytes[at] != adr.address)
      return r;
    ++at;
  }
  // Example: without the address, at is 3, so header is 6 and a reply with L = 2 must be exactly
  // 10 bytes.
  const int header = at + 3; // command and the two length bytes
  if (count < header + 2)
    return r;
  // The length comes low byte first.
  const int length = bytes[at + 1] | bytes[at + 2] << 8;
  if (count != header + length + 2)
    return r;
  // The last two bytes must equal the CRC of all bytes before them, low byte first.
  const uint16_t crc = Crc16Modbus(bytes, static_cast<uint16_t>(count - 2));
  if (bytes[count - 2] != (crc & 0xFF) || bytes[count - 1] != (crc >> 8))
    return r;
  r.valid = true;
  r.command = bytes[at];
  r.data.assign(bytes + header, bytes + header + length);
  return r;
}

std::vector<uint8_t> HDRequest(std::initializer_list<uint8_t> head) {
  std::vector<uint8_t> d(head);
  d.resize(kHDRequestData, 0xFF);
  return d;
}

int HDReplyLength(const HDAddressing &adr, const uint8_t *bytes, int n) {
  // magic, device type, [address], command, length
  return ZvReplyLength(
      adr.withAddress ? 7 : 6,
      [](const uint8_t *b, int count) { return Crc16Modbus(b, static_cast<uint16_t>(count)); }, bytes, n);
}

bool HDFrameSend(HDLine &line, const uint8_t *data, uint16_t count) {
  const std::vector<uint8_t> f = HDFrameBuild(line.adr, kHDCmdRequest, data, count);
  if (f.empty())
    return false;
  return LineSend(line.link, f.data(), static_cast<int>(f.size()), historyLog(line)) == LineStatus::Ok;
}

HDReply HDReplyRead(HDLine &line) {
  std::vector<uint8_t> buffer(kCommRxBufferSize);
  int n = 0;
  const HDAddressing adr = line.adr;
  // The rule captures a copy of the addressing.
  const FrameLengthRule rule = [adr](const uint8_t *bytes, int count) {
    return HDReplyLength(adr, bytes, count);
  };
  // Any status other than Ok gives a default reply whose valid is false.
  if (LineReceive(line.link, line.waitMs, rule, historyLog(line), buffer.data(), n) != LineStatus::Ok)
    return {};
  return HDFrameParse(line.adr, buffer.data(), n);
}

bool HDReplyAlone(HDLine &line) {
  return LineTrailing(line.link, historyLog(line)) == 0;
}
