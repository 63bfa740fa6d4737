#pragma once
// Drives a YMODEM file adapter's file handling with the engine fed from fuzz input: the
// adapter's own engine owns a serial port, so a second engine reads the peer's bytes from the
// input, collects what it writes and hands every callback to the adapter.
#include "YmodemSerialAdapter.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>
#include <vector>

namespace fuzzymodem {

// The engine's callback is protected in Ymodem; a pointer to it taken in a derived class calls
// the adapter's override.
struct CallbackAccess : Ymodem {
  using Fn = uint32_t (Ymodem::*)(Status, uint8_t *, uint32_t *);
  static Fn callbackFn() { return &CallbackAccess::callback; }
};

// The status an adapter will report; protected there, read through a member pointer.
struct StatusAccess : YmodemSerialAdapter {
  static Status of(const YmodemSerialAdapter &adapter) { return adapter.*(&StatusAccess::status); }
};

// The adapter steps its engine only while its status is one of these, as its step timer does.
inline bool stepping(const YmodemSerialAdapter &adapter) {
  const Ymodem::Status s = StatusAccess::of(adapter);
  return s == Ymodem::StatusEstablish || s == Ymodem::StatusTransmit;
}

class Engine : public Ymodem {
public:
  // Short periods and few errors so that silence and noise end a run within a few hundred steps.
  explicit Engine(Ymodem &adapter) : Ymodem(3, 3, 8), adapter_(adapter) {}

  std::vector<uint8_t> line;                // bytes the peer sent that the engine has not read yet
  std::vector<std::vector<uint8_t>> writes; // one entry per write call
  std::vector<Status> statuses;             // every callback, in order
  std::vector<uint8_t> header;              // the last header field handed over
  std::vector<std::vector<uint8_t>> blocks; // data fields handed over (receive) or filled (send)

protected:
  uint32_t callback(Status status, uint8_t *buffer, uint32_t *length) override {
    statuses.push_back(status);
    if (status == StatusEstablish && buffer && length)
      header.assign(buffer, buffer + *length);
    const bool receiving = status == StatusTransmit && buffer && length && !sending;
    if (receiving)
      blocks.emplace_back(buffer, buffer + *length);
    const uint32_t answer = (adapter_.*CallbackAccess::callbackFn())(status, buffer, length);
    if (status == StatusEstablish && buffer && length && sending)
      header.assign(buffer, buffer + *length);
    if (status == StatusTransmit && buffer && length && sending && answer == CodeAck)
      blocks.emplace_back(buffer, buffer + *length);
    return answer;
  }
  uint32_t read(uint8_t *buffer, uint32_t count) override {
    const size_t n = std::min<size_t>(count, line.size());
    std::copy(line.begin(), line.begin() + static_cast<long>(n), buffer);
    line.erase(line.begin(), line.begin() + static_cast<long>(n));
    return static_cast<uint32_t>(n);
  }
  uint32_t write(const uint8_t *buffer, uint32_t count) override {
    writes.emplace_back(buffer, buffer + count);
    return count;
  }

public:
  bool sending = false;

private:
  Ymodem &adapter_;
};

// CRC-16/XMODEM: poly 0x1021, init 0, no reflection, no final XOR.
inline uint16_t crcXmodem(const uint8_t *p, size_t n) {
  uint16_t crc = 0;
  for (size_t i = 0; i < n; ++i) {
    crc ^= static_cast<uint16_t>(p[i] << 8);
    for (int b = 0; b < 8; ++b)
      crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021) : static_cast<uint16_t>(crc << 1);
  }
  return crc;
}

// The input as chunks added to the line, one engine step after each, then silent steps until the
// adapter has ended the transfer (and stops stepping, as its timer does). A chunk is a length byte below 0xF0
// and that many peer bytes, or 0xF0 (128-byte field) / 0xF1 (1024-byte field), a block number, a count n and
// n data bytes: a whole packet with its check bytes, padded with zeros, so that the fuzzer reaches the
// transfer without forging CRCs.
template <typename Step>
void run(Engine &engine, const YmodemSerialAdapter &adapter, const uint8_t *data, size_t size, Step step) {
  size_t pos = 0;
  int steps = 0;
  std::vector<uint8_t> &packet = engine.line;
  while (pos < size && steps < 4000 && stepping(adapter)) {
    const uint8_t kind = data[pos++];
    if (kind == 0xF0 || kind == 0xF1) {
      if (size - pos < 2)
        break;
      const uint8_t block = data[pos++];
      const size_t count = data[pos++];
      const size_t n = std::min(count, size - pos);
      const size_t field = kind == 0xF0 ? 128 : 1024;
      const size_t at = packet.size();
      packet.resize(at + field + 5, 0);
      packet[at] = kind == 0xF0 ? Ymodem::CodeSoh : Ymodem::CodeStx;
      packet[at + 1] = block;
      packet[at + 2] = static_cast<uint8_t>(255 - block);
      std::copy(data + pos, data + pos + std::min(n, field), packet.begin() + static_cast<long>(at + 3));
      pos += n;
      const uint16_t crc = crcXmodem(packet.data() + at + 3, field);
      packet[at + field + 3] = static_cast<uint8_t>(crc >> 8);
      packet[at + field + 4] = static_cast<uint8_t>(crc);
    } else {
      const size_t n = std::min<size_t>(kind, size - pos);
      packet.insert(packet.end(), data + pos, data + pos + n);
      pos += n;
    }
    step();
    ++steps;
  }
  for (int i = 0; i < 200 && stepping(adapter); ++i)
    step();
}

inline void initQt() {
  static int argc = 1;
  static char name[] = "fuzz";
  static char *argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
}

// The status the adapter reports once its port is closed (its end timer, run at once).
inline void reportNow(QObject *adapter) {
  QMetaObject::invokeMethod(adapter, "writeTimeOut", Qt::DirectConnection);
}

} // namespace fuzzymodem
