// Upgrade page: creating a ".binc" file from a BIN or Intel HEX file, and loading one.
#include "FormMain_Upgrade.h"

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
// Writes the creation's output and reports a failure in red; an output that is (or links to)
// no regular file is refused by name before anything is written.
void writeUpgradeFile(TForm_Main &w, const QString &outPath, const QByteArray &bytes) {
  const SafeFileStatus status = UpgradeFileWrite(outPath, bytes);
  if (status == SafeFileStatus::TargetNotRegular)
    w.REditProUpgradeDisp(SafeFileStatusText(status, outPath, w.LanguageFlg), MsgKind::Red);
  else if (status != SafeFileStatus::Ok)
    w.REditProUpgradeDisp(UpgradeWriteFailedText(QFileInfo(outPath).fileName(), w.LanguageFlg), MsgKind::Red);
}
} // namespace

void TForm_Main::But_SaveFileErrPrClick() {
  ServiceGate();
  const UpgradeHeader header = UpgradeHeaderMake(Edit_ProjNumErrPr->text(), Codec(), Edit_HwVerErrPr->text());
  if (header.status != UpgradeHeaderStatus::Ok) {
    REditProUpgradeDisp(UpgradeHeaderStatusText(header.status, LanguageFlg), MsgKind::Red);
    return;
  }
  const bool hexInput = CBox_Type->isChecked();
  const QString source = hexInput ? ShowFileDialog(FileDialogKind::Open, Tr("打开", "Open"), OpenDlg_Load,
                                                   QStringLiteral("hex file (*.hex)"))
                                  : ShowFileDialog(FileDialogKind::Open, Tr("打开", "Open"), OpenDlg_Create,
                                                   QStringLiteral("*.bin (*.bin)"));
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
    REditProUpgradeDisp(UpgradeImageTooLargeText(LanguageFlg), MsgKind::Red);
    return;
  }
  if (read == SafeFileStatus::NotFound || read == SafeFileStatus::CannotOpen) {
    // A BIN source that cannot be opened ends silently; a HEX source shows the system's error.
    if (hexInput)
      ShowMessageBox(QMessageBox::Critical, QStringLiteral("ZV-Orvane"),
                     SafeFileStatusText(read, source, LanguageFlg), QMessageBox::Ok);
    return;
  }
  if (read != SafeFileStatus::Ok) {
    REditProUpgradeDisp(SafeFileStatusText(read, source, LanguageFlg, kUpgradeMaxHexSourceSize), MsgKind::Red);
    if (hexInput)
      Edit_File->clear();
    return;
  }
  if (!hexInput) {
    writeUpgradeFile(*this, outPath, UpgradeFileBytes(header.bytes, content));
    return;
  }
  const HexReadResult hex = HexImageRead(content);
  if (hex.status != HexReadStatus::Ok) {
    const QString text = HexReadStatusText(hex, LanguageFlg);
    if (!text.isEmpty())
      REditProUpgradeDisp(text, MsgKind::Red);
    // The box would otherwise go on naming an earlier file as if this one had been taken.
    Edit_File->clear();
    return;
  }
  REditProUpgradeDisp(UpgradeEffectiveLengthText(hex.image.size(), LanguageFlg), MsgKind::Green);
  writeUpgradeFile(*this, outPath, UpgradeFileBytes(header.bytes, hex.image));
}

void TForm_Main::But_FileLoadClick() {
  const QString path = ShowFileDialog(FileDialogKind::Open, Tr("打开", "Open"), OpenDlg_Main,
                                      QStringLiteral("*.binc (*.binc)"));
  if (path.isEmpty())
    return;
  Edit_File->setText(path);
  ServiceGate();
  UpgradePage &st = *Upgrade;
  st.UpgradeFileBuf.clear();
  st.plan.UpgradeFileSize = 0;

  QByteArray file;
  UpgradePlan plan;
  SafeFileStatus fileStatus = SafeFileStatus::Ok;
  const UpgradeLoadStatus status = UpgradePlanLoad(path, file, plan, &fileStatus);
  if (status != UpgradeLoadStatus::Ok) {
    REditProUpgradeDisp(status == UpgradeLoadStatus::FileRefused
                            ? SafeFileStatusText(fileStatus, path, LanguageFlg)
                            : UpgradeLoadStatusText(status, LanguageFlg), MsgKind::Red);
    return;
  }
  st.UpgradeFileBuf = file;
  st.plan = plan;
  UpgradePlanLabelsDisp(*this, st.plan);
  const QByteArray projNum = file.left(kUpgradeProjNumSize);
  Label_ProjNum->setText(
      UpgradeProjNumText(Codec().decode(projNum), Codec().isShowable(projNum), LanguageFlg));
  Label_HwVer->setText(UpgradeHwVerText(
      static_cast<uint16_t>(static_cast<uint8_t>(file[8]) << 8 | static_cast<uint8_t>(file[9])),
      LanguageFlg));
  REditProUpgradeDisp(UpgradeLoadedText(LanguageFlg), MsgKind::Green);
}
