#include "LinePath.h"

#include "CommLink.h"
#include "DllLoad.h"
#include "Tick.h"

#include <algorithm>
#include <cstring>

namespace {
bool libraryReady(const CommLink &link) {
  return link.commApiOk && link.commApi;
}

void logFrame(const CommLink &link, const LineLog &log, const uint8_t *bytes, int count, bool isTx) {
  if (!log.on)
    return;
  if (log.letters)
    log.letters(FrameLogLine(isTx ? "TX:" : "RX:", bytes, count), FrameLogKind(isTx));
  else if (link.frameLogSink)
    link.frameLogSink(bytes, count, isTx);
}

// Reads the rest of a reply that forms no frame: until the line is quiet for the byte interval.
int readToQuietGap(CommLink &link, uint8_t *buffer, int n) {
  const int32_t got = link.commApi->CommInputByte(buffer + n, link.serialSettings.byteGapMs);
  return got > 0 ? got : 0;
}
} // namespace

QString LineStatusText(LineStatus status, bool chinese) {
  const char *zh = nullptr;
  const char *en = nullptr;
  switch (status) {
  case LineStatus::NoLibrary:
    zh = "\"Comm.dll\" 不存在或有问题!";
    en = "\"Comm.dll\" doesn't exist or has problems!";
    break;
  case LineStatus::NotConnected:
    zh = "串口未连接!";
    en = "Serial port not connected!";
    break;
  case LineStatus::SendFailed:
    zh = "串口发送数据失败!";
    en = "Serial port sending data failed!";
    break;
  case LineStatus::Ok:
  case LineStatus::NoReply:
    return QString();
  }
  return QString::fromUtf8(chinese ? zh : en);
}

QString FrameLogLine(const char *mark, const uint8_t *bytes, int count) {
  // Written directly: a boot-loader packet frame has well over a thousand bytes.
  static const char kHex[] = "0123456789ABCDEF";
  QByteArray text(mark);
  text.reserve(text.size() + 3 * (count > 0 ? count : 0));
  for (int i = 0; i < count; ++i) {
    text += ' ';
    text += kHex[bytes[i] >> 4];
    text += kHex[bytes[i] & 0x0F];
  }
  return QString::fromLatin1(text);
}

LineStatus LineSend(CommLink &link, const uint8_t *frame, int length, const LineLog &log) {
  if (!libraryReady(link))
    return LineStatus::NoLibrary;
  logFrame(link, log, frame, length, true);
  return link.commApi->CommOutputByte(frame, length) == length ? LineStatus::Ok : LineStatus::SendFailed;
}

LineStatus LineReceive(CommLink &link, int32_t waitMs, const FrameLengthRule &rule, const LineLog &log,
                       uint8_t *reply, int &count) {
  return LineReceive(link, waitMs, rule, log, reply, count, LineWaitBreaks());
}

LineStatus LineReceive(CommLink &link, int32_t waitMs, const FrameLengthRule &rule, const LineLog &log,
                       uint8_t *reply, int &count, const LineWaitBreaks &breaks) {
  count = 0;
  if (!libraryReady(link))
    return LineStatus::NoLibrary;
  if (link.readsForbidden)
    return LineStatus::NoReply; // the close confirmation is pending: no frame, nothing read
  if (!link.portConnected)
    return LineStatus::NotConnected;

  // Every call gets a whole reply buffer's room behind its start, whatever the library does.
  uint8_t buffer[2 * kCommRxBufferSize];
  int n = 0;
  int32_t firstWaitMs = waitMs; // what is left of the wait for the first byte
  if (breaks.msUntil && breaks.run) {
    for (;;) {
      const int32_t part = breaks.msUntil();
      if (part < 0 || part >= firstWaitMs)
        break; // the rest of the wait in one
      const int32_t got = link.commApi->CommInputByte(buffer, CommWaitForCount(1, part));
      if (got > 0) {
        n = 1;
        break;
      }
      const uint32_t runFrom = GetTickCnt();
      breaks.run();
      const uint32_t runMs = std::min<uint32_t>(GetTickCnt() - runFrom, static_cast<uint32_t>(firstWaitMs));
      // Every part uses up at least a millisecond, so the breaks end whatever msUntil() says.
      firstWaitMs -= std::max<int32_t>(part + static_cast<int32_t>(runMs), 1);
      if (firstWaitMs < 0)
        firstWaitMs = 0;
    }
  }
  for (;;) {
    const int whole = rule(buffer, n);
    // The frame is whole: no quiet gap to wait for.
    if (whole == n && n > 0)
      break;
    // No frame (or none a reply buffer can hold): the rest ends at the quiet gap.
    if (whole <= n || whole > kCommRxBufferSize) {
      if (n > 0)
        n += readToQuietGap(link, buffer, n);
      break;
    }
    const int asked = whole - n;
    const int32_t got =
        link.commApi->CommInputByte(buffer + n, CommWaitForCount(asked, n == 0 ? firstWaitMs : waitMs));
    if (got <= 0)
      break; // nothing more within the wait (or a forced exit)
    n += got;
    if (got != asked)
      break; // time ran out on the frame, or the library handed a whole reply at once
  }
  if (n > kCommRxBufferSize)
    n = kCommRxBufferSize;
  if (n == 0)
    return LineStatus::NoReply;
  std::memcpy(reply, buffer, static_cast<size_t>(n));
  count = n;
  if (n >= log.rxLogMin && n <= log.rxLogMax)
    logFrame(link, log, reply, n, false);
  return LineStatus::Ok;
}

int LineTrailing(CommLink &link, const LineLog &log) {
  if (!libraryReady(link) || link.readsForbidden || !link.portConnected)
    return 0;
  uint8_t buffer[2 * kCommRxBufferSize];
  const int n = std::min(readToQuietGap(link, buffer, 0), int(kCommRxBufferSize));
  if (n >= log.rxLogMin && n <= log.rxLogMax)
    logFrame(link, log, buffer, n, false);
  return n;
}

bool LineReopen(CommLink &link, uint32_t baud) {
  if (!libraryReady(link))
    return false;
  if (link.portConnected)
    link.commApi->CloseComm();
  link.portConnected = false;
  const SerialSettings &s = link.serialSettings;
  link.portConnected = link.commApi->OpenAndSetComm(s.comIndex, baud, s.dataBitsIndex, s.parityIndex,
                                                    s.stopBitsIndex, s.byteGapMs);
  return link.portConnected;
}
