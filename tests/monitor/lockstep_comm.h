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

class LockstepComm : public ForwardingCommApi {
public:
  static constexpr int kBusWaitMs = 10000;

  LockstepComm(ICommApi &real, const SimBms &bus)
      : ForwardingCommApi(real), bus_(bus), written_(bus.bytesHandled()) {}

  int32_t CommOutputByte(const uint8_t *bytes, int32_t count) override {
    ++writeCalls_;
    const int32_t sent = ForwardingCommApi::CommOutputByte(bytes, count);
    if (sent > 0) {
      written_ += static_cast<uint64_t>(sent);
      if (!bus_.waitForBytesHandled(written_, kBusWaitMs))
        ADD_FAILURE() << "the simulated bus did not handle " << sent << " bytes within " << kBusWaitMs
                      << " ms";
    }
    return sent;
  }

  // Writes asked of the library so far, sent or not.
  int writeCalls() const { return writeCalls_; }

private:
  int writeCalls_ = 0;
  const SimBms &bus_;
  uint64_t written_; // bytes the bus has to have handled, counted as it counts them
};
