/*
 * Runs YMODEM's sending and receiving sides as state machines advanced one tick at a time. Each
 * step reads at most one control byte, or part of a packet, through readPacket, then dispatches on
 * stage. The sender builds packets in txBuffer around data the callback places at offset 3. The
 * receiver checks packets in rxBuffer with validPacket and hands their data field to the callback.
 * tickCount limits silence and errorCount limits repeated requests; progressMade clears both.
 * giveUp and abort end with CAN bytes, while peerCancel ends without them.
 */
#include "Ymodem.h"

#include <cstring>

namespace {
// 133 = 3 header bytes + 128 data + 2 CRC; 1029 = 3 + 1024 + 2.
constexpr uint32_t SohPacketSize = 133;
constexpr uint32_t StxPacketSize = 1029;
constexpr uint32_t CanCount = 5;
} // namespace

Ymodem::Ymodem(uint32_t periodLengthSteps, uint32_t silentPeriodLimit, uint32_t repeatedRequestLimit)
    : periodLength(periodLengthSteps), maxPeriods(silentPeriodLimit), maxErrors(repeatedRequestLimit) {}

uint16_t Ymodem::crc16(const uint8_t *buffer, uint32_t length) {
  uint32_t crc = 0;
  for (uint32_t i = 0; i < length; ++i) {
    // Each byte enters the top of the 16-bit register. Eight shift-and-xor rounds follow, and the
    // mask trims the bits the 32-bit shifts carry past bit 15.
    crc ^= static_cast<uint32_t>(buffer[i]) << 8;
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc & 0x8000) ? ((crc << 1) ^ 0x1021) : (crc << 1);
    crc &= 0xFFFF;
  }
  return static_cast<uint16_t>(crc);
}

// Reads one control byte, or a packet, possibly over several steps. A code of 1 or 2
// means a whole SOH or STX packet in rxBuffer; 0 means nothing (yet).
uint32_t Ymodem::readPacket() {
  if (partialKind == 0) {
    if (read(rxBuffer, 1) != 1)
      return 0;
    const uint8_t first = rxBuffer[0];
    // Any other byte, including 'C', ACK or a cancel, is returned as its own code.
    if (first != CodeSoh && first != CodeStx)
      return first;
    const uint32_t total = first == CodeSoh ? SohPacketSize : StxPacketSize;
    uint32_t got = read(rxBuffer + 1, total - 1);
    // The clamp keeps the length within the packet even if read reports more than was asked.
    if (got > total - 1)
      got = total - 1;
    // A packet that arrives whole returns its first byte, which equals its kind code: SOH is 1 and
    // STX is 2.
    if (got == total - 1)
      return first;
    // A packet that is not yet whole is resumed by later steps. For example, an STX with 500 bytes
    // read leaves rxLength 501, and the next step asks for up to 528 more.
    partialKind = first == CodeSoh ? 1 : 2;
    rxLength = 1 + got;
    return 0;
  }
  if (partialKind == 1 || partialKind == 2) {
    const uint32_t total = partialKind == 1 ? SohPacketSize : StxPacketSize;
    if (rxLength >= total) { // cannot happen; keeps the index bounded all the same
      partialKind = 0;
      return 0;
    }
    uint32_t got = read(rxBuffer + rxLength, total - rxLength);
    if (got > total - rxLength)
      got = total - rxLength;
    rxLength += got;
    // While partialKind is set, no single-byte read is made, so data bytes are never taken for
    // control codes.
    if (rxLength == total) {
      const uint32_t kind = partialKind;
      partialKind = 0;
      return kind;
    }
    return 0;
  }
  partialKind = 0;
  return 0;
}

// reset returns the engine to idle and clears the block number. progressMade keeps the stage and
// block, clearing only the counters and any partly read packet.
void Ymodem::reset() {
  tickCount = 0;
  errorCount = 0;
  blockNumber = 0;
  partialKind = 0;
  stage = StageIdle;
}

void Ymodem::progressMade() {
  tickCount = 0;
  errorCount = 0;
  partialKind = 0;
}

void Ymodem::writeTx() {
  write(txBuffer, txLength);
}

void Ymodem::setTxEot() {
  txBuffer[0] = CodeEot;
  txLength = 1;
}

