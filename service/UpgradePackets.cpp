/*
 * Divides a loaded upgrade file into packets and formats the plan's label, progress and
 * elapsed-time texts. UpgradePlanLoad resets the plan, loads the file through UpgradeFileLoad,
 * then calls UpgradePktSet at 128 bytes. UpgradePktSet may be called again with another size,
 * which resets the acknowledged count.
 */
#include "UpgradePackets.h"

uint32_t UpgradePktsNeeded(uint32_t fileSize, uint16_t packetSize) {
  // Ceiling division: 300 bytes at 128 give 2 + 1 = 3.
  return fileSize / packetSize + (fileSize % packetSize ? 1 : 0);
}

UpgradeLoadStatus UpgradePlanLoad(const QString &path, QByteArray &file, UpgradePlan &plan,
                                  SafeFileStatus *fileStatus) {
  plan = UpgradePlan();
  const UpgradeLoadStatus status = UpgradeFileLoad(path, file, fileStatus);
  if (status != UpgradeLoadStatus::Ok)
    return status;
  plan.fileSizeBytes = static_cast<uint32_t>(file.size());
  // The file and plan are cleared so neither keeps a file that cannot be sent.
  if (UpgradePktSet(plan, kUpgradeLoadPktSize) == PktSetResult::TooManyPackets) {
    file.clear();
    plan = UpgradePlan();
    return UpgradeLoadStatus::TooManyPackets;
  }
  return UpgradeLoadStatus::Ok;
}

PktSetResult UpgradePktSet(UpgradePlan &plan, uint16_t packetSize) {
  // Size 0 leaves the plan as it is and avoids dividing by zero.
  if (packetSize == 0)
    return PktSetResult::Unchanged;
  if (UpgradePktsNeeded(plan.fileSizeBytes, packetSize) > kUpgradeMaxPkts)
    return PktSetResult::TooManyPackets;
  plan.pktSize = packetSize;
  // 300 bytes at 128 give count 2 with remainder 44, so 3 packets and a last packet of 44. 256
  // bytes give 2 packets with a full last packet of 128. The count fits 16 bits after the check
  // above.
  plan.pktCnt = static_cast<uint16_t>(plan.fileSizeBytes / packetSize);
  plan.lastPktSize = static_cast<uint16_t>(plan.fileSizeBytes % packetSize);
  if (plan.lastPktSize == 0)
    plan.lastPktSize = packetSize;
  else
    ++plan.pktCnt;
  plan.curPkt = 0;
  return PktSetResult::Set;
}

UpgradePlanTexts UpgradePlanLabels(const UpgradePlan &plan, bool chinese) {
  UpgradePlanTexts t;
  const QString size = QString::number(plan.fileSizeBytes);
  if (chinese) {
    t.fileSize = QStringLiteral("文件大小: ") + size + QStringLiteral(" 字节");
    t.totalPkt = QStringLiteral("总包数: ") + QString::number(plan.pktCnt);
    t.currentPkt = QStringLiteral("当前包号: ") + QString::number(plan.curPkt);
    t.pktByteCnt = QStringLiteral("单包字节数: ") + QString::number(plan.pktSize);
  } else {
    t.fileSize = QStringLiteral("File size: ") + size + QStringLiteral(" bytes");
    t.totalPkt = QStringLiteral("Total packet number: ") + QString::number(plan.pktCnt);
    t.currentPkt = QStringLiteral("Current package number:") + QString::number(plan.curPkt);
    t.pktByteCnt = QStringLiteral("Number of bytes per packet: ") + QString::number(plan.pktSize);
  }
  return t;
}

QString UpgradeCurrentPktText(const UpgradePlan &plan, bool chinese) {
  return (chinese ? QStringLiteral("当前包号: ") : QStringLiteral("Current package number: ")) +
         QString::number(plan.curPkt);
}

int UpgradeProgressPercent(const UpgradePlan &plan) {
  if (plan.pktCnt == 0)
    return 0;
  // curPkt is widened before * 100, since 65535 x 100 exceeds 16 bits. Example: 3 of 7 packets
  // gives 42.
  return static_cast<int>(uint32_t(plan.curPkt) * 100 / plan.pktCnt);
}

QString TimeConsumeText(uint32_t elapsedMs, bool chinese) {
  // %03u pads the milliseconds: 12345 ms gives "12.345" and 5 ms gives "0.005".
  const unsigned seconds = elapsedMs / 1000, ms = elapsedMs % 1000;
  return chinese ? QString::asprintf("耗时: %u.%03u 秒", seconds, ms)
                 : QString::asprintf("Time consuming: %u.%03u s", seconds, ms);
}
