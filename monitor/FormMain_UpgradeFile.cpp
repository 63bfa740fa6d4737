// Upgrade page: creating a ".binc" file from a BIN or Intel HEX file, and loading one.
#include "FormMain_Upgrade.h"

#include "AnsiCodec.h"
#include "UpgradeFile.h"
#include "UpgradeFileTexts.h"
#include "UpgradeHexFile.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>

namespace {
// Writes the creation's output and reports a failure in red.
void writeUpgradeFile(TForm_Main &w, const QString &outPath, const QByteArray &bytes) {
  if (!UpgradeFileWrite(outPath, bytes))
    w.REditProUpgradeDisp(UpgradeWriteFailedText(QFileInfo(outPath).fileName(), w.LanguageFlg), MsgKind::Red);
}
} // namespace

void TForm_Main::But_SaveFileErrPrClick() {
  ServiceGate();
  const UpgradeHeader header =
      UpgradeHeaderMake(Codec().encode(Edit_ProjNumErrPr->text()), Edit_HwVerErrPr->text());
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

  QFile in(source);
  if (!in.open(QIODevice::ReadOnly)) {
    // A BIN source that cannot be read ends silently; a HEX source shows the system's error.
    if (hexInput)
      ShowMessageBox(QMessageBox::Critical, QStringLiteral("ZV-Orvane"),
                     Tr("无法打开文件 ", "Cannot open file ") + source + QStringLiteral(". ") +
                         in.errorString(),
                     QMessageBox::Ok);
    return;
  }
  const QByteArray content = in.readAll();
  if (!hexInput) {
    writeUpgradeFile(*this, outPath, UpgradeFileBytes(header.bytes, content));
    return;
  }
  const HexReadResult hex = HexImageRead(content);
  if (hex.status != HexReadStatus::Ok) {
    const QString text = HexReadStatusText(hex, LanguageFlg);
    if (!text.isEmpty())
      REditProUpgradeDisp(text, MsgKind::Red);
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
  const UpgradeLoadStatus status = UpgradePlanLoad(path, file, plan);
  if (status != UpgradeLoadStatus::Ok) {
    REditProUpgradeDisp(UpgradeLoadStatusText(status, LanguageFlg), MsgKind::Red);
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
