/*
 * Decodes the store's code-3 reply into HDStoreInfo, turns its status bytes into texts in either
 * language, and runs the store-information pass. The pass moves through steps 0 to 3, one step per
 * tick. Step 0 resets the good-reply count. Steps 1 and 2 ask for the entry counts and the
 * capacity. The last step asks for the store information, logs success only when all three replies
 * were good, and returns to step 0.
 */
#include "HDStoreInfo.h"

#include "ServiceHost.h"

namespace {
// Big-endian 24-bit value from the three bytes starting at `at`; bytes 0x01 0x02 0x03 give
// 0x010203 = 66051. The callers pass at = 2 on replies already checked to hold 8 bytes.
uint32_t u24(const std::vector<uint8_t> &d, int at) {
  return uint32_t(d[at]) << 16 | uint32_t(d[at + 1]) << 8 | d[at + 2];
}

// The exact size check of 8 is what keeps the fixed indexes in from() and onTick() inside the
// data.
bool isReply(const HDReply &r, uint8_t code) {
  return r.valid && r.command == kHDCmdRequest && r.data.size() == 8 && r.data[0] == code;
}

QString unknown(bool chinese) {
  return ServiceText(chinese, "未知状态", "Unknown state");
}
} // namespace

std::optional<HDStoreInfo> HDStoreInfo::from(const HDReply &reply) {
  if (!isReply(reply, 3))
    return std::nullopt;
  HDStoreInfo s;
  // Bytes 1 to 5 of the reply, in the order the struct declares its fields.
  s.appTotal = reply.data[1];
  s.currentApp = reply.data[2];
  s.lockStatus = reply.data[3];
  s.transferStatus = reply.data[4];
  s.eraseStatus = reply.data[5];
  return s;
}

QString HDLockStatusText(uint8_t status, bool chinese) {
  switch (status) {
  case 0:
    return ServiceText(chinese, "未锁定", "Unlocked");
  case 1:
    return ServiceText(chinese, "锁定", "Locked");
  default:
    return unknown(chinese);
  }
}

QString HDTransferStatusText(uint8_t status, bool chinese) {
  switch (status) {
  case 0:
    return ServiceText(chinese, "未传输", "Not transmitted");
  case 1:
    return ServiceText(chinese, "传输", "Transmission");
  default:
    return unknown(chinese);
  }
}

QString HDEraseStatusText(uint8_t status, bool chinese) {
  switch (status) {
  case 0:
    return ServiceText(chinese, "未进行擦除", "Not erased");
  case 1:
    return ServiceText(chinese, "擦除请求", "Erase request");
  case 2:
    return ServiceText(chinese, "擦除中", "Erasing");
  case 3:
    return ServiceText(chinese, "擦除完成", "Erase complete");
  default:
    return unknown(chinese);
  }
}

HDStoreInfoTickResult HDStoreInfoPass::onTick(ServiceHost &host, HDLine &line, int app,
                                              const QString &appText) {
  HDStoreInfoTickResult r;
  const uint8_t appByte = static_cast<uint8_t>(app);
  switch (step) {
  case 0:
    step = 1;
    okCnt = 0;
    r.timerOn = true;
    break;
  case 1:
  case 2: {
    const bool counts = step == 1;
    // A failed send breaks before r.timerOn is set, so the caller's timer is not restarted.
    if (!HDFrameSend(line, HDRequest({counts ? kHDReadEntryCounts : kHDReadCapacity, appByte})))
      break; // the pass rests at this step until the app is chosen again
    const HDReply reply = HDReplyRead(line);
    // A reply of the wrong code or shape is not counted, but the step still advances, so one bad
    // reply makes the final line red.
    if (counts && isReply(reply, 1)) {
      r.validEntries = u24(reply.data, 2);
      // High byte first: bytes 0x01 0x2C give 300.
      r.appDataLength = static_cast<uint16_t>(reply.data[5] << 8 | reply.data[6]);
      ++okCnt;
    } else if (!counts && isReply(reply, 2)) {
      r.maxEntries = u24(reply.data, 2);
      ++okCnt;
    }
    step = counts ? 2 : 3;
    r.timerOn = true;
    break;
  }
  default: {
    // A failed send still ends the pass; okCnt then stays below 3 and the failure line is logged.
    if (HDFrameSend(line, HDRequest({kHDReadStoreInfo}))) {
      r.storeInfo = HDStoreInfo::from(HDReplyRead(line));
      if (r.storeInfo)
        ++okCnt;
    }
    if (okCnt == 3)
      host.serviceReport(
          MsgPane::HDInfo,
          ServiceText(host, "读 [%1] 存储信息状态成功!", "Successfully read [%1] storage information status!")
              .arg(appText),
          MsgKind::Green);
    else
      host.serviceReport(
          MsgPane::HDInfo,
          ServiceText(host, "读 [%1] 存储信息状态失败!", "Failed to read [%1] storage information status!")
              .arg(appText),
          MsgKind::Red);
    // Both reset here, so the next tick starts a fresh pass at step 0.
    okCnt = 0;
    step = 0;
    r.finished = true;
    break;
  }
  }
  return r;
}
