#pragma once
// The history frame, both directions: "ZV", device type 0x0A, the target address (only while the
// address option is on), command (0xA4 request and reply, 0xA5 data block), data length L (16 bits,
// low byte first), L data bytes, CRC-16/MODBUS of every byte before it (low byte first).
// Requests carry 8 data bytes: the sub-command, its arguments, then 0xFF.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

struct CommLink;

constexpr uint8_t kHDDeviceType = 0x0A;
constexpr uint8_t kHDCmdRequest = 0xA4;
constexpr uint8_t kHDCmdDataBlock = 0xA5;
constexpr int kHDMaxRequestData = 512;
constexpr int kHDMinFrame = 8;   // a received frame shorter than this is no frame
constexpr int kHDMaxFrame = 512; // nor is a longer one
constexpr int kHDRequestData = 8;
constexpr int32_t kHDReplyWaitMs = 1000; // wait for a history reply

// Sub-commands of a request (data byte 0).
enum HDSubCmd : uint8_t {
  kHDSelectApp = 1,
  kHDStartTransfer = 2,
  kHDAcknowledge = 4,
  kHDTerminate = 5,
  kHDErase = 6,
  kHDReadEntryCounts = 7,
  kHDReadCapacity = 8,
  kHDReadStoreInfo = 9,
};

// CRC-16/MODBUS: reflected polynomial 0xA001, init 0xFFFF, no final XOR; computed with the high
// and low byte tables.
uint16_t Crc16Modbus(const uint8_t *bytes, uint16_t count);

struct HDAddressing {
  bool withAddress = false; // the address option (RtdsWithAdrFlg)
  uint8_t address = 1;      // RtdsTgtAdr
};

// The frame around `count` data bytes; empty when count exceeds 512.
std::vector<uint8_t> HDFrameBuild(const HDAddressing &adr, uint8_t command, const uint8_t *data, int count);

// A received frame. valid: magic, device type, address (when on), length and CRC all matched.
struct HDReply {
  bool valid = false;
  uint8_t command = 0;
  std::vector<uint8_t> data;
  // A reply that moves a run on: valid and at least one data byte (L = 0 counts as no reply).
  bool any() const { return valid && !data.empty(); }
  uint8_t code() const { return data.empty() ? 0 : data[0]; }
};

// Checks one received chunk of `count` bytes (accepted only at 8..512 bytes).
HDReply HDFrameParse(const HDAddressing &adr, const uint8_t *bytes, int count);

// Length of a reply judged from its first n bytes: L + 8 (L + 9 with the address byte) once the
// length field is in, or -1 when the bytes form no frame ("ZV" missing, or no matching CRC where
// the length field says the frame ends); such a reply ends at the line's quiet gap.
int HDReplyLength(const HDAddressing &adr, const uint8_t *bytes, int n);

// 8 request data bytes: `head` followed by 0xFF.
std::vector<uint8_t> HDRequest(std::initializer_list<uint8_t> head);

// The line for history frames: the link, the addressing, the wait for every reply, and whether
// frames are dumped to the frame log (the log is shown and the page's password box holds the
// unlock password).
struct HDLine {
  CommLink &link;
  HDAddressing adr;
  int32_t waitMs = kHDReplyWaitMs;
  bool dump = false;
};

// Builds a request frame (command 0xA4) and writes it in one call; true only when every byte
// was written. False at once when the library is not loaded or count exceeds 512.
bool HDFrameSend(HDLine &line, const uint8_t *data, uint16_t count);
inline bool HDFrameSend(HDLine &line, const std::vector<uint8_t> &data) {
  return HDFrameSend(line, data.data(), static_cast<uint16_t>(data.size()));
}
// One receive within line.waitMs; nothing while receiving is forbidden or the library is absent.
HDReply HDReplyRead(HDLine &line);
// Nothing follows the reply just read within the byte interval (what does follow is logged).
bool HDReplyAlone(HDLine &line);
