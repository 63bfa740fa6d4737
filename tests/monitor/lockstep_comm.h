#pragma once
// Keeps the window in step with the simulated bus: forwards every call to the real serial
// library and, after each write, waits until the bus has handled the bytes written (its reply,
// if any, is then on the line). A loaded machine can delay the bus's thread past the window's
// short reply waits; in step, a reply is never late, a silent bus is silent for certain, and
// the bus sees the line's rate before the window can change it. The wait is a safety bound on
// an event that comes: the bus handles every chunk after its quiet gap.
#include "DllLoad.h"
#include "SimBms.h"

#include <gtest/gtest.h>

class LockstepComm : public ICommApi {
public:
  static constexpr int kBusWaitMs = 10000;

  LockstepComm(ICommApi &real, const SimBms &bus) : real_(real), bus_(bus), written_(bus.bytesHandled()) {}

  bool OpenAndSetComm(uint8_t portIdx, uint32_t baud, uint8_t dataBitsIdx, uint8_t parityIdx,
                      uint8_t stopBitsIdx, int32_t byteInterval) override {
    return real_.OpenAndSetComm(portIdx, baud, dataBitsIdx, parityIdx, stopBitsIdx, byteInterval);
  }
  bool CloseComm() override { return real_.CloseComm(); }
  int32_t CommOutputByte(const uint8_t *bytes, int32_t count) override {
    const int32_t sent = real_.CommOutputByte(bytes, count);
    if (sent > 0) {
      written_ += static_cast<uint64_t>(sent);
      if (!bus_.waitForBytesHandled(written_, kBusWaitMs))
        ADD_FAILURE() << "the simulated bus did not handle " << sent << " bytes within " << kBusWaitMs
                      << " ms";
    }
    return sent;
  }
  int32_t CommInputByte(uint8_t *buffer, int32_t waitMs) override {
    return real_.CommInputByte(buffer, waitMs);
  }
  bool CommRecForceExit() override { return real_.CommRecForceExit(); }

private:
  ICommApi &real_;
  const SimBms &bus_;
  uint64_t written_; // bytes the bus has to have handled, counted as it counts them
};