// Packet around the data already in the data area: the data field is 128 bytes for
// lengths up to 128, else 1024 (the data area was zeroed, so padding is 0x00).
void Ymodem::buildPacket(uint8_t block, uint32_t dataLength) {
  const uint32_t field = dataLength <= 128 ? 128 : 1024;
  txBuffer[0] = field == 128 ? CodeSoh : CodeStx;
  txBuffer[1] = block;
  // The complement lets the receiver check the block number; for block 1 it is 254.
  txBuffer[2] = static_cast<uint8_t>(255 - block);
  const uint16_t crc = crc16(txBuffer + 3, field);
  txBuffer[3 + field] = static_cast<uint8_t>(crc >> 8);
  txBuffer[4 + field] = static_cast<uint8_t>(crc & 0xFF);
  txLength = field + 5;
}

void Ymodem::silentStep(bool repeats, const uint8_t *repeat, uint32_t repeatLength, Status giveUpStatus) {
  // With the default periodLength of 499, a period is 500 ticks. The repeat is written at ticks
  // 500, 1000 and so on up to 2500. At tick 3000, 3000/500 = 6 > 5, and the engine gives up.
  ++tickCount;
  const uint32_t period = periodLength + 1;
  if (tickCount / period > maxPeriods) {
    giveUp(giveUpStatus);
    return;
  }
  if (repeats && tickCount % period == 0)
    write(repeat, repeatLength);
}

// With maxErrors 999, the 1000th request since the last progress gives up instead of answering.
void Ymodem::repeatedRequest(const uint8_t *answer, uint32_t answerLength) {
  ++errorCount;
  if (errorCount > maxErrors) {
    giveUp(StatusError);
    return;
  }
  write(answer, answerLength);
}

// abort resets the engine and writes CAN before the callback runs, so the callback sees an idle
// engine.
void Ymodem::giveUp(Status status) {
  abort();
  callback(status, nullptr, nullptr);
}

// The peer has already cancelled, so no CAN is written back, unlike in giveUp.
void Ymodem::peerCancel() {
  reset();
  callback(StatusAbort, nullptr, nullptr);
}

void Ymodem::abort() {
  reset();
  std::memset(txBuffer, CodeCan, CanCount);
  txLength = CanCount;
  writeTx();
}

// ---- sending side ----

void Ymodem::transmitStep() {
  // The first call reads nothing; the sender then waits for the receiver's 'C'.
  if (stage == StageIdle) {
    reset();
    stage = StageEstablishing;
    return;
  }
  const uint32_t code = readPacket();
  switch (stage) {
  case StageEstablishing:
    transmitEstablishing(code);
    break;
  case StageEstablished:
    transmitEstablished(code);
    break;
  case StageTransferring:
    transmitTransferring(code);
    break;
  case StageFinishing:
    transmitFinishing(code);
    break;
  default:
    transmitFinished(code);
    break;
  }
}

void Ymodem::transmitEstablishing(uint32_t code) {
  if (code == CodeC) {
    std::memset(txBuffer + 3, 0, DataAreaSize);
    // txLength holds the data length offered to the callback, which may change it. buildPacket
    // then chooses SOH or STX from that length.
    txLength = 128;
    if (callback(StatusEstablish, txBuffer + 3, &txLength) != CodeAck) {
      abort(); // refused
      return;
    }
    buildPacket(0, txLength);
    progressMade();
    blockNumber = 0;
    stage = StageEstablished;
    writeTx();
  } else if (isCancel(code)) {
    peerCancel();
  } else {
    // Silence here writes nothing and ends in StatusTimeout.
    silentStep(false, nullptr, 0, StatusTimeout);
  }
}

