/*
 * Simulates the boot loader's side of the "ZV" protocol by hooking into the bus as a raw
 * responder, so each chunk the bus reads reaches onChunk before the bus's own parser. onChunk
 * joins pieces of a split frame in pending_, checks CRC, device and line rate, then dispatches. In
 * application mode only a handshake is answered, and it switches inBoot_ on. In boot mode a
 * handshake restarts the image, packets go through onPacket, and boot information is returned.
 * Boot-loader replies pass through reply(), which applies the injected fault; every member is
 * guarded by mutex_, which the test-side setters and accessors also take.
 */
#include "SimBoot.h"

#include "PtyBaud.h"
#include "PtyPair.h"
#include "SimBms.h"

namespace {
constexpr uint8_t kHandshake = 0xA1;
constexpr uint8_t kPacket = 0xA2;
constexpr uint8_t kBootInfo = 0xA3;
constexpr uint8_t kModeApplication = 1;
// Status given to a packet that is neither the next expected one nor a repeat of the last accepted
// one.
constexpr uint8_t kStatusOutOfOrder = 6;

// Low byte first: 1024 gives 00 04.
void putLe16(std::vector<uint8_t> &v, unsigned value) {
  v.push_back(static_cast<uint8_t>(value & 0xFF));
  v.push_back(static_cast<uint8_t>(value >> 8 & 0xFF));
}
} // namespace

SimBoot::SimBoot(SimBms &bus, PtyPair &line, const Settings &settings)
    : line_(line), settings_(settings), inBoot_(settings.startInBoot) {
  // The lambda keeps `this`, so this object must outlive any chunk the bus can still hand it.
  bus.addRawResponder([this](const std::vector<uint8_t> &chunk) { return onChunk(chunk); });
}

// CRC-16/XMODEM: poly 0x1021, init 0, no reflection, no final xor; bit by bit.
uint16_t SimBoot::crc16Xmodem(const uint8_t *bytes, size_t count) {
  uint16_t crc = 0;
  for (size_t i = 0; i < count; ++i) {
    // The byte enters the high half and eight shifts follow, xoring 0x1021 in whenever the top bit
    // falls out; the standard check value of "123456789" is 0x31C3.
    crc = static_cast<uint16_t>(crc ^ bytes[i] << 8);
    for (int bit = 0; bit < 8; ++bit)
      crc = static_cast<uint16_t>(crc & 0x8000 ? crc << 1 ^ 0x1021 : crc << 1);
  }
  return crc;
}

std::vector<uint8_t> SimBoot::frame(uint8_t devType, std::optional<uint8_t> devAdr, uint8_t command,
                                    const std::vector<uint8_t> &data) {
  // Without an address an empty frame is 8 bytes ('Z','V',type,cmd,len,len,crc,crc) and 9 with
  // one, matching the minimum sizes onChunk tests.
  std::vector<uint8_t> f{'Z', 'V', devType};
  if (devAdr)
    f.push_back(*devAdr);
  f.push_back(command);
  putLe16(f, static_cast<unsigned>(data.size()));
  f.insert(f.end(), data.begin(), data.end());
  putLe16(f, crc16Xmodem(f.data(), f.size()));
  return f;
}

void SimBoot::setFault(Fault fault, int times) {
  std::lock_guard<std::mutex> lock(mutex_);
  fault_ = fault;
  faultTimes_ = times;
}

void SimBoot::setPacketStatus(uint16_t number, uint8_t status, int times) {
  std::lock_guard<std::mutex> lock(mutex_);
  packetStatus_[number] = {status, times};
}

void SimBoot::setAllPacketsStatus(uint8_t status) {
  std::lock_guard<std::mutex> lock(mutex_);
  allStatus_ = status;
}

void SimBoot::setHandshakeSilentTries(int tries) {
  std::lock_guard<std::mutex> lock(mutex_);
  silentTries_ = tries;
}

std::vector<uint8_t> SimBoot::image() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return image_;
}

bool SimBoot::inBoot() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return inBoot_;
}

int SimBoot::handshakes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return handshakes_;
}

int SimBoot::packets() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return packets_;
}

