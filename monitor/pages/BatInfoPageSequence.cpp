// The test sequence of the battery-information page (its list and its buttons), the cell drawing
// of the page's grids, and what each tick of the live monitor shows.
#include "BatInfoPage.h"

#include "BatteryPicture.h"
#include "GridCellDelegate.h"
#include "MsgKindColor.h"
#include "MultiPacksPage.h"

#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>

namespace {

// The sequence list: the item text at the top left, red for the address being polled, green
// for the others, on the list's own colour.
class TestAdrItemDelegate : public QStyledItemDelegate {
public:
  // marked colours the text of the checked item, other colours every other item.
  TestAdrItemDelegate(const QColor &marked, const QColor &other, QObject *parent)
      : QStyledItemDelegate(parent), marked_(marked), other_(other) {}
  void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
    // The list's base colour is painted over the whole row, so no selection or hover highlight
    // shows.
    p->fillRect(option.rect, option.palette.base());
    // The mark is the item's check state, which CkLBoxItemOpr sets.
    const bool marked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    // An 11 x 11 box, 2 px from the left edge and centred in height: a 20 px row puts it 4 px
    // below the top.
    const QRect box(option.rect.left() + 2, option.rect.top() + (option.rect.height() - 11) / 2, 11, 11);
    p->save();
    p->setPen(Qt::darkGray);
    p->drawRect(box);
    // The tick is two lines, from the left middle down to the bottom centre, then up to the top
    // right.
    if (marked) {
      p->setPen(QPen(Qt::black, 2));
      p->drawLine(box.left() + 2, box.center().y(), box.center().x(), box.bottom() - 2);
      p->drawLine(box.center().x(), box.bottom() - 2, box.right() - 2, box.top() + 2);
    }
    p->setPen(marked ? marked_ : other_);
    // The text starts 18 px in, clear of the box.
    p->drawText(option.rect.adjusted(18, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, index.data().toString());
    p->restore();
  }

private:
  QColor marked_, other_;
};

} // namespace

void BatInfoPage::SignalsConnect() {
  // Each connection has the page as its context object, so Qt drops it when the page is destroyed.
  connect(But_MultiAddition, &QPushButton::clicked, this, [this] { But_MultiAdditionClick(); });
  connect(But_SingleAddition, &QPushButton::clicked, this, [this] { But_SingleAdditionClick(); });
  connect(But_ClearSeq, &QPushButton::clicked, this, [this] { But_ClearSeqClick(); });
  connect(&monitor_, &live::LiveMonitor::ticked, this,
          [this](const live::PollTick &tick) { TickShow(tick); });
  connect(&monitor_, &live::LiveMonitor::published, this,
          [this](const live::PollTick &tick) { PublishShow(tick); });
  connect(&monitor_, &live::LiveMonitor::staleCleared, this, [this] { StaleClear(); });
  // The multi-pack tab observes the same monitor directly.
  Page_MultiPacks->Observe(monitor_, Codec());
}

void BatInfoPage::TestSeqInit() {
  // The poll sequence and the list are restarted together; the delegate belongs to the list as its
  // parent.
  poll_.sequenceStart();
  CkLBox_TestAdr->clear();
  CkLBox_TestAdr->setItemDelegate(
      new TestAdrItemDelegate(MsgKindColor(MsgKind::Red), MsgKindColor(MsgKind::Green), CkLBox_TestAdr));
  CkLBoxAddItem(QStringLiteral("Adr: 1"));
}

