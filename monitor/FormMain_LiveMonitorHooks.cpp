// Live-monitor points of the main window: FormCreate, FormDestroy, the page tabs, the timers and
// the resize of the battery-information page call these.
#include "AnsiCodec.h"
#include "BatteryPicture.h"
#include "ConfigPage.h"
#include "GridCellDelegate.h"
#include "MultiMonitor.h"
#include "MultiPacksPage.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>

namespace live {
namespace {

// The sequence list: the item text at the top left, red for the address being polled, green
// for the others, on the list's own colour.
class TestAdrItemDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
    p->fillRect(option.rect, option.palette.base());
    const bool marked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    const QRect box(option.rect.left() + 2, option.rect.top() + (option.rect.height() - 11) / 2, 11, 11);
    p->save();
    p->setPen(Qt::darkGray);
    p->drawRect(box);
    if (marked) {
      p->setPen(QPen(Qt::black, 2));
      p->drawLine(box.left() + 2, box.center().y(), box.center().x(), box.bottom() - 2);
      p->drawLine(box.center().x(), box.bottom() - 2, box.right() - 2, box.top() + 2);
    }
    p->setPen(marked ? TForm_Main::KindColor(MsgKind::Red) : TForm_Main::KindColor(MsgKind::Green));
    p->drawText(option.rect.adjusted(18, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, index.data().toString());
    p->restore();
  }
};

} // namespace
} // namespace live

void TForm_Main::TestSeqInit() {
  Poll.sequenceStart();
  CkLBox_TestAdr->clear();
  CkLBox_TestAdr->setItemDelegate(new live::TestAdrItemDelegate(CkLBox_TestAdr));
  CkLBoxAddItem(QStringLiteral("Adr: 1"));
}

void TForm_Main::LiveViewInit() {
  CellInfoFocusFlg = RecordFocusFlg = AlarmStatusFocusFlg = ProtectStatusFocusFlg = false;
  Poll.pack.maxCellRow = 1;
  Poll.pack.minCellRow = 3;

  // One cell drawing for every grid of the page; each adds its own text colour rule.
  auto *focusFilter = new FocusFlagFilter(this);
  const struct {
    QTableWidget *grid;
    bool *flag;
    GridCellDelegate::TextColorRule rule;
  } grids[] = {
      {SGrid_CellInfo, &CellInfoFocusFlg,
       GridCellDelegate::cellInfoRule(&Poll.pack.maxCellRow, &Poll.pack.minCellRow)},
      {SGrid_Record, &RecordFocusFlg, {}},
      {SGrid_AlarmStatus, &AlarmStatusFocusFlg, GridCellDelegate::statusListRule()},
      {SGrid_ProtectStatus, &ProtectStatusFocusFlg, GridCellDelegate::statusListRule()},
  };
  for (const auto &g : grids) {
    g.grid->setItemDelegate(new GridCellDelegate(g.flag, g.rule, g.grid));
    g.grid->setShowGrid(false);
    focusFilter->watch(g.grid, g.flag);
  }
  Page_MultiPacks->ViewInit();

  // Only the standing picture shows at start; the charge and discharge pictures are decoded when
  // first shown (BatImageStatusDisp), which keeps them out of the start-up.
  if (StandingPic.isNull()) // decoded by the page's first step when the page is built late
    StandingPic = live::batteryPicture(0);
  Ima_BatStatus->setPixmap(QPixmap::fromImage(StandingPic));
  REditAlarmInfoDisp(QString());
  REditProtectInfoDisp(QString());
}

void TForm_Main::RecordSlotsInit() {
  {
    const QSignalBlocker block(Page_Config->CBox_NumOfRF);
    Page_Config->CBox_NumOfRF->clear();
    for (int n : live::kRecordsPerFileTable)
      Page_Config->CBox_NumOfRF->addItem(QString::number(n));
    Page_Config->CBox_NumOfRF->setCurrentIndex(live::kRecordsPerFileStartIndex);
  }
  RecordsPerFile = live::kRecordsPerFileTable[live::kRecordsPerFileStartIndex];
  Poll.countersReset();
}

void TForm_Main::TelemetryCustomLoad() {
  live::loadTelemetryCustom(ProgramDir(), Codec(), Poll.custom);
}

void TForm_Main::PageCtrl_ConfigMouseUp() {
  const int page = PageCtrl_Config->currentIndex();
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
  if (i >= 0 && i < int(sizeof live::kRecordsPerFileTable / sizeof live::kRecordsPerFileTable[0]))
    RecordsPerFile = live::kRecordsPerFileTable[i];
}

// The sequence list fills its box below the buttons; both status lists share the bottom of the
// state box.
void TForm_Main::PageCtrl_BatInfoResize() {
  const int listTop = 150;
  CkLBox_TestAdr->setGeometry(8, listTop, SBox_BatInfoSetPar->width() - 16,
                              qMax(40, SBox_BatInfoSetPar->height() - 156));
  const int gridH = qMax(40, (SBox_State->height() - 340) / 2);
  const int gridW = SBox_State->width() - 8;
  SGrid_ProtectStatus->setGeometry(4, SBox_State->height() - gridH - 2, gridW, gridH);
  SGrid_AlarmStatus->setGeometry(4, SBox_State->height() - 2 * gridH - 4, gridW, gridH);
  for (QTableWidget *g : {SGrid_AlarmStatus, SGrid_ProtectStatus}) {
    g->setColumnWidth(0, 38);
    g->setColumnWidth(1, qMax(40, gridW - 68));
  }
}

void TForm_Main::SBox_CellInfoResize() {
  const int w = SBox_CellInfo->width() - 4;
  SGrid_CellInfo->setGeometry(0, 0, SBox_CellInfo->width(), SBox_CellInfo->height());
  SGrid_CellInfo->setColumnWidth(0, w / 2);
  SGrid_CellInfo->setColumnWidth(1, w / 4);
  SGrid_CellInfo->setColumnWidth(2, w / 4 - 30);
}
