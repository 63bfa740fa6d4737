// Parameter page: single read and write of the selected parameter, whole read and write of a
// table. The operations are service/'s; these read the controls and show the results.
#include "MultiMonitor.h"

#include "FormMain_SetParState.h"
#include "GridCellDelegate.h"
#include "HeldRunInput.h"
#include "ParOperations.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTableWidget>

namespace {
// The item index of the target list is the address.
uint8_t ParaTargetAddress(const TForm_Main &w) {
  return static_cast<uint8_t>(w.CBox_TgtAdrPar->currentIndex() < 0 ? 0 : w.CBox_TgtAdrPar->currentIndex());
}
} // namespace

void TForm_Main::But_ParOprSingleReadClick() {
  // The text goes into the edit, and from there into the grid.
  if (const std::optional<QString> text =
          ParSingleRead(*Context, ParaTargetAddress(*this), SetPar->selection, SetPar->replyWaitMs))
    Edit_SetValue->setText(*text);
}

void TForm_Main::But_ParOprSingleWriteClick() {
  ParSingleWrite(*Context, ParaTargetAddress(*this), SetPar->selection, Edit_SetValue->text(),
                 SetPar->replyWaitMs);
}

void TForm_Main::But_ProtectParWholeReadClick() {
  ParWholeRead(
      *Context, ParTable::Protect, ParaTargetAddress(*this), SetPar->replyWaitMs,
      [this](int tableRow, const QString &text) { setGridCellText(SGrid_ProPara, tableRow + 1, 2, text); });
}

void TForm_Main::But_AlarmParWholeReadClick() {
  ParWholeRead(
      *Context, ParTable::Alarm, ParaTargetAddress(*this), SetPar->replyWaitMs,
      [this](int tableRow, const QString &text) { setGridCellText(SGrid_AlarmPara, tableRow + 1, 2, text); });
}

void TForm_Main::But_ProtectParWholeWriteClick() {
  ParWholeWrite(*Context, ParTable::Protect, ParaTargetAddress(*this), SetPar->replyWaitMs,
                [this](int tableRow) { return gridCellText(SGrid_ProPara, tableRow + 1, 2); });
  // The write held the window for up to rows x 5 tries: clicks queued meanwhile are not replayed.
  DiscardQueuedInput();
}

void TForm_Main::But_AlarmParWholeWriteClick() {
  ParWholeWrite(*Context, ParTable::Alarm, ParaTargetAddress(*this), SetPar->replyWaitMs,
                [this](int tableRow) { return gridCellText(SGrid_AlarmPara, tableRow + 1, 2); });
  DiscardQueuedInput();
}
