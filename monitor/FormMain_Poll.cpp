// The live monitor's glue: the sequence's controls, the poll's timer feeding the step machine
// (live/LivePoll.h) and showing what each tick publishes, and the clearing of stale data.
#include "AnsiCodec.h"
#include "BatteryPicture.h"
#include "GridCellDelegate.h"
#include "MultiMonitor.h"
#include "MultiPacksPage.h"
#include "Tick.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QTableWidget>
#include <QTextCodec>
#include <QTimer>

void TForm_Main::CkLBoxAddItem(const QString &text) {
  auto *item = new QListWidgetItem(text);
  CkLBox_TestAdr->addItem(item);
  for (int i = 0; i < CkLBox_TestAdr->count(); ++i) {
    QListWidgetItem *it = CkLBox_TestAdr->item(i);
    it->setFlags(Qt::NoItemFlags); // disabled and unselected
    if (it == item)
      it->setCheckState(Qt::Unchecked);
  }
  CkLBox_TestAdr->viewport()->update();
}

void TForm_Main::CkLBoxItemOpr(int index) {
  for (int i = 0; i < CkLBox_TestAdr->count(); ++i) {
    QListWidgetItem *it = CkLBox_TestAdr->item(i);
    const Qt::CheckState want = i == index ? Qt::Checked : Qt::Unchecked;
    if (it->checkState() != want)
      it->setCheckState(want); // repaints that item alone
  }
}

void TForm_Main::MultiPacksGridClear() {
  Page_MultiPacks->GridClear();
  QTableWidget *g = SGrid_MultiPacksWork;
  for (int c = 1; c < g->columnCount(); ++c)
    for (int r = 0; r < g->rowCount(); ++r)
      if (QTableWidgetItem *item = g->item(r, c))
        item->setText(QString());
}

void TForm_Main::But_ClearSeqClick() {
  Poll.sequenceClear();
  CkLBox_TestAdr->clear();
}

void TForm_Main::But_MultiAdditionClick() {
  But_ClearSeqClick();
  const int n = CBox_PacksNumber->currentIndex() + 1;
  const int added = Poll.sequenceFromRange(CBox_StartAdr->currentIndex(), n);
  for (int i = 0; i < Poll.testAdrCnt; ++i)
    CkLBoxAddItem(QStringLiteral("Adr: ") + QString::number(Poll.testAdrSeq[i]));
  MultiPacksGridClear();
  if (added == n)
    HintInfoDisp(Tr("地址添加成功!", "Address added successfully!"), MsgKind::Green);
  else
    HintInfoDisp(Tr("有些地址重复或非法!", "Some addresses are duplicate or illegal!"), MsgKind::Red);
  Timer_BatInfo->start();
}

void TForm_Main::But_SingleAdditionClick() {
  const int a = CBox_StartAdr->currentIndex();
  switch (Poll.sequenceAdd(a)) {
  case live::LivePoll::AddResult::Present:
    HintInfoDisp(Tr("地址已经存在!", "The address already exists!"), MsgKind::Red);
    break;
  case live::LivePoll::AddResult::Full:
    HintInfoDisp(Tr("序列已满!", "The sequence is full!"), MsgKind::Red);
    break;
  case live::LivePoll::AddResult::Added:
    CkLBoxAddItem(QStringLiteral("Adr: ") + QString::number(a));
    HintInfoDisp(Tr("地址添加成功!", "Address added successfully!"), MsgKind::Green);
    break;
  }
  Timer_BatInfo->start();
}

// One tick of the poll: the machine exchanges one request over the line (or publishes), the
// window shows what the tick says.
void TForm_Main::Timer_BatInfoTimer() {
  if (BatInfoStopFlg) {
    Timer_BatInfo->stop();
    return;
  }
  Timer_BatInfo->stop();
  live::PollSettings settings;
  settings.chinese = Context->LanguageFlg;
  settings.englishOs = Context->EnglishOSFlg;
  settings.codec = QTextCodec::codecForName(Codec().codecName());
  const live::PollTick tick = live::LivePollRun(Poll, Context->Link, GetTickCnt(), settings);
  LiveTickShow(tick);
  BatInfoBusy = false;
}

