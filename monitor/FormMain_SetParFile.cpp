// Parameter page: parameter value files, at start-up ("ProtectAndAlarmPar.ini"), imported and
// exported.
#include "MultiMonitor.h"

#include "FormMain_SetParState.h"
#include "GridCellDelegate.h"
#include "ParFile.h"

#include <QTableWidget>

namespace {
const QString kParFileFilter = QStringLiteral("*.ini (*.ini)");
}

bool TForm_Main::ParCfgFileLoad() {
  return ParFileRead(ProgramDir() + QLatin1String(kParStartupFileName), Codec(), ProParaValue,
                     AlarmParaValue);
}

// The file's values become the working values; the language refill shows them in the grids and
// so replaces values read or edited since the last refill.
void TForm_Main::But_ParImportClick() {
  const QString path = ShowFileDialog(FileDialogKind::Open, Tr("导入参数文件", "Import parameter file"),
                                      ProgramDir(), kParFileFilter);
  if (path.isEmpty())
    return;
  if (!ParFileRead(path, Codec(), ProParaValue, AlarmParaValue)) {
    HintInfoDisp(Tr("配置参数文件不存在!", "The configuration parameter file does not exist!"), MsgKind::Red);
    return;
  }
  IntfaceSwitchLanguage();
}

void TForm_Main::But_ParExportClick() {
  const QString chosen = ShowFileDialog(FileDialogKind::Save, Tr("导出参数文件", "Export parameter file"),
                                        ProgramDir(), kParFileFilter);
  if (chosen.isEmpty())
    return;
  const bool written = ParFileWrite(ParExportPath(chosen), Codec(), [this](ParTable table, int tableRow) {
    return gridCellText(ParaGrid(*this, table), tableRow + 1, 2);
  });
  if (!written)
    HintInfoDisp(Tr("参数文件导出失败!", "Parameter file export failed!"), MsgKind::Red);
}
