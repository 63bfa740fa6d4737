#include "CommLink.h"

#include "LinePath.h"
#include "Rs485Codec.h"
#include "TtCodec.h"

namespace {
// The binary and ASCII-hex frames log to the link's frame log while it is on.
LineLog linkLog(const CommLink &link, int rxLogMin) {
  LineLog log;
  log.on = link.frameLogOn;
  log.rxLogMin = rxLogMin;
  return log;
}
} // namespace

QString FrameLogText(const uint8_t *bytes, int count, bool isTx) {
  return FrameLogLine(isTx ? "Tx->:" : "Rx<-:", bytes, count);
}

uint8_t TtCid1ForBatType(int itemIndex) {
  switch (itemIndex) {
  case 1:
    return 0x4E;
  case 2:
    return 0x4F;
  default:
    return 0x4A;
  }
}

bool Rs485FrameSend(CommLink &link, uint8_t address, uint8_t command, int count, const uint8_t *data) {
  uint8_t frame[kRs485MaxData + 5];
  const int length = Rs485BuildFrame(address, command, count, data, frame);
  if (length == 0)
    return false; // a count that cannot be framed sends nothing
  return LineSend(link, frame, length, linkLog(link, 1)) == LineStatus::Ok;
}

uint16_t Rs485ReplyRead(CommLink &link, uint8_t &address, uint8_t &command, int32_t waitMs,
                        uint8_t *destination) {
  uint8_t buffer[kCommRxBufferSize];
  int n = 0;
  // Every reply read is logged, valid or not.
  if (LineReceive(link, waitMs, Rs485ReplyLength, linkLog(link, 1), buffer, n) != LineStatus::Ok)
    return 0;
  return Rs485ParseFrame(buffer, n, address, command, destination);
}

bool TtFrameSend(CommLink &link, uint8_t address, uint8_t cid2, uint16_t count, const uint8_t *info) {
  uint8_t frame[kTtSendBuffer];
  const int length = TtBuildFrame(address, link.ttCid1, cid2, count, info, frame);
  if (length == 0)
    return false;
  return LineSend(link, frame, length, linkLog(link, 1)) == LineStatus::Ok;
}

uint16_t TtReplyRead(CommLink &link, uint8_t &address, uint8_t &rtn, int32_t waitMs, uint8_t *info,
                     int infoCapacity) {
  uint8_t buffer[kCommRxBufferSize];
  int n = 0;
  // A reply too short to be a frame is not logged.
  if (LineReceive(link, waitMs, TtReplyLength, linkLog(link, kTtMinFrame), buffer, n) != LineStatus::Ok ||
      n < kTtMinFrame)
    return 0;
  return TtParseFrame(buffer, n, link.ttCid1, address, rtn, info, infoCapacity);
}
