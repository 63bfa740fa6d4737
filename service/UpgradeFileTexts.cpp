/*
 * Builds the upgrade log and label texts in Chinese or English from header and load outcomes,
 * image size limits and the values shown for a connected device. Fixed text pairs are passed to
 * ServiceText with the chinese flag, while texts that embed a number or a file name are put
 * together here from literal pieces. Ok, and FileRefused for loads, give an empty text, so a
 * caller can test isEmpty before logging.
 */
#include "UpgradeFileTexts.h"

#include "ServiceHost.h"

QString UpgradeHeaderStatusText(UpgradeHeaderStatus status, bool chinese) {
  switch (status) {
  case UpgradeHeaderStatus::ProjNumLength:
    return ServiceText(chinese, "项目细分号长度不能为0，且不能超过8 !",
                       "The length of project subdivision number cannot be 0 and cannot exceed 8!");
  case UpgradeHeaderStatus::ProjNumCodePage:
    return ServiceText(chinese, "项目细分号含有当前代码页无法保存的字符!",
                       "The project subdivision number holds characters the code page cannot store!");
  case UpgradeHeaderStatus::HwVerFormat:
    return ServiceText(chinese, "硬件版本号格式不正确!", "Incorrect format of hardware version number!");
  case UpgradeHeaderStatus::Ok:
    break;
  }
  return QString();
}

QString UpgradeLoadStatusText(UpgradeLoadStatus status, bool chinese, const QString &fileName) {
  // "The upgrade file" / "升级文件", the name when there is one, then what is wrong with it.
  auto aboutFile = [&](const char *zh, const char *en) {
    if (chinese)
      return QStringLiteral("升级文件") +
             (fileName.isEmpty() ? QString() : QLatin1Char(' ') + fileName + QLatin1Char(' ')) +
             QString::fromUtf8(zh);
    return QStringLiteral("The upgrade file ") +
           (fileName.isEmpty() ? QString() : fileName + QLatin1Char(' ')) + QLatin1String(en);
  };
  switch (status) {
  case UpgradeLoadStatus::CannotOpen:
    return aboutFile("无法打开!", "cannot be opened!");
  case UpgradeLoadStatus::TooShort:
    return aboutFile("太短(少于16字节)!", "is too short (under 16 bytes)!");
  case UpgradeLoadStatus::CrcError:
    // CrcError does not name the file, so one text covers both a header and an image CRC mismatch.
    return ServiceText(chinese, "程序数据校验错误!", "Program data verification error!");
  case UpgradeLoadStatus::TooManyPackets:
    return aboutFile("需要超过65535包, 无法发送!", "needs more than 65535 packets and cannot be sent!");
  case UpgradeLoadStatus::FileRefused: // the caller names the file (SafeFileStatusText)
  case UpgradeLoadStatus::Ok:
    break;
  }
  return QString();
}

QString UpgradeImageTooLargeText(bool chinese) {
  // The limit fits an int: 65535 x 128 - 12 - 2 = 8388466 bytes.
  const QString bytes = QString::number(int(kUpgradeMaxImageSize));
  return chinese ? QStringLiteral("固件超过 ") + bytes +
                       QStringLiteral(" 字节, 升级文件最多容纳65535包, 不予生成!")
                 : QStringLiteral("The firmware is larger than ") + bytes +
                       QStringLiteral(" bytes: an upgrade file holds at most 65535 packets and is not made!");
}

QString UpgradeImageTooSmallText(const QString &sourceName, bool chinese) {
  // With the constants as set this reads "shorter than 2 bytes ... at least 16 bytes", because 16
  // - 12 header bytes - 2 CRC bytes leaves 2.
  const QString bytes = QString::number(kUpgradeMinImageSize);
  const QString least = QString::number(kUpgradeMinLoadSize);
  return chinese ? sourceName + QStringLiteral(" 中的固件少于 ") + bytes +
                       QStringLiteral(" 字节, 升级文件至少需要") + least + QStringLiteral("字节, 不予生成!")
                 : QStringLiteral("The firmware in ") + sourceName + QStringLiteral(" is shorter than ") +
                       bytes + QStringLiteral(" bytes: an upgrade file needs at least ") + least +
                       QStringLiteral(" bytes and is not made!");
}

QString UpgradeLoadedText(bool chinese) {
  return ServiceText(chinese, "程序数据校验正确!", "Program data verification is correct!");
}

QString UpgradeEffectiveLengthText(int bytes, bool chinese) {
  return ServiceText(chinese, "有效数据长度: ", "Effective data length: ") + QString::number(bytes);
}

QString UpgradeWriteFailedText(const QString &fileName, bool chinese) {
  return chinese ? QStringLiteral("升级文件 ") + fileName + QStringLiteral(" 无法创建或写入!")
                 : QStringLiteral("The upgrade file ") + fileName +
                       QStringLiteral(" cannot be created or written!");
}

// When the number cannot be shown, only the illegal-character notice appears and projNum is not
// used.
QString UpgradeProjNumText(const QString &projNum, bool showable, bool chinese) {
  if (!showable)
    return ServiceText(chinese, "项目细分号: 非法字符", "Project subdivision number: Illegal character");
  return ServiceText(chinese, "项目细分号: ", "Project subdivision number: ") + projNum;
}

// Always four uppercase digits, zero padded: 0x12AB gives "12AB" and 0x0A gives "000A", the same
// form UpgradeHeaderMake accepts.
QString UpgradeHwVerText(uint16_t hardwareVersion, bool chinese) {
  return ServiceText(chinese, "硬件版本号: ", "Hardware version number: ") +
         QString::asprintf("%04X", hardwareVersion);
}

// Eight uppercase digits, zero padded, for the 32-bit value.
QString UpgradeBootVerText(uint32_t bootVersion, bool chinese) {
  return ServiceText(chinese, "Boot版本号: ", "Boot version number: ") +
         QString::asprintf("%08X", bootVersion);
}