int SimBoot::bootInfos() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return bootInfos_;
}

std::vector<uint32_t> SimBoot::handshakeSizes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return handshakeSizes_;
}

std::vector<uint32_t> SimBoot::frameBauds() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return frameBauds_;
}

// Builds a reply and applies the fault asked for.
std::vector<uint8_t> SimBoot::reply(uint8_t command, const std::vector<uint8_t> &data) {
  Fault fault = Fault::None;
  // faultTimes_ of 0 means no fault, a positive count runs down, and a negative one never does:
  // times=2 faults two replies, then replies are normal.
  if (faultTimes_ != 0) {
    fault = fault_;
    if (faultTimes_ > 0)
      --faultTimes_;
  }
  std::optional<uint8_t> adr;
  if (settings_.withAdr)
    adr = static_cast<uint8_t>(fault == Fault::OtherAddress ? settings_.devAdr + 1 : settings_.devAdr);
  std::vector<uint8_t> payload = data;
  // Padding happens before framing, so the 1600-byte reply still carries a correct CRC.
  if (fault == Fault::Oversized)
    payload.resize(1600, 0x55);
  if (fault == Fault::LongPacketReply && command == kPacket)
    payload.push_back(0);
  std::vector<uint8_t> f = frame(settings_.devType, adr, command, payload);
  switch (fault) {
  case Fault::Silence:
    // An empty vector is handled without a reply, so nothing is written.
    return {};
  case Fault::Short:
    // With the address byte, 5 bytes end just after the command, before the length field.
    f.resize(5);
    break;
  case Fault::BadCrc:
    f.back() ^= 0x5A;
    break;
  default:
    break;
  }
  return f;
}

std::vector<uint8_t> SimBoot::onPacket(const std::vector<uint8_t> &data) {
  // Every 0xA2 frame is counted, even one too short to carry a packet number, which gets no reply.
  ++packets_;
  if (data.size() < 2)
    return {};
  const uint16_t number = static_cast<uint16_t>(data[0] | data[1] << 8);
  uint8_t status = allStatus_;
  auto injected = packetStatus_.find(number);
  // A negative remaining count never reaches 0, so that override stays in force.
  if (injected != packetStatus_.end() && injected->second.second != 0) {
    status = injected->second.first;
    if (injected->second.second > 0)
      --injected->second.second;
  }
  // After a handshake lastAccepted_ is 0, so packet 1 comes first; with 1 and 2 stored, another 2
  // is acknowledged without appending, and 4 gets status 6. A status above 1 stores nothing, so
  // the same number must be sent again.
  if (status <= 1) {
    if (number == lastAccepted_ + 1) {
      image_.insert(image_.end(), data.begin() + 2, data.end());
      lastAccepted_ = number;
    } else if (number != lastAccepted_) {
      status = kStatusOutOfOrder; // a resend of the last packet is acknowledged again
    }
  }
  std::vector<uint8_t> answer;
  putLe16(answer, number);
  answer.push_back(status);
  std::vector<uint8_t> out = reply(kPacket, answer);
  // The whole file arrived: the new firmware starts.
  if (!handshakeSizes_.empty() && image_.size() == handshakeSizes_.back() && status <= 1)
    inBoot_ = false;
  return out;
}

