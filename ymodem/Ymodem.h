#pragma once
// YMODEM protocol engine: one single-file transfer with CRC-16 and 128- or 1024-byte
// blocks, advanced one step per call. It owns no port, file or timer; a derived adapter
// supplies the callback and the raw read and write, and calls a step on every tick.
#include <cstdint>

class Ymodem {
public:
  enum Code : uint8_t {
    CodeSoh = 0x01,
    CodeStx = 0x02,
    CodeEot = 0x04,
    CodeAck = 0x06,
    CodeNak = 0x15,
    CodeCan = 0x18,
    CodeC = 0x43,
    CodeA1 = 0x41, // 'A': taken as a cancel from the peer
    CodeA2 = 0x61, // 'a': likewise
  };

  enum Stage : uint32_t {
    StageIdle = 0,
    StageEstablishing = 1,
    StageEstablished = 2,
    StageTransferring = 3,
    StageFinishing = 4,
    StageFinished = 5,
  };

  enum Status : uint32_t {
    StatusEstablish = 0,
    StatusTransmit = 1,
    StatusFinish = 2,
    StatusAbort = 3,
    StatusTimeout = 4,
    StatusError = 5,
  };

  static constexpr uint32_t PacketBufferSize = 1029;
  static constexpr uint32_t DataAreaSize = PacketBufferSize - 3;

  Ymodem(uint32_t periodLengthSteps = 499, uint32_t silentPeriodLimit = 5,
         uint32_t repeatedRequestLimit = 999);
  virtual ~Ymodem() = default;

  void setPeriodLength(uint32_t periodLengthSteps) { periodLength = periodLengthSteps; }
  uint32_t getPeriodLength() const { return periodLength; }
  void setMaxPeriods(uint32_t silentPeriodLimit) { maxPeriods = silentPeriodLimit; }
  uint32_t getMaxPeriods() const { return maxPeriods; }
  void setMaxErrors(uint32_t repeatedRequestLimit) { maxErrors = repeatedRequestLimit; }
  uint32_t getMaxErrors() const { return maxErrors; }

  void transmitStep();
  void receiveStep();
  // Abandons the transfer: engine back to idle, five CAN bytes written, no callback. The
  // engine does the same when the callback refuses to go on.
  void abort();

  // CRC-16/XMODEM: poly 0x1021, init 0, no reflection, no final xor.
  static uint16_t crc16(const uint8_t *buffer, uint32_t length);

protected:
  // Reports an event or asks for data; answers CodeAck to go on, CodeEot at the end of
  // the data, CodeCan to stop. buffer/length are null for the four final statuses.
  virtual uint32_t callback(Status status, uint8_t *buffer, uint32_t *length) = 0;
  // Never blocks; returns the bytes read, 0 when nothing is waiting.
  virtual uint32_t read(uint8_t *buffer, uint32_t count) = 0;
  virtual uint32_t write(const uint8_t *buffer, uint32_t count) = 0;

private:
  uint32_t readPacket();
  void reset();
  void progressMade();
  void writeTx();
  void writeByte(uint8_t byte) { write(&byte, 1); }
  void setTxEot();
  void buildPacket(uint8_t block, uint32_t dataLength);
  // Handling shared by the stages; each returns after deciding the step.
  void silentStep(bool repeats, const uint8_t *repeat, uint32_t repeatLength, Status giveUpStatus);
  void repeatedRequest(const uint8_t *answer, uint32_t answerLength);
  void giveUp(Status status);
  void peerCancel();
  static bool isCancel(uint32_t code) { return code == CodeCan || code == CodeA1 || code == CodeA2; }
  bool validPacket(uint32_t code, uint8_t block) const;

  void transmitEstablishing(uint32_t code);
  void transmitEstablished(uint32_t code);
  void transmitTransferring(uint32_t code);
  void transmitFinishing(uint32_t code);
  void transmitFinished(uint32_t code);

  void receiveEstablishing(uint32_t code);
  void receiveData(uint32_t code);
  void receiveFinishing(uint32_t code);
  void receiveFinished(uint32_t code);
  void receiveSilent(uint8_t repeatByte, Status giveUpStatus);

  uint32_t periodLength;
  uint32_t maxPeriods;
  uint32_t maxErrors;
  uint32_t tickCount = 0;
  uint32_t errorCount = 0;
  uint8_t blockNumber = 0;
  uint32_t partialKind = 0;
  uint32_t stage = StageIdle;
  uint8_t rxBuffer[PacketBufferSize] = {};
  uint32_t rxLength = 0;
  uint8_t txBuffer[PacketBufferSize] = {};
  uint32_t txLength = 0;
};