// Block 0 is out. Its ACK prepares packet 1 (or, for an empty file, the EOT); the 'C'
// that follows sends what was prepared. blockNumber says what is prepared: 0 nothing,
// 1 packet 1, 2 the EOT, so the 'C' advances the stage by that many.
void Ymodem::transmitEstablished(uint32_t code) {
  if (code == CodeAck) {
    if (blockNumber != 0) {
      // A repeated ACK must not ask for a further block: it would replace packet 1.
      silentStep(true, txBuffer, txLength, StatusError);
      return;
    }
    std::memset(txBuffer + 3, 0, 1024);
    txLength = 0;
    const uint32_t answer = callback(StatusTransmit, txBuffer + 3, &txLength);
    if (answer == CodeEot) {
      // The empty file's EOT waits for the receiver's 'C' like packet 1 would.
      setTxEot();
      blockNumber = 2;
      progressMade();
    } else if (answer == CodeAck) {
      buildPacket(1, txLength);
      blockNumber = 1;
      progressMade();
    } else {
      abort(); // refused
    }
  } else if (code == CodeC) {
    if (blockNumber == 0) {
      // A 'C' before any ACK means the header was not taken, so block 0 is sent again.
      repeatedRequest(txBuffer, txLength); // block 0 again
      return;
    }
    // The 'C' that asks for what was prepared still counts against the limit of requests.
    if (++errorCount > maxErrors) {
      giveUp(StatusError);
      return;
    }
    stage += blockNumber;
    progressMade();
    writeTx();
  } else if (code == CodeNak) {
    repeatedRequest(txBuffer, txLength);
  } else if (isCancel(code)) {
    peerCancel();
  } else {
    silentStep(true, txBuffer, txLength, StatusError);
  }
}

void Ymodem::transmitTransferring(uint32_t code) {
  if (code == CodeAck) {
    std::memset(txBuffer + 3, 0, 1024);
    txLength = 0;
    const uint32_t answer = callback(StatusTransmit, txBuffer + 3, &txLength);
    if (answer == CodeEot) {
      setTxEot();
      // The packet that ends the batch is block 0, so the counter restarts there.
      blockNumber = 0;
      progressMade();
      stage = StageFinishing;
      writeTx();
    } else if (answer == CodeAck) {
      // blockNumber is a uint8_t, so after 255 it wraps to 0, matching the one-byte block field.
      ++blockNumber;
      buildPacket(blockNumber, txLength);
      progressMade();
      writeTx();
    } else {
      abort(); // refused
    }
  } else if (code == CodeNak) {
    repeatedRequest(txBuffer, txLength);
  } else if (isCancel(code)) {
    peerCancel();
  } else {
    silentStep(true, txBuffer, txLength, StatusError);
  }
}

void Ymodem::transmitFinishing(uint32_t code) {
  if (code == CodeNak) {
    // Each NAK gets the EOT again, but a receiver that never stops NAKing is given up.
    setTxEot();
    blockNumber = 0;
    repeatedRequest(txBuffer, txLength);
  } else if (code == CodeC) {
    // The 'C' asks for the next header. A block 0 with a zeroed data field ends the batch.
    std::memset(txBuffer + 3, 0, 128);
    buildPacket(0, 128);
    blockNumber = 0;
    progressMade();
    stage = StageFinished;
    writeTx();
  } else if (isCancel(code)) {
    peerCancel();
  } else {
    silentStep(true, txBuffer, txLength, StatusError);
  }
}

void Ymodem::transmitFinished(uint32_t code) {
  if (code == CodeAck) {
    // The engine resets before StatusFinish is reported, so the callback may start another
    // transfer.
    reset();
    callback(StatusFinish, nullptr, nullptr);
  } else if (code == CodeNak || code == CodeC) {
    repeatedRequest(txBuffer, txLength);
  } else if (isCancel(code)) {
    peerCancel();
  } else {
    silentStep(true, txBuffer, txLength, StatusError);
  }
}

// ---- receiving side ----

namespace {
const uint8_t AnswerC[] = {Ymodem::CodeC};
const uint8_t AnswerNak[] = {Ymodem::CodeNak};
const uint8_t AnswerAck[] = {Ymodem::CodeAck};
// Sending ACK and 'C' in one write acknowledges a block and asks for the next header or block.
const uint8_t AnswerAckC[] = {Ymodem::CodeAck, Ymodem::CodeC};
} // namespace

bool Ymodem::validPacket(uint32_t code, uint8_t block) const {
  if (code != CodeSoh && code != CodeStx)
    return false;
  const uint32_t field = code == CodeSoh ? 128 : 1024;
  // A packet is valid only when the block number and its complement both match and the CRC over
  // the whole data field agrees.
  if (rxBuffer[1] != block || rxBuffer[2] != static_cast<uint8_t>(255 - block))
    return false;
  const uint16_t crc = crc16(rxBuffer + 3, field);
  return rxBuffer[3 + field] == static_cast<uint8_t>(crc >> 8) &&
         rxBuffer[4 + field] == static_cast<uint8_t>(crc & 0xFF);
}