std::optional<std::vector<uint8_t>> SimBoot::onChunk(const std::vector<uint8_t> &piece) {
  std::lock_guard<std::mutex> lock(mutex_);
  const std::vector<uint8_t> none;
  // A frame split by a pause on the line arrives in pieces: keep a started frame until its length
  // field says it is whole.
  std::vector<uint8_t> chunk = pending_;
  chunk.insert(chunk.end(), piece.begin(), piece.end());
  pending_.clear();
  // Bytes before the data: 'Z','V', type, optional address, command and two length bytes.
  const size_t head = settings_.withAdr ? 7 : 6;
  // The first bytes of a frame, cut before its length field: wait for the rest.
  if (chunk.size() < head && !chunk.empty() && chunk[0] == 'Z' && (chunk.size() < 2 || chunk[1] == 'V')) {
    pending_ = chunk;
    return none;
  }
  if (chunk.size() < head || chunk[0] != 'Z' || chunk[1] != 'V')
    return std::nullopt;
  const size_t length = chunk[head - 2] | chunk[head - 1] << 8;
  const bool mine = chunk[2] == settings_.devType && (!settings_.withAdr || chunk[3] == settings_.devAdr) &&
                    chunk[head - 3] >= kHandshake && chunk[head - 3] <= kBootInfo;
  // Only a frame for this device with a boot command is waited for, and only while its announced
  // total is at most 1500 bytes: with head 7 and length 1024, a 600-byte chunk is held until 1033
  // bytes arrive.
  if (mine && chunk.size() < head + length + 2 && head + length + 2 <= 1500) {
    pending_ = chunk;
    return none;
  }
  const size_t n = chunk.size();
  // A CRC mismatch passes the chunk on to later responders and the bus's parser.
  if (n < 8 || crc16Xmodem(chunk.data(), n - 2) != (chunk[n - 2] | chunk[n - 1] << 8))
    return std::nullopt; // not a boot frame (the history frame has another CRC)
  // A correct frame for another device is swallowed without a reply.
  if (n < head + 2 || chunk[2] != settings_.devType || (settings_.withAdr && chunk[3] != settings_.devAdr))
    return none;
  const uint8_t command = chunk[head - 3];
  if (n != head + length + 2)
    return none;
  const std::vector<uint8_t> data(chunk.begin() + static_cast<long>(head), chunk.end() - 2);

  const uint32_t baud = ptyBaud(line_.masterFd());
  // Recorded before the rate check, so frames dropped as noise also appear in frameBauds().
  frameBauds_.push_back(baud);
  const uint32_t expected = inBoot_ ? settings_.bootBaud : settings_.appBaud;
  if (expected != 0 && baud != expected)
    return none; // noise at this rate

  if (!inBoot_) {
    if (command != kHandshake)
      return none;
    if (data.size() >= 4)
      handshakeSizes_.push_back(static_cast<uint32_t>(data[0] | data[1] << 8 | data[2] << 16) |
                                uint32_t(data[3]) << 24);
    // The application firmware acknowledges and starts its boot loader.
    inBoot_ = true;
    // Built with frame() directly, so faults, silent tries and the handshakes_ count do not apply,
    // and image_ is not reset here.
    std::vector<uint8_t> answer{0};
    putLe16(answer, settings_.packetSize);
    putLe16(answer, settings_.secondWord);
    answer.push_back(kModeApplication);
    return frame(settings_.devType,
                 settings_.withAdr ? std::optional<uint8_t>(settings_.devAdr) : std::nullopt, kHandshake,
                 answer);
  }
  switch (command) {
  case kHandshake: {
    ++handshakes_;
    if (data.size() >= 4)
      handshakeSizes_.push_back(static_cast<uint32_t>(data[0] | data[1] << 8 | data[2] << 16) |
                                uint32_t(data[3]) << 24);
    // A silent try still counts the handshake and records its size, but leaves the image as it
    // was.
    if (silentTries_ > 0) {
      --silentTries_;
      return none;
    }
    image_.clear();
    lastAccepted_ = 0;
    std::vector<uint8_t> answer{settings_.notUpgradeable};
    putLe16(answer, settings_.packetSize);
    putLe16(answer, settings_.secondWord);
    answer.push_back(settings_.mode);
    return reply(kHandshake, answer);
  }
  case kPacket:
    return onPacket(data);
  case kBootInfo: {
    ++bootInfos_;
    std::vector<uint8_t> answer;
    // Four bytes, low first: 0x01020304 gives 04 03 02 01.
    for (int i = 0; i < 4; ++i)
      answer.push_back(static_cast<uint8_t>(settings_.bootVersion >> (8 * i)));
    putLe16(answer, settings_.hardwareVersion);
    std::string projNum = settings_.projNum;
    // Padded with spaces or cut so the field is always 8 bytes.
    projNum.resize(8, ' ');
    answer.insert(answer.end(), projNum.begin(), projNum.end());
    return reply(kBootInfo, answer);
  }
  default:
    return none;
  }
}
