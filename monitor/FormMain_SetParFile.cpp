// Parameter page: parameter value files, at start-up ("ProtectAndAlarmPar.ini"), imported and
// exported.
#include "MultiMonitor.h"

#include "FormMain_SetParState.h"
#include "GridCellDelegate.h"
#include "ParFile.h"
#include "ProfileIni.h"
#include "SafeFile.h"

#include <QTableWidget>

namespace {
// The import and export dialogs share this filter, so only ".ini" files are offered either way.
const QString kParFileFilter = QStringLiteral("*.ini (*.ini)");
}

// Reads the start-up file in the program folder into ProParaValue and AlarmParaValue; no status is
// passed, so a failure reaches the caller only as false.
bool TForm_Main::ParCfgFileLoad() {
  return ParFileRead(ProgramDir() + QLatin1String(kParStartupFileName), Codec(), ProParaValue,
                     AlarmParaValue);
}

// The file's values become the working values; the language refill shows them in the grids and
// so replaces values read or edited since the last refill.
void TForm_Main::But_ParImportClick() {
  const QString path = ShowFileDialog(FileDialogKind::Open, Tr("导入参数文件", "Import parameter file"),
                                      ProgramDir(), kParFileFilter);
  // An empty path ends the import with no message and leaves the working values as they were.
  if (path.isEmpty())
    return;
  SafeFileStatus status = SafeFileStatus::Ok;
  if (!ParFileRead(path, Codec(), ProParaValue, AlarmParaValue, &status)) {
    // A missing file gets its own message; every other failed status is described by
    // SafeFileStatusText against the profile size limit.
    if (status == SafeFileStatus::NotFound)
      HintInfoDisp(Tr("配置参数文件不存在!", "The configuration parameter file does not exist!"),
                   MsgKind::Red);
    else
      HintInfoDisp(SafeFileStatusText(status, path, Context->LanguageFlg, kProfileIniMaxBytes), MsgKind::Red);
    return;
  }
  IntfaceSwitchLanguage();
}

void TForm_Main::But_ParExportClick() {
  const QString chosen = ShowFileDialog(FileDialogKind::Save, Tr("导出参数文件", "Export parameter file"),
                                        ProgramDir(), kParFileFilter);
  if (chosen.isEmpty())
    return;
  // The file goes to ParExportPath(chosen), and the messages below name that path, not the one
  // typed in the dialog.
  const QString path = ParExportPath(chosen);
  SafeFileStatus status = SafeFileStatus::Ok;
  // Values come from each grid's column 2 at tableRow + 1 (row 0 is the headings), so edits not
  // yet written to the device are exported too.
  const bool written = ParFileWrite(
      path, Codec(),
      [this](ParTable table, int tableRow) { return gridCellText(ParaGrid(*this, table), tableRow + 1, 2); },
      &status);
  if (written)
    return;
  // Only a target that is no regular file or is too large gets the detailed text; any other
  // failure shows the general message.
  if (status == SafeFileStatus::TargetNotRegular || status == SafeFileStatus::TooLarge)
    HintInfoDisp(SafeFileStatusText(status, path, Context->LanguageFlg, kProfileIniMaxBytes), MsgKind::Red);
  else
    HintInfoDisp(Tr("参数文件导出失败!", "Parameter file export failed!"), MsgKind::Red);
}
