#pragma once
// Upgrade log texts of creating and loading ".binc" files, in both languages.
#include "UpgradeFile.h"

#include <QString>

// Empty for Ok.
QString UpgradeHeaderStatusText(UpgradeHeaderStatus status, bool chinese);
// Empty for Ok. With fileName, the texts about the file itself (cannot be opened, too short, too
// many packets) name it.
QString UpgradeLoadStatusText(UpgradeLoadStatus status, bool chinese, const QString &fileName = QString());
QString UpgradeLoadedText(bool chinese); // both CRCs correct
// A BIN or HEX source whose image would make a file of more than 65535 packets.
QString UpgradeImageTooLargeText(bool chinese);
// A BIN or HEX source (sourceName) whose image would make a file too short to load.
QString UpgradeImageTooSmallText(const QString &sourceName, bool chinese);
QString UpgradeEffectiveLengthText(int bytes, bool chinese); // a HEX file converted
QString UpgradeWriteFailedText(const QString &fileName, bool chinese);
// Label_ProjNum / Label_GetProjNum and Label_HwVer / Label_GetHwVer texts.
QString UpgradeProjNumText(const QString &projNum, bool showable, bool chinese);
QString UpgradeHwVerText(uint16_t hardwareVersion, bool chinese);
QString UpgradeBootVerText(uint32_t bootVersion, bool chinese);