void Ymodem::receiveSilent(uint8_t repeatByte, Status giveUpStatus) {
  // The byte is copied into a local so that silentStep has an address to write from.
  const uint8_t b = repeatByte;
  silentStep(true, &b, 1, giveUpStatus);
}

void Ymodem::receiveStep() {
  if (stage == StageIdle) {
    reset();
    stage = StageEstablishing;
    // The receiver opens by sending 'C', asking for CRC mode and the header.
    writeByte(CodeC);
    return;
  }
  const uint32_t code = readPacket();
  switch (stage) {
  case StageEstablishing:
    receiveEstablishing(code);
    break;
  case StageEstablished:
  case StageTransferring:
    receiveData(code);
    break;
  case StageFinishing:
    receiveFinishing(code);
    break;
  default:
    receiveFinished(code);
    break;
  }
}

void Ymodem::receiveEstablishing(uint32_t code) {
  if (code == CodeSoh && validPacket(code, 0)) {
    uint32_t length = 128;
    if (callback(StatusEstablish, rxBuffer + 3, &length) != CodeAck) {
      abort(); // refused
      return;
    }
    progressMade();
    blockNumber = 0;
    stage = StageEstablished;
    write(AnswerAckC, 2);
  } else if (code == CodeSoh) {
    repeatedRequest(AnswerC, 1);
  } else if (isCancel(code)) {
    peerCancel();
  } else {
    // During silence, 'C' is repeated once each period until the engine gives up with
    // StatusTimeout.
    receiveSilent(CodeC, StatusTimeout);
  }
}

// StageEstablished (header taken, waiting for block 1) and StageTransferring. A repeat of
// the header or of the last block is answered again and not passed on.
void Ymodem::receiveData(uint32_t code) {
  const bool awaitingFirst = stage == StageEstablished;
  // next wraps from 255 to 0, like the sender's counter.
  const uint8_t next = static_cast<uint8_t>(blockNumber + 1);
  // Here a repeated header means the ACK and 'C' were lost, so both are written again.
  if (awaitingFirst && code == CodeSoh && validPacket(code, 0)) {
    repeatedRequest(AnswerAckC, 2);
  } else if (!awaitingFirst && validPacket(code, blockNumber)) {
    repeatedRequest(AnswerAck, 1);
  } else if (validPacket(code, next)) {
    // The full field length is offered; cutting the padding is left to the callback.
    uint32_t length = code == CodeSoh ? 128 : 1024;
    if (callback(StatusTransmit, rxBuffer + 3, &length) != CodeAck) {
      abort(); // refused
      return;
    }
    blockNumber = next;
    progressMade();
    stage = StageTransferring;
    write(AnswerAck, 1);
  } else if (code == CodeSoh || code == CodeStx) {
    repeatedRequest(AnswerNak, 1);
  } else if (code == CodeEot) {
    // The first EOT is answered with NAK. The reset clears the counters and blockNumber before
    // Finishing, where a second EOT confirms the end.
    reset();
    stage = StageFinishing;
    write(AnswerNak, 1);
  } else if (isCancel(code)) {
    peerCancel();
  } else {
    receiveSilent(CodeNak, StatusError);
  }
}

void Ymodem::receiveFinishing(uint32_t code) {
  if (code == CodeEot) {
    progressMade();
    blockNumber = 0;
    stage = StageFinished;
    // The ACK confirms the end of the file, and the 'C' asks for the header that follows.
    write(AnswerAckC, 2);
  } else if (isCancel(code)) {
    peerCancel();
  } else {
    receiveSilent(CodeNak, StatusError);
  }
}

void Ymodem::receiveFinished(uint32_t code) {
  // The ACK is written before StatusFinish is reported.
  if (code == CodeSoh && validPacket(code, 0)) {
    reset();
    write(AnswerAck, 1);
    callback(StatusFinish, nullptr, nullptr);
  } else if (code == CodeSoh) {
    repeatedRequest(AnswerNak, 1);
  } else if (code == CodeEot) {
    // A repeated EOT means the ACK and 'C' were lost, so both are written again.
    repeatedRequest(AnswerAckC, 2);
  } else if (isCancel(code)) {
    peerCancel();
  } else {
    receiveSilent(CodeNak, StatusError);
  }
}