void TForm_Main::LiveTickShow(const live::PollTick &tick) {
  if (tick.polled) {
    CkLBoxItemOpr(tick.index);
    if (tick.step == AdrStep::Analog || tick.step == AdrStep::Alarm) {
      setGridCellText(SGrid_MultiPacksWork, 0, tick.index,
                      QStringLiteral("PACK_") + QString::number(tick.index + 1));
      setGridCellText(SGrid_MultiPacksWork, 1, tick.index, QString::number(tick.address));
    }
  }
  if (tick.decoded)
    LiveWorkGridSync();
  if (tick.versionRead) {
    const QString text = QStringLiteral("BMS: ") + tick.version;
    Label_BmsVer->setText(text);
    // 8 pixels per character, or the text's own width where this system's font is wider.
    Label_BmsVer->resize(qMax(8 * int(text.size()), Label_BmsVer->sizeHint().width()),
                         Label_BmsVer->height());
  }
  for (const live::PollMessage &m : tick.messages)
    HintInfoDisp(m.text, m.kind);
  switch (tick.end) {
  case live::TickEnd::Exchanged:
    Timer_BatInfo->start();
    break;
  case live::TickEnd::Published:
    LivePublishShow(tick);
    Timer_BatInfo->start();
    break;
  default: // the poll stays off: an empty sequence, or a line that cannot carry the request
    break;
  }
}

void TForm_Main::LivePublishShow(const live::PollTick &tick) {
  const int idx = tick.index;
  const QDateTime now = Now();
  const QDate d = now.date();
  const QTime t = now.time();
  setGridCellText(SGrid_MultiPacksWork, 5, idx,
                  QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", d.year(), d.month(), d.day(), t.hour(),
                                    t.minute(), t.second()));
  setGridCellText(SGrid_MultiPacksWork, 2, idx, QString::asprintf("%u/%u", tick.rxCnt, tick.txCnt));
  BatImageStatusDisp(tick.runState, tick.soc);
  PackSummaryDisp(0);
  Timer_ClrBatInfo->start();
  REditAlarmInfoDisp(tick.alarmText);
  REditProtectInfoDisp(tick.protectText);
  DMOS_State(tick.mosStatus & 0x01);
  CMOS_State((tick.mosStatus >> 1) & 0x01);
  LCMOS_State((tick.mosStatus >> 2) & 0x01);
  HMOS_State((tick.mosStatus >> 3) & 0x01);
  PackInfoDispAndRecord(uint16_t(idx), 0);
}

// Copies the decoded rows into the single-pack work grid.
void TForm_Main::LiveWorkGridSync() {
  const live::PackDecode &p = Poll.pack;
  for (int r = 0; r < p.packRowCnt && r < SGrid_SinglePackWork->rowCount(); ++r) {
    const live::WorkRow &row = p.rows[r];
    setGridCellText(SGrid_SinglePackWork, r, 0, row.cn);
    setGridCellText(SGrid_SinglePackWork, r, 1, row.en);
    setGridCellText(SGrid_SinglePackWork, r, 2, row.value);
    setGridCellText(SGrid_SinglePackWork, r, 3, row.unit);
  }
}

void TForm_Main::Timer_ClrBatInfoTimer() {
  if (!Poll.staleDue(GetTickCnt()))
    return;
  PackSummaryDisp(1);
  BatImageStatusDisp(0, 0);
  REditAlarmInfoDisp(QString());
  REditProtectInfoDisp(QString());
  DMOS_State(0);
  CMOS_State(0);
  HMOS_State(0);
  LCMOS_State(0);
  PackInfoDispAndRecord(Poll.testAdrIdx, 1);
  Timer_ClrBatInfo->stop();
}
