/*
 * Stands in for the serial port and the application around a Ymodem engine. A test queues the
 * peer's bytes in input, runs one engine step through tx or rx, and takes back what the engine
 * wrote. read drains input in slices of at most maxPerRead, and write appends to output. callback
 * serves file as the sender's header and data, or, when receiving is set, stores each block it is
 * handed.
 */
#pragma once
// Scripted peers for the engine: bytes to read are queued by the test, bytes written are
// collected, and the callback serves an in-memory file (sending) or records blocks
// (receiving).
#include "Ymodem.h"
#include "support_crc.h"

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

// Builds a framed packet: SOH with a 128-byte field, or STX with 1024, then the block number and
// its complement, the zero-padded data and a big-endian CRC over the padded field. For example, 10
// bytes as block 1 give 3 + 128 + 2 = 133 bytes. Data longer than the field is cut.
inline Bytes packet(uint8_t block, const Bytes &data, bool stx = false) {
  const size_t field = stx ? 1024 : 128;
  Bytes p{static_cast<uint8_t>(stx ? 0x02 : 0x01), block, static_cast<uint8_t>(255 - block)};
  Bytes d = data;
  d.resize(field, 0);
  p.insert(p.end(), d.begin(), d.end());
  const uint16_t crc = testCrcXmodem(d.data(), d.size());
  p.push_back(static_cast<uint8_t>(crc >> 8));
  p.push_back(static_cast<uint8_t>(crc & 0xFF));
  return p;
}

// Block 0 carries the name, a NUL, the size text and a NUL. The fields are cut at 128 bytes like
// any other data.
inline Bytes headerPacket(const std::string &name, const std::string &size) {
  Bytes d(name.begin(), name.end());
  d.push_back(0);
  d.insert(d.end(), size.begin(), size.end());
  d.push_back(0);
  return packet(0, d);
}

inline const Bytes FiveCan{0x18, 0x18, 0x18, 0x18, 0x18};

class ScriptedEngine : public Ymodem {
public:
  // Bytes the engine will read, consumed from the front.
  std::deque<uint8_t> input;
  // Lowering this splits a queued packet over several reads, and so over several engine steps.
  size_t maxPerRead = 1 << 20;
  Bytes output;
  std::vector<Status> statuses;

  // Sending side: the file and the answers.
  Bytes file;
  // Read position in file; each data request advances it by the bytes copied.
  size_t offset = 0;
  uint32_t establishAnswer = CodeAck;
  int transmitRequests = 0;

  // Receiving side: what the callback was given.
  std::vector<Bytes> blocks;
  uint32_t receiveAnswer = CodeAck;

  void feed(const Bytes &b) { input.insert(input.end(), b.begin(), b.end()); }
  void feed(uint8_t b) { input.push_back(b); }
  Bytes take() {
    Bytes out;
    out.swap(output);
    return out;
  }
  // One sending step with the given bytes queued first; returns what it wrote.
  Bytes tx(const Bytes &in = {}) {
    feed(in);
    transmitStep();
    return take();
  }
  Bytes rx(const Bytes &in = {}) {
    feed(in);
    receiveStep();
    return take();
  }
  // False while no callback has been made.
  bool ended(Status s) const { return !statuses.empty() && statuses.back() == s; }
  int count(Status s) const { return static_cast<int>(std::count(statuses.begin(), statuses.end(), s)); }

protected:
  // Records every status before answering. Statuses other than Establish and Transmit, or a null
  // buffer, just get CodeAck.
  uint32_t callback(Status status, uint8_t *buffer, uint32_t *length) override {
    statuses.push_back(status);
    if (status == StatusEstablish && buffer) {
      if (blocksWanted())
        return receive(buffer, *length, status);
      const std::string h = "f.bin";
      const std::string size = std::to_string(file.size());
      std::copy(h.begin(), h.end(), buffer);
      std::copy(size.begin(), size.end(), buffer + h.size() + 1);
      *length = 128;
      return establishAnswer;
    }
    if (status == StatusTransmit && buffer) {
      if (blocksWanted())
        return receive(buffer, *length, status);
      // The data size is chosen by what is left. For 1100 bytes the first request copies 1024 into
      // a 1024-byte block, the second copies 76 into a 128-byte block, and the third returns
      // CodeEot.
      ++transmitRequests;
      if (offset >= file.size())
        return CodeEot;
      const size_t left = file.size() - offset;
      const size_t block = left > 128 ? 1024 : 128;
      const size_t n = std::min(left, block);
      // Only n bytes are copied while *length reports the whole block, so the rest of the field
      // keeps whatever the buffer held.
      std::copy(file.begin() + static_cast<long>(offset), file.begin() + static_cast<long>(offset + n),
                buffer);
      offset += n;
      *length = static_cast<uint32_t>(block);
      return CodeAck;
    }
    return CodeAck;
  }
  // Returns 0 when nothing is queued, which the engine sees as silence for that step.
  uint32_t read(uint8_t *buffer, uint32_t count) override {
    uint32_t n = 0;
    while (n < count && n < maxPerRead && !input.empty()) {
      buffer[n++] = input.front();
      input.pop_front();
    }
    return n;
  }
  uint32_t write(const uint8_t *buffer, uint32_t count) override {
    output.insert(output.end(), buffer, buffer + count);
    return count;
  }

public:
  bool receiving = false;

private:
  bool blocksWanted() const { return receiving; }
  // Keeps a copy of the length bytes handed over and answers with receiveAnswer, so a test can
  // refuse a header by setting it to CAN.
  uint32_t receive(uint8_t *buffer, uint32_t length, Status) {
    blocks.emplace_back(buffer, buffer + length);
    return receiveAnswer;
  }
};
