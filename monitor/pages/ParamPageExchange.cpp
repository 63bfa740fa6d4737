// Parameter page: single read and write of the selected parameter, whole read and write of a
// table, and the factory reset. The operations are service/'s; these read the controls and show
// the results.
#include "ParamPage.h"

#include "DevCmdRun.h"
#include "GridCellDelegate.h"
#include "HeldRunInput.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTableWidget>

uint8_t ParamPage::ParaTargetAddress() const {
  return static_cast<uint8_t>(CBox_TgtAdrPar->currentIndex() < 0 ? 0 : CBox_TgtAdrPar->currentIndex());
}

void ParamPage::But_ParOprSingleReadClick() {
  // The text goes into the edit, and from there into the grid.
  if (const std::optional<QString> text =
          ParSingleRead(host_, ParaTargetAddress(), SetPar.selection, SetPar.replyWaitMs))
    Edit_SetValue->setText(*text);
}

void ParamPage::But_ParOprSingleWriteClick() {
  ParSingleWrite(host_, ParaTargetAddress(), SetPar.selection, Edit_SetValue->text(), SetPar.replyWaitMs);
}

void ParamPage::But_ProtectParWholeReadClick() {
  ParWholeRead(
      host_, ParTable::Protect, ParaTargetAddress(), SetPar.replyWaitMs,
      [this](int tableRow, const QString &text) { setGridCellText(SGrid_ProPara, tableRow + 1, 2, text); });
}

void ParamPage::But_AlarmParWholeReadClick() {
  ParWholeRead(
      host_, ParTable::Alarm, ParaTargetAddress(), SetPar.replyWaitMs,
      [this](int tableRow, const QString &text) { setGridCellText(SGrid_AlarmPara, tableRow + 1, 2, text); });
}

void ParamPage::But_ProtectParWholeWriteClick() {
  ParWholeWrite(host_, ParTable::Protect, ParaTargetAddress(), SetPar.replyWaitMs,
                [this](int tableRow) { return gridCellText(SGrid_ProPara, tableRow + 1, 2); });
  // The write held the window for up to rows x 5 tries: clicks queued meanwhile are not replayed.
  DiscardQueuedInput();
}

void ParamPage::But_AlarmParWholeWriteClick() {
  ParWholeWrite(host_, ParTable::Alarm, ParaTargetAddress(), SetPar.replyWaitMs,
                [this](int tableRow) { return gridCellText(SGrid_AlarmPara, tableRow + 1, 2); });
  DiscardQueuedInput();
}

// The device command goes to the pack of this page's target list; it reads no other field.
void ParamPage::But_ResFacSetClick() {
  DevCmdPage page;
  page.read = [this](DevField f) {
    return f == DevField::ParTargetAdr ? QString::number(CBox_TgtAdrPar->currentIndex()) : QString();
  };
  page.write = [](DevField, const QString &) {};
  page.warn = [this](const QString &title, const QString &text) {
    host_.pageMessageBox(QMessageBox::Warning, title, text);
  };
  page.clearDevMaInfo = [] {};
  page.codec = &Codec();
  page.waitCapMs = SetPar.devCmdWaitCapMs;
  DevCmdRun(host_, DevCmd::ResFacSet, page);
}
