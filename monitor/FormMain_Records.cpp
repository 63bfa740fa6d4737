// The record of one publish: the pack's column of the pack grids appended to its CSV chain.
#include "AnsiCodec.h"
#include "BatInfoPage.h"
#include "ConfigPage.h"
#include "MultiMonitor.h"
#include "MultiPacksPage.h"

#include <QCheckBox>
#include <QTableWidget>
#include <QTextCodec>

void TForm_Main::LiveRecordWrite(uint16_t index) {
  if (!Page_Config->ChBox_AutoSaveEn->isChecked() || index >= 16)
    return;
  // Rows 1 .. n + 5: the labels column 0 shows now, and the values of the index's work column.
  const int last = Poll.packRowCnt + 5;
  const QStringList headers = Page_BatInfo->Page_MultiPacks->Headings(last);
  const QTableWidget *work = Page_BatInfo->SGrid_MultiPacksWork;
  QStringList values;
  for (int r = 1; r <= last; ++r) {
    const QTableWidgetItem *d = r < work->rowCount() ? work->item(r, index) : nullptr;
    values << (d ? d->text() : QString());
  }
  live::RecordFailure failure;
  const live::RecordResult result =
      Poll.records.record(index, Poll.testAdrSeq[index], ProgramDir(), Now(), RecordsPerFile, headers, values,
                          QTextCodec::codecForName(Codec().codecName()), &failure);
  if (result == live::RecordResult::FailedReport)
    HintInfoDisp(live::recordFailedText(failure, Context->LanguageFlg), MsgKind::Red);
}
