// Upgrade page: creating a ".binc" file from a BIN or Intel HEX file, and loading one.
#include "UpgradePage.h"

#include "AnsiCodec.h"
#include "SafeFile.h"
#include "UpgradeFile.h"
#include "UpgradeFileTexts.h"
#include "UpgradeHexFile.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>

namespace {
// Writes the creation's output and reports a failure in red; an image too short for a loadable
// file, or an output that is (or links to) no regular file, is refused by name before anything
// is written.
void writeUpgradeFile(PageHost &host, const QString &source, const QString &outPath, const QByteArray &header,
                      const QByteArray &image) {
  const bool zh = host.serviceChinese();
  if (image.size() < kUpgradeMinImageSize) {
    host.serviceReport(MsgPane::ProUpgrade, UpgradeImageTooSmallText(QFileInfo(source).fileName(), zh),
                       MsgKind::Red);
    return;
  }
  const SafeFileStatus status = UpgradeFileWrite(outPath, UpgradeFileBytes(header, image));
  if (status == SafeFileStatus::TargetNotRegular)
    host.serviceReport(MsgPane::ProUpgrade, SafeFileStatusText(status, outPath, zh), MsgKind::Red);
  else if (status != SafeFileStatus::Ok)
    host.serviceReport(MsgPane::ProUpgrade, UpgradeWriteFailedText(QFileInfo(outPath).fileName(), zh),
                       MsgKind::Red);
}
} // namespace

void UpgradePage::But_SaveFileErrPrClick() {
  host_.serviceGate();
  const bool zh = host_.serviceChinese();
  const UpgradeHeader header = UpgradeHeaderMake(Edit_ProjNumErrPr->text(), Codec(), Edit_HwVerErrPr->text());
  if (header.status != UpgradeHeaderStatus::Ok) {
    Log(UpgradeHeaderStatusText(header.status, zh), false);
    return;
  }
  const bool hexInput = CBox_Type->isChecked();
  const QString source = hexInput ? host_.pageFileDialog(FileDialogKind::Open, Tr("打开", "Open"),
                                                         OpenDlg_Load, QStringLiteral("hex file (*.hex)"))
                                  : host_.pageFileDialog(FileDialogKind::Open, Tr("打开", "Open"),
                                                         OpenDlg_Create, QStringLiteral("*.bin (*.bin)"));
  if (source.isEmpty())
    return;
  if (!hexInput)
    Edit_File->setText(source);
  const QString outPath = UpgradeOutputPath(source);
  Edit_SaveNameErrPr->setText(QFileInfo(outPath).fileName());

  // Only a regular file is read, and only up to the size an image (or its HEX text) can have.
  QByteArray content;
  const SafeFileStatus read =
      SafeFileReadAll(source, hexInput ? kUpgradeMaxHexSourceSize : kUpgradeMaxBinSourceSize, content);
  if (read == SafeFileStatus::TooLarge && !hexInput) {
    Log(UpgradeImageTooLargeText(zh), false);
    return;
  }
  if (read == SafeFileStatus::NotFound || read == SafeFileStatus::CannotOpen) {
    // A source that cannot be opened, BIN or HEX, is named in a message box.
    host_.pageMessageBox(QMessageBox::Critical, QStringLiteral("ZV-Orvane"),
                         SafeFileStatusText(read, source, zh));
    return;
  }
  if (read != SafeFileStatus::Ok) {
    Log(SafeFileStatusText(read, source, zh, kUpgradeMaxHexSourceSize), false);
    if (hexInput)
      Edit_File->clear();
    return;
  }
  if (!hexInput) {
    writeUpgradeFile(host_, source, outPath, header.bytes, content);
    return;
  }
  const HexReadResult hex = HexImageRead(content);
  if (hex.status != HexReadStatus::Ok) {
    const QString text = HexReadStatusText(hex, zh);
    if (!text.isEmpty())
      Log(text, false);
    // The box would otherwise go on naming an earlier file as if this one had been taken.
    Edit_File->clear();
    return;
  }
  Log(UpgradeEffectiveLengthText(hex.image.size(), zh), true);
  writeUpgradeFile(host_, source, outPath, header.bytes, hex.image);
}

void UpgradePage::But_FileLoadClick() {
  const QString path = host_.pageFileDialog(FileDialogKind::Open, Tr("打开", "Open"), OpenDlg_Main,
                                            QStringLiteral("*.binc (*.binc)"));
  if (path.isEmpty())
    return;
  Edit_File->setText(path);
  host_.serviceGate();
  const bool zh = host_.serviceChinese();
  UpgradeState &st = Upgrade;
  st.UpgradeFileBuf.clear();
  st.plan.fileSizeBytes = 0;

  QByteArray file;
  UpgradePlan plan;
  SafeFileStatus fileStatus = SafeFileStatus::Ok;
  const UpgradeLoadStatus status = UpgradePlanLoad(path, file, plan, &fileStatus);
  if (status != UpgradeLoadStatus::Ok) {
    Log(status == UpgradeLoadStatus::FileRefused
            ? SafeFileStatusText(fileStatus, path, zh)
            : UpgradeLoadStatusText(status, zh, QFileInfo(path).fileName()),
        false);
    return;
  }
  st.UpgradeFileBuf = file;
  st.plan = plan;
  UpgradePlanLabelsDisp(st.plan);
  const QByteArray projNum = file.left(kUpgradeProjNumSize);
  Label_ProjNum->setText(UpgradeProjNumText(Codec().decode(projNum), Codec().isShowable(projNum), zh));
  Label_HwVer->setText(UpgradeHwVerText(
      static_cast<uint16_t>(static_cast<uint8_t>(file[8]) << 8 | static_cast<uint8_t>(file[9])), zh));
  Log(UpgradeLoadedText(zh), true);
}
