// Parameter page: parameter value files, at start-up ("ProtectAndAlarmPar.ini"), imported and
// exported.
#include "ParamPage.h"

#include "GridCellDelegate.h"
#include "ParFile.h"
#include "ProfileIni.h"
#include "SafeFile.h"

#include <QTableWidget>

namespace {
// Used for both the open and the save dialog.
const QString kParFileFilter = QStringLiteral("*.ini (*.ini)");
}

bool ParamPage::ParCfgFileLoad(SafeFileStatus *status) {
  // Fills the working value lists only; the grids show them after the next refill. A null status
  // asks for no reason.
  return ParFileRead(host_.serviceFolder() + QLatin1String(kParStartupFileName), Codec(), ProParaValue,
                     AlarmParaValue, status);
}

// The file's values become the working values; the language refill shows them in the grids and
// so replaces values read or edited since the last refill.
void ParamPage::But_ParImportClick() {
  const QString path = host_.pageFileDialog(FileDialogKind::Open, Tr("导入参数文件", "Import parameter file"),
                                            host_.serviceFolder(), kParFileFilter);
  // An empty path ends the import with nothing read or reported.
  if (path.isEmpty())
    return;
  SafeFileStatus status = SafeFileStatus::Ok;
  if (!ParFileRead(path, Codec(), ProParaValue, AlarmParaValue, &status)) {
    // A missing file gets its own message; every other failure is described by SafeFileStatusText
    // with the file's size limit.
    if (status == SafeFileStatus::NotFound)
      host_.serviceReport(MsgPane::Status,
                          Tr("配置参数文件不存在!", "The configuration parameter file does not exist!"),
                          MsgKind::Red);
    else
      host_.serviceReport(MsgPane::Status,
                          SafeFileStatusText(status, path, host_.serviceChinese(), kProfileIniMaxBytes),
                          MsgKind::Red);
    return;
  }
  // Runs only after a successful read, so a failed import leaves the grids as they were.
  hooks_.languageRefresh();
}

void ParamPage::But_ParExportClick() {
  const QString chosen =
      host_.pageFileDialog(FileDialogKind::Save, Tr("导出参数文件", "Export parameter file"),
                           host_.serviceFolder(), kParFileFilter);
  if (chosen.isEmpty())
    return;
  const QString path = ParExportPath(chosen);
  SafeFileStatus status = SafeFileStatus::Ok;
  // The export takes column 2 of the grids rather than the working lists, so values read or edited
  // since the last refill are written too.
  const bool written = ParFileWrite(
      path, Codec(),
      [this](ParTable table, int tableRow) { return gridCellText(ParaGrid(table), tableRow + 1, 2); },
      &status);
  if (written)
    return;
  // Only these two statuses get a detailed text; any other failure gets the general message.
  if (status == SafeFileStatus::TargetNotRegular || status == SafeFileStatus::TooLarge)
    host_.serviceReport(MsgPane::Status,
                        SafeFileStatusText(status, path, host_.serviceChinese(), kProfileIniMaxBytes),
                        MsgKind::Red);
  else
    host_.serviceReport(MsgPane::Status, Tr("参数文件导出失败!", "Parameter file export failed!"),
                        MsgKind::Red);
}
