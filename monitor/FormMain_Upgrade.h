#pragma once
// State of the upgrade page: the loaded upgrade file with its packet fields, and the fields of
// the boot-loader runs.
#include "MultiMonitor.h"
#include "UpgradeFrame.h"
#include "UpgradePackets.h"

#include <QByteArray>
#include <cstdint>

struct UpgradePage {
  QByteArray UpgradeFileBuf; // the loaded ".binc" file as read; valid while plan.UpgradeFileSize > 0
  UpgradePlan plan;
  uint32_t UpgradeStartTick = 0;
  int32_t replyWaitMs = kUpgradeReplyWaitMs; // wait for each boot-loader reply (tests shorten it)
};

// The file information labels after the packet size was set.
void UpgradePlanLabelsDisp(TForm_Main &w, const UpgradePlan &plan);