void BatInfoPage::LiveViewInit() {
  CellInfoFocusFlg = RecordFocusFlg = AlarmStatusFocusFlg = ProtectStatusFocusFlg = false;
  // The cell rule reads these two rows through pointers, so later changes to them take effect
  // without setting the rule again.
  poll_.pack.maxCellRow = 1;
  poll_.pack.minCellRow = 3;

  // One cell drawing for every grid of the page; each adds its own text colour rule.
  auto *focusFilter = new FocusFlagFilter(this);
  const struct {
    QTableWidget *grid;
    bool *flag;
    GridCellDelegate::TextColorRule rule;
  } grids[] = {
      {SGrid_CellInfo, &CellInfoFocusFlg,
       GridCellDelegate::cellInfoRule(&poll_.pack.maxCellRow, &poll_.pack.minCellRow)},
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
  // The standing picture is shown without a drawn status; the two lists start with "None".
  Ima_BatStatus->setPixmap(QPixmap::fromImage(StandingPic));
  REditAlarmInfoDisp(QString());
  REditProtectInfoDisp(QString());
}

void BatInfoPage::CkLBoxAddItem(const QString &text) {
  auto *item = new QListWidgetItem(text);
  CkLBox_TestAdr->addItem(item);
  // Every item loses all flags, so the user can neither select nor check one; only the new item is
  // given a check state, so the delegate draws its box empty.
  for (int i = 0; i < CkLBox_TestAdr->count(); ++i) {
    QListWidgetItem *it = CkLBox_TestAdr->item(i);
    it->setFlags(Qt::NoItemFlags); // disabled and unselected
    if (it == item)
      it->setCheckState(Qt::Unchecked);
  }
  CkLBox_TestAdr->viewport()->update();
}

// Exactly one item is checked; an index outside the list, such as -1, unchecks them all.
void BatInfoPage::CkLBoxItemOpr(int index) {
  for (int i = 0; i < CkLBox_TestAdr->count(); ++i) {
    QListWidgetItem *it = CkLBox_TestAdr->item(i);
    const Qt::CheckState want = i == index ? Qt::Checked : Qt::Unchecked;
    if (it->checkState() != want)
      it->setCheckState(want); // repaints that item alone
  }
}

void BatInfoPage::MultiPacksGridClear() {
  Page_MultiPacks->GridClear();
  // The multi-pack grid and the monitor's stored values are cleared together.
  monitor_.valuesClear();
}

void BatInfoPage::But_ClearSeqClick() {
  // The poll sequence and the list are emptied together so that they stay in step.
  poll_.sequenceClear();
  CkLBox_TestAdr->clear();
}

void BatInfoPage::But_MultiAdditionClick() {
  But_ClearSeqClick();
  // The count list starts at 1, so index 3 asks for 4 packs.
  const int n = CBox_PacksNumber->currentIndex() + 1;
  // The list is rebuilt from the poll's accepted sequence, not from the requested range, so a
  // refused address never shows; fewer added than asked gives the red report.
  const int added = poll_.sequenceFromRange(CBox_StartAdr->currentIndex(), n);
  for (int i = 0; i < poll_.testAdrCnt; ++i)
    CkLBoxAddItem(QStringLiteral("Adr: ") + QString::number(poll_.testAdrSeq[i]));
  MultiPacksGridClear();
  if (added == n)
    host_.serviceReport(MsgPane::Status, Tr("地址添加成功!", "Address added successfully!"), MsgKind::Green);
  else
    host_.serviceReport(MsgPane::Status,
                        Tr("有些地址重复或非法!", "Some addresses are duplicate or illegal!"), MsgKind::Red);
  // Polling resumes whatever the outcome.
  monitor_.resume();
}

void BatInfoPage::But_SingleAdditionClick() {
  const int a = CBox_StartAdr->currentIndex();
  // Only an added address gets a list item; a present address or a full sequence only reports, and
  // polling resumes in every case.
  switch (poll_.sequenceAdd(a)) {
  case live::LivePoll::AddResult::Present:
    host_.serviceReport(MsgPane::Status, Tr("地址已经存在!", "The address already exists!"), MsgKind::Red);
    break;
  case live::LivePoll::AddResult::Full:
    host_.serviceReport(MsgPane::Status, Tr("序列已满!", "The sequence is full!"), MsgKind::Red);
    break;
  case live::LivePoll::AddResult::Added:
    CkLBoxAddItem(QStringLiteral("Adr: ") + QString::number(a));
    host_.serviceReport(MsgPane::Status, Tr("地址添加成功!", "Address added successfully!"), MsgKind::Green);
    break;
  }
  monitor_.resume();
}

void BatInfoPage::TickShow(const live::PollTick &tick) {
  // Only ticks that polled an address move the mark.
  if (tick.polled)
    CkLBoxItemOpr(tick.index);
}

void BatInfoPage::PublishShow(const live::PollTick &tick) {
  BatImageStatusDisp(tick.runState, tick.soc);
  PackSummaryDisp(0);
  REditAlarmInfoDisp(tick.alarmText);
  REditProtectInfoDisp(tick.protectText);
  // Bit 0 is DMOS, bit 1 CMOS, bit 2 the limiter and bit 3 the heater: 0x0B turns DMOS, CMOS and
  // the heater on and the limiter off.
  DMOS_State(tick.mosStatus & 0x01);
  CMOS_State((tick.mosStatus >> 1) & 0x01);
  LCMOS_State((tick.mosStatus >> 2) & 0x01);
  HMOS_State((tick.mosStatus >> 3) & 0x01);
  PackInfoDisp(0);
}

void BatInfoPage::StaleClear() {
  // The captions stay without values, the standing picture shows a status drawn for SOC 0, both
  // lists show "None", every lamp shows off, and the cell values are emptied while their names and
  // units stay.
  PackSummaryDisp(1);
  BatImageStatusDisp(0, 0);
  REditAlarmInfoDisp(QString());
  REditProtectInfoDisp(QString());
  DMOS_State(0);
  CMOS_State(0);
  HMOS_State(0);
  LCMOS_State(0);
  PackInfoDisp(1);
}
