#pragma once
// A simulated BMS boot loader on a SimBms bus. It speaks the "ZV" boot frame, written here from
// the frame layout alone: "ZV", device type, address byte (when the address option is on),
// command, length (16 bits, low first), data, CRC-16/XMODEM of all that (low byte first).
//
// The application firmware answers the upgrade handshake (0xA1) at the application rate and then
// hands over to the boot loader, which answers at the boot rate: the handshake, data packets
// (0xA2, assembled into image()) and boot information (0xA3). Frames arriving while the line is
// set to another rate get no answer, as a UART at the wrong rate would see only noise (a rate of
// 0 switches that check off). Misbehaviour can be asked for: refusal, another mode, a packet
// status at packet n, silence, short, oversized or corrupt replies, another address.
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class SimBms;
class PtyPair;

class SimBoot {
public:
  struct Settings {
    uint8_t devType = 10;
    uint8_t devAdr = 1;
    bool withAdr = true;        // frames carry the address byte
    uint32_t appBaud = 9600;    // rate of the application firmware (0: any)
    uint32_t bootBaud = 115200; // rate of the boot loader (0: any)
    uint16_t packetSize = 1024; // handshake reply: packet size
    uint16_t secondWord = 1;    // handshake reply: second word (valid 1..1024)
    uint8_t notUpgradeable = 0; // handshake reply: refusal flag
    uint8_t mode = 2;           // handshake reply: 2 = boot loader running
    uint32_t bootVersion = 0x01020304;
    uint16_t hardwareVersion = 0x12AB;
    std::string projNum = "WXKR    "; // 8 characters
    bool startInBoot = false;         // the boot loader runs from the start
  };

  enum class Fault {
    None,
    Silence,         // no reply
    Short,           // only the first 5 bytes of the reply
    Oversized,       // a valid frame of more than 1500 bytes
    BadCrc,          // CRC corrupted
    OtherAddress,    // the reply carries address + 1
    LongPacketReply, // a packet reply with 4 data bytes instead of 3
  };

  SimBoot(SimBms &bus, PtyPair &line, const Settings &settings);
  SimBoot(const SimBoot &) = delete;
  SimBoot &operator=(const SimBoot &) = delete;

  // Fault for the next `times` replies of the boot loader (times < 0: until changed).
  void setFault(Fault fault, int times = -1);
  // Packet `number` is answered with `status` (times < 0: always).
  void setPacketStatus(uint16_t number, uint8_t status, int times = -1);
  // Every packet is answered with `status` (0: accepted as usual).
  void setAllPacketsStatus(uint8_t status);
  // The boot loader keeps silent at its first `tries` handshakes.
  void setHandshakeSilentTries(int tries);

  std::vector<uint8_t> image() const; // packet data in packet order
  bool inBoot() const;
  int handshakes() const;                       // 0xA1 frames answered or ignored by the boot loader
  int packets() const;                          // 0xA2 frames seen
  int bootInfos() const;                        // 0xA3 frames seen
  std::vector<uint32_t> handshakeSizes() const; // file sizes every handshake carried
  std::vector<uint32_t> frameBauds() const;     // the line's rate at every frame received

  // The peer's own frame codec, public for tests that build frames by hand.
  static uint16_t crc16Xmodem(const uint8_t *bytes, size_t count);
  static std::vector<uint8_t> frame(uint8_t devType, std::optional<uint8_t> devAdr, uint8_t command,
                                    const std::vector<uint8_t> &data);

private:
  std::optional<std::vector<uint8_t>> onChunk(const std::vector<uint8_t> &piece);
  std::vector<uint8_t> reply(uint8_t command, const std::vector<uint8_t> &data);
  std::vector<uint8_t> onPacket(const std::vector<uint8_t> &data);

  PtyPair &line_;
  Settings settings_;
  mutable std::mutex mutex_;
  bool inBoot_ = false;
  Fault fault_ = Fault::None;
  int faultTimes_ = -1;
  std::map<uint16_t, std::pair<uint8_t, int>> packetStatus_;
  uint8_t allStatus_ = 0;
  int silentTries_ = 0;
  std::vector<uint8_t> pending_; // the start of a frame split by a pause
  std::vector<uint8_t> image_;
  uint16_t lastAccepted_ = 0;
  int handshakes_ = 0, packets_ = 0, bootInfos_ = 0;
  std::vector<uint32_t> handshakeSizes_;
  std::vector<uint32_t> frameBauds_;
};
