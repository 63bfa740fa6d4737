#pragma once
// The store-information pass for one app: entry counts (sub-command 7), capacity (8) and the
// store information (9), one step per tick of the page's 100 ms timer, then one log line.
#include "HDFrame.h"

#include <QString>
#include <cstdint>
#include <optional>

class ServiceHost;

// Reply code 3: app total quantity, selected app, storage lock, data transmission, chip erase.
struct HDStoreInfo {
  uint8_t appTotal = 0, currentApp = 0, lockStatus = 0, transferStatus = 0, eraseStatus = 0;
  static std::optional<HDStoreInfo> from(const HDReply &reply); // an 8-byte code-3 reply
};

QString HDLockStatusText(uint8_t status, bool chinese);
QString HDTransferStatusText(uint8_t status, bool chinese);
QString HDEraseStatusText(uint8_t status, bool chinese);

// What one tick found, for the page's boxes.
struct HDStoreInfoTickResult {
  bool timerOn = false;
  std::optional<uint32_t> validEntries;  // code 1: bytes 2-4
  std::optional<uint16_t> appDataLength; // code 1: bytes 5-6
  std::optional<uint32_t> maxEntries;    // code 2: bytes 2-4
  std::optional<HDStoreInfo> storeInfo;  // code 3
  bool finished = false;                 // step 3 ran: the result line was logged
};

class HDStoreInfoPass {
public:
  uint8_t step = 0;  // 0 to 3
  uint8_t okCnt = 0; // good replies in the running pass

  // One tick for `app` (its combo text names it in the log). The caller switches its timer off
  // before and on after, as timerOn says.
  HDStoreInfoTickResult onTick(ServiceHost &host, HDLine &line, int app, const QString &appText);
};
