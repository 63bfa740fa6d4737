// The record of one publish: the pack's column of the pack grids appended to its CSV chain.
#include "AnsiCodec.h"
#include "ConfigPage.h"
#include "LiveDecodeState.h"
#include "MultiMonitor.h"

#include <QCheckBox>
#include <QTableWidget>
#include <QTextCodec>

void TForm_Main::LiveRecordWrite(uint16_t index) {
  if (!Page_Config->ChBox_AutoSaveEn->isChecked() || index >= 16)
    return;
  // Rows 1 .. n + 5: the labels column 0 shows now, and the values of the index's work column.
  QStringList headers, values;
  const int last = PackRowCnt + 5;
  for (int r = 1; r <= last; ++r) {
    const QTableWidgetItem *h = r < SGrid_MultiPacks->rowCount() ? SGrid_MultiPacks->item(r, 0) : nullptr;
    const QTableWidgetItem *d =
        r < SGrid_MultiPacksWork->rowCount() ? SGrid_MultiPacksWork->item(r, index) : nullptr;
    headers << (h ? h->text() : QString());
    values << (d ? d->text() : QString());
  }
  const live::RecordResult result =
      Live->records.record(index, TestAdrSeq[index], ProgramDir(), Now(), RecordsPerFile, headers, values,
                           QTextCodec::codecForName(Codec().codecName()));
  if (result == live::RecordResult::FailedReport)
    HintInfoDisp(Tr("记录文件写入失败!", "Failed to write record file!"), MsgKind::Red);
}
