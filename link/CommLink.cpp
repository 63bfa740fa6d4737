#include "CommLink.h"

#include "DllLoad.h"
#include "Rs485Codec.h"
#include "TtCodec.h"

namespace {
bool canUseLine(const CommLink &link) {
  return link.CommDllOk && link.CommDll;
}

void logFrame(const CommLink &link, const uint8_t *bytes, int count, bool isTx) {
  if (link.CommFrameDispEn && link.FrameLog)
    link.FrameLog(bytes, count, isTx);
}

bool sendFrame(CommLink &link, const uint8_t *frame, int length) {
  if (!canUseLine(link))
    return false; // no library: nothing is sent, so nothing is logged
  logFrame(link, frame, length, true);
  return link.CommDll->CommOutputByte(frame, length) == length;
}

// One CommInputByte into a 4096-byte buffer; returns the count, clamped to the buffer.
int receiveRaw(CommLink &link, int32_t waitMs, uint8_t *buffer) {
  if (link.RecvForbidFlg || !canUseLine(link))
    return 0;
  int32_t n = link.CommDll->CommInputByte(buffer, waitMs);
  if (n <= 0)
    return 0;
  return n > kCommRxBufferSize ? kCommRxBufferSize : n;
}
} // namespace

QString FrameLogText(const uint8_t *bytes, int count, bool isTx) {
  QString text = isTx ? QStringLiteral("Tx->:") : QStringLiteral("Rx<-:");
  text.reserve(5 + 3 * (count > 0 ? count : 0));
  for (int i = 0; i < count; ++i)
    text += QString::asprintf(" %02X", bytes[i]);
  return text;
}

uint8_t TT_CID1ForBatType(int itemIndex) {
  switch (itemIndex) {
  case 1:
    return 0x4E;
  case 2:
    return 0x4F;
  default:
    return 0x4A;
  }
}

bool RS485FormatSend(CommLink &link, uint8_t address, uint8_t command, int count, const uint8_t *data) {
  uint8_t frame[kRs485MaxData + 5];
  const int length = Rs485BuildFrame(address, command, count, data, frame);
  if (length == 0)
    return false; // a count that cannot be framed sends nothing
  return sendFrame(link, frame, length);
}

uint16_t RS485FormatRecieve(CommLink &link, uint8_t &address, uint8_t &command, int32_t waitMs,
                            uint8_t *destination) {
  uint8_t buffer[kCommRxBufferSize];
  const int n = receiveRaw(link, waitMs, buffer);
  if (n == 0)
    return 0;
  logFrame(link, buffer, n, false); // every reply read is logged, valid or not
  return Rs485ParseFrame(buffer, n, address, command, destination);
}

bool TT_RS485FormatSend(CommLink &link, uint8_t address, uint8_t cid2, uint16_t count, const uint8_t *info) {
  uint8_t frame[kTtSendBuffer];
  const int length = TtBuildFrame(address, link.TT_CID1, cid2, count, info, frame);
  if (length == 0)
    return false;
  return sendFrame(link, frame, length);
}

uint16_t TT_RS485FormatRecieve(CommLink &link, uint8_t &address, uint8_t &rtn, int32_t waitMs, uint8_t *info,
                               int infoCapacity) {
  uint8_t buffer[kCommRxBufferSize];
  const int n = receiveRaw(link, waitMs, buffer);
  if (n < kTtMinFrame)
    return 0; // too short to be a frame: not logged
  logFrame(link, buffer, n, false);
  return TtParseFrame(buffer, n, link.TT_CID1, address, rtn, info, infoCapacity);
}
