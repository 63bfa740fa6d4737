// Upgrade page: creating a ".binc" file from a BIN or Intel HEX file, and loading one.
#include "UpgradePage.h"

#include "AnsiCodec.h"
#include "ServiceHost.h"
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
void writeUpgradeFile(ServiceHost &host, const QString &outPath, const QByteArray &bytes) {
  if (!UpgradeFileWrite(outPath, bytes))
    host.ServiceReport(MsgPane::ProUpgrade,
                       UpgradeWriteFailedText(QFileInfo(outPath).fileName(), host.ServiceChinese()),
                       MsgKind::Red);
}
} // namespace

void UpgradePage::But_SaveFileErrPrClick() {
  host_.ServiceGate();
  const bool zh = host_.ServiceChinese();
  const UpgradeHeader header =
      UpgradeHeaderMake(Codec().encode(Edit_ProjNumErrPr->text()), Edit_HwVerErrPr->text());
  if (header.status != UpgradeHeaderStatus::Ok) {
    Log(UpgradeHeaderStatusText(header.status, zh), false);
    return;
  }
  const bool hexInput = CBox_Type->isChecked();
  const QString source =
      hexInput ? hooks_.openFile(Tr("打开", "Open"), OpenDlg_Load, QStringLiteral("hex file (*.hex)"))
               : hooks_.openFile(Tr("打开", "Open"), OpenDlg_Create, QStringLiteral("*.bin (*.bin)"));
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
      hooks_.criticalBox(QStringLiteral("ZV-Orvane"), Tr("无法打开文件 ", "Cannot open file ") + source +
                                                          QStringLiteral(". ") + in.errorString());
    return;
  }
  const QByteArray content = in.readAll();
  if (!hexInput) {
    writeUpgradeFile(host_, outPath, UpgradeFileBytes(header.bytes, content));
    return;
  }
  const HexReadResult hex = HexImageRead(content);
  if (hex.status != HexReadStatus::Ok) {
    const QString text = HexReadStatusText(hex, zh);
    if (!text.isEmpty())
      Log(text, false);
    return;
  }
  Log(UpgradeEffectiveLengthText(hex.image.size(), zh), true);
  writeUpgradeFile(host_, outPath, UpgradeFileBytes(header.bytes, hex.image));
}

void UpgradePage::But_FileLoadClick() {
  const QString path = hooks_.openFile(Tr("打开", "Open"), OpenDlg_Main, QStringLiteral("*.binc (*.binc)"));
  if (path.isEmpty())
    return;
  Edit_File->setText(path);
  host_.ServiceGate();
  const bool zh = host_.ServiceChinese();
  UpgradeState &st = Upgrade;
  st.UpgradeFileBuf.clear();
  st.plan.UpgradeFileSize = 0;

  QByteArray file;
  UpgradePlan plan;
  const UpgradeLoadStatus status = UpgradePlanLoad(path, file, plan);
  if (status != UpgradeLoadStatus::Ok) {
    Log(UpgradeLoadStatusText(status, zh), false);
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
