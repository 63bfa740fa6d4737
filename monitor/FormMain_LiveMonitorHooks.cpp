// Live-monitor points of the main window: FormCreate, the page tabs and the records-per-file list
// call these.
#include "AnsiCodec.h"
#include "ConfigPage.h"
#include "MultiMonitor.h"

#include <QComboBox>
#include <QTimer>

void TForm_Main::RecordSlotsInit() {
  {
    // The records-per-file list is filled with its signals blocked, so CBox_NumOfRFChange does not
    // fire. RecordsPerFile is then set from the same start entry, so the list and the value agree.
    const QSignalBlocker block(Page_Config->CBox_NumOfRF);
    Page_Config->CBox_NumOfRF->clear();
    for (int n : live::kRecordsPerFileTable)
      Page_Config->CBox_NumOfRF->addItem(QString::number(n));
    Page_Config->CBox_NumOfRF->setCurrentIndex(live::kRecordsPerFileStartIndex);
  }
  RecordsPerFile = live::kRecordsPerFileTable[live::kRecordsPerFileStartIndex];
  // The poll's counters are reset along with the list.
  Poll.countersReset();
}

SafeFileStatus TForm_Main::TelemetryCustomLoad() {
  // The status starts as Ok, and the loader may overwrite it through the pointer.
  SafeFileStatus status = SafeFileStatus::Ok;
  live::loadTelemetryCustom(ProgramDir(), Codec(), Poll.custom, &status);
  return status;
}

void TForm_Main::PageCtrl_ConfigMouseUp() {
  const int page = PageCtrl_Config->currentIndex();
  // Tab 1 builds the battery page on demand, locks the language list, and restarts the poll every
  // 200 ms. Every other tab except 0 only locks the language list, while tab 0 leaves it as it is.
  if (page == 1) {
    BatInfoPageEnsure(); // the monitor shows on the page
    Page_Config->CBox_Language->setEnabled(false);
    BatInfoStopFlg = false;
    Timer_BatInfo->setInterval(200);
    Timer_BatInfo->start();
    BatInfoActive = true;
  } else if (page != 0) {
    Page_Config->CBox_Language->setEnabled(false);
  }
}

void TForm_Main::CBox_NumOfRFChange() {
  const int i = Page_Config->CBox_NumOfRF->currentIndex();
  // The index must fall inside the table; -1, from an empty list, leaves RecordsPerFile unchanged.
  if (i >= 0 && i < int(sizeof live::kRecordsPerFileTable / sizeof live::kRecordsPerFileTable[0]))
    RecordsPerFile = live::kRecordsPerFileTable[i];
}
