#pragma once
// The loaded upgrade file's division into packets, and the texts of the file information labels
// and of the elapsed-time label.
#include "UpgradeFile.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

struct UpgradePlan {
  uint32_t fileSizeBytes = 0; // bytes of the loaded file; 0: none loaded
  uint16_t pktSize = 0;       // bytes per packet
  uint16_t pktCnt = 0;        // packets
  uint16_t lastPktSize = 0;   // bytes of the last packet
  uint16_t curPkt = 0;        // packets acknowledged by the running upgrade
};

constexpr uint16_t kUpgradeLoadPktSize = 128; // the packet size after a load
constexpr uint32_t kUpgradeMaxPkts = 65535;   // the packet number is 16 bits on the wire

enum class PktSetResult {
  Unchanged,      // packet size 0
  Set,            // fields set, labels due
  TooManyPackets, // the file would need more than 65535 packets: nothing changed
};

// Packet size p: count = size / p, plus one for a remainder (the last packet's size), or a full
// last packet; the acknowledged count returns to 0.
PktSetResult UpgradePktSet(UpgradePlan &plan, uint16_t packetSize);

// Packets needed for the plan's file at packetSize (packetSize > 0).
uint32_t UpgradePktsNeeded(uint32_t fileSize, uint16_t packetSize);

// Loads and checks a ".binc" file (UpgradeFileLoad) and divides it at the load's packet size:
// TooManyPackets when it would need more than 65535. file and plan hold it only when Ok.
UpgradeLoadStatus UpgradePlanLoad(const QString &path, QByteArray &file, UpgradePlan &plan,
                                  SafeFileStatus *fileStatus = nullptr);

struct UpgradePlanTexts {
  QString fileSize, totalPkt, currentPkt, pktByteCnt;
};
// Label texts after a packet size was set.
UpgradePlanTexts UpgradePlanLabels(const UpgradePlan &plan, bool chinese);
// Label_CurrentPkt during an upgrade.
QString UpgradeCurrentPktText(const UpgradePlan &plan, bool chinese);
// The progress bar's percentage of acknowledged packets.
int UpgradeProgressPercent(const UpgradePlan &plan);

// "Time consuming: 12.345 s" for elapsedMs.
QString TimeConsumeText(uint32_t elapsedMs, bool chinese);
