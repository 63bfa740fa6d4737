// The live monitor's poll: the test sequence and its controls, one exchange per tick (analog
// values, alarm information, version, then a tick to publish), misses and failure messages, and
// the clearing of stale data.
#include "AnsiCodec.h"
#include "BatteryPicture.h"
#include "GridCellDelegate.h"
#include "LinePath.h"
#include "LiveDecodeState.h"
#include "MultiMonitor.h"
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
  for (QTableWidget *g : {SGrid_MultiPacks, SGrid_MultiPacksWork})
    for (int c = 1; c < g->columnCount(); ++c)
      for (int r = 0; r < g->rowCount(); ++r)
        if (QTableWidgetItem *item = g->item(r, c))
          item->setText(QString());
}

void TForm_Main::But_ClearSeqClick() {
  for (int i = 0; i < 16; ++i)
    TestAdrSeq[i] = 0;
  TestAdrCnt = 0;
  TestAdrIdx = 0;
  CkLBox_TestAdr->clear();
}

void TForm_Main::But_MultiAdditionClick() {
  But_ClearSeqClick();
  int a = CBox_StartAdr->currentIndex();
  const int n = CBox_PacksNumber->currentIndex() + 1;
  int added = 0;
  for (int k = 0; k < n && a < 16; ++k, ++a) {
    if (a < 0)
      continue;
    bool present = false;
    for (int i = 0; i < TestAdrCnt; ++i)
      present = present || TestAdrSeq[i] == a;
    if (present || TestAdrCnt >= 16)
      continue;
    TestAdrSeq[TestAdrCnt] = uint8_t(a);
    TestAdrStep[TestAdrCnt] = AdrStep::Analog;
    ++TestAdrCnt;
    ++added;
    CkLBoxAddItem(QStringLiteral("Adr: ") + QString::number(a));
  }
  Live->records.resetAll();
  for (int i = 0; i < 16; ++i)
    TxCnt[i] = RxCnt[i] = 0;
  TestAdrIdx = 0;
  FirstRoundDone = false;
  PackRowCnt = 0;
  MultiPacksGridClear();
  if (added == n)
    HintInfoDisp(Tr("地址添加成功!", "Address added successfully!"), MsgKind::Green);
  else
    HintInfoDisp(Tr("有些地址重复或非法!", "Some addresses are duplicate or illegal!"), MsgKind::Red);
  Timer_BatInfo->start();
}

void TForm_Main::But_SingleAdditionClick() {
  const int a = CBox_StartAdr->currentIndex();
  bool present = false;
  for (int i = 0; i < TestAdrCnt; ++i)
    present = present || TestAdrSeq[i] == a;
  if (present) {
    HintInfoDisp(Tr("地址已经存在!", "The address already exists!"), MsgKind::Red);
  } else if (TestAdrCnt >= 16 || a < 0) {
    HintInfoDisp(Tr("序列已满!", "The sequence is full!"), MsgKind::Red);
  } else {
    TestAdrSeq[TestAdrCnt] = uint8_t(a);
    TestAdrStep[TestAdrCnt] = AdrStep::Alarm; // the alarm request comes first for it
    ++TestAdrCnt;
    CkLBoxAddItem(QStringLiteral("Adr: ") + QString::number(a));
    HintInfoDisp(Tr("地址添加成功!", "Address added successfully!"), MsgKind::Green);
  }
  Timer_BatInfo->start();
}

void TForm_Main::Timer_BatInfoTimer() {
  if (BatInfoStopFlg) {
    Timer_BatInfo->stop();
    return;
  }
  if (!Context->Link.commApiOk) {
    HintInfoDisp(LineStatusText(LineStatus::NoLibrary, Context->LanguageFlg), MsgKind::Red);
    Timer_BatInfo->stop();
    return;
  }
  if (!Context->Link.portConnected) {
    HintInfoDisp(LineStatusText(LineStatus::NotConnected, Context->LanguageFlg), MsgKind::Red);
    Timer_BatInfo->stop();
    return;
  }
  Timer_BatInfo->stop();
  const uint32_t tickStart = GetTickCnt();
  if (TestAdrCnt != 0) {
    if (TestAdrIdx >= TestAdrCnt)
      TestAdrIdx = 0;
    CkLBoxItemOpr(TestAdrIdx);
    const uint8_t a = TestAdrSeq[TestAdrIdx];
    switch (TestAdrStep[TestAdrIdx]) {
    case AdrStep::Analog:
    case AdrStep::Alarm:
      LivePollStep01(a);
      break;
    case AdrStep::Version:
      LivePollStep2(a);
      break;
    default:
      LivePollPublish(tickStart);
      break;
    }
  }
  // First tick after start or after a new sequence: its exchange counts, then all starts afresh.
  if (!FirstRoundDone) {
    for (int i = 0; i < 16; ++i)
      TestAdrStep[i] = AdrStep::Analog;
    TestAdrIdx = 0;
    PackRowCnt = 0;
    FirstRoundDone = true;
  }
  BatInfoBusy = false;
}

void TForm_Main::LiveNextAddress() {
  MissCnt = 0;
  TestAdrStep[TestAdrIdx] = AdrStep::Analog;
  ++TestAdrIdx;
}

void TForm_Main::LiveReadFailed(uint8_t adr, AdrStep step, bool thirdMiss) {
  const QString a = QString::number(adr);
  if (step == AdrStep::Analog)
    HintInfoDisp(Context->LanguageFlg
                     ? QString::fromUtf8("地址 ") + a + QString::fromUtf8(" 读取遥测量信息失败!")
                     : QStringLiteral("Address ") + a +
                           QStringLiteral(" read remote measurement information failed!"),
                 MsgKind::Red);
  else
    HintInfoDisp(Context->LanguageFlg
                     ? QString::fromUtf8("地址 ") + a +
                           QString::fromUtf8(thirdMiss ? " 读取遥信量信息失败!" : "读取遥信量信息失败!")
                     : QStringLiteral("Address ") + a +
                           QStringLiteral(" read remote signaling information failed!"),
                 MsgKind::Red);
  LiveNextAddress();
}

void TForm_Main::LivePollStep01(uint8_t a) {
  const int idx = TestAdrIdx;
  const AdrStep step = TestAdrStep[idx];
  setGridCellText(SGrid_MultiPacksWork, 0, idx, QStringLiteral("PACK_") + QString::number(idx + 1));
  setGridCellText(SGrid_MultiPacksWork, 1, idx, QString::number(a));
  if (!TtFrameSend(Context->Link, a, step == AdrStep::Analog ? 0x42 : 0x44, 0, nullptr)) {
    HintInfoDisp(LineStatusText(LineStatus::SendFailed, Context->LanguageFlg), MsgKind::Black);
    return; // the timer stays off: the poll halts until restarted
  }
  ++TxCnt[idx];
  static uint8_t info[kCommRxBufferSize];
  uint8_t adr = 0, rtn = 0;
  const uint16_t got = TtReplyRead(Context->Link, adr, rtn, PollTtWaitMs, info, kCommRxBufferSize);
  Timer_BatInfo->start();
  if (!(got & 0x8000) || adr != a) {
    if (++MissCnt >= 3)
      LiveReadFailed(a, step, true);
    return;
  }
  ++RxCnt[idx];
  if (rtn != 0) {
    LiveReadFailed(a, step, false);
    return;
  }
  const int len = got & 0x7FFF;
  live::PackDecode &pack = Live->pack;
  if (step == AdrStep::Analog) {
    const live::DecodeStatus st = live::decodeAnalog(info, len, a, Live->custom, Context->EnglishOSFlg, pack);
    if (st != live::DecodeStatus::Ok) {
      LiveReadFailed(a, AdrStep::Analog,
                     false); // a reply that cannot be decoded whole counts as a failed read
      return;
    }
    MissCnt = 0;
    LiveWorkGridSync();
    TestAdrStep[idx] = AdrStep::Alarm;
    return;
  }
  const live::DecodeStatus st = live::decodeAlarm(info, len, Context->LanguageFlg, pack);
  LiveWorkGridSync();
  switch (st) {
  case live::DecodeStatus::Ok:
  case live::DecodeStatus::TempCountMismatch:
    MissCnt = 0;
    TestAdrStep[idx] = AdrStep::Version;
    break;
  case live::DecodeStatus::CellCountMismatch: // dropped without a message
    LiveNextAddress();
    break;
  default:
    LiveReadFailed(a, AdrStep::Alarm, false);
    break;
  }
}

void TForm_Main::LivePollStep2(uint8_t a) {
  const int idx = TestAdrIdx;
  const uint8_t zero = 0;
  if (!Rs485FrameSend(Context->Link, a, 0x33, 1, &zero)) {
    HintInfoDisp(LineStatusText(LineStatus::SendFailed, Context->LanguageFlg), MsgKind::Red);
    return;
  }
  ++TxCnt[idx];
  uint8_t payload[kCommRxBufferSize];
  uint8_t adr = 0, cmd = 0;
  const uint16_t got = Rs485ReplyRead(Context->Link, adr, cmd, PollVersionWaitMs, payload);
  Timer_BatInfo->start();
  const QString as = QString::number(a);
  if (!(got & 0x8000) || adr != a) {
    if (++MissCnt >= 3) {
      HintInfoDisp(Context->LanguageFlg
                       ? QString::fromUtf8("地址 ") + as + QString::fromUtf8("读取版本号失败!")
                       : QStringLiteral("Address ") + as + QStringLiteral(" read version number failed!"),
                   MsgKind::Red);
      LiveNextAddress();
    }
    return;
  }
  ++RxCnt[idx];
  if (cmd != 0x33) {
    HintInfoDisp(Context->LanguageFlg
                     ? QString::fromUtf8("地址 ") + as + QString::fromUtf8(" 读取版本号失败!")
                     : QStringLiteral("Failed to read version number for address ") + as +
                           QStringLiteral(" !"),
                 MsgKind::Red);
    LiveNextAddress();
    return;
  }
  MissCnt = 0;
  const QString text =
      QStringLiteral("BMS: ") +
      live::decodeVersion(payload, got & 0x7FFF, QTextCodec::codecForName(Codec().codecName()));
  Label_BmsVer->setText(text);
  // 8 pixels per character, or the text's own width where this system's font is wider.
  Label_BmsVer->resize(qMax(8 * int(text.size()), Label_BmsVer->sizeHint().width()), Label_BmsVer->height());
  TestAdrStep[idx] = AdrStep::Publish;
}

void TForm_Main::LivePollPublish(uint32_t tickStart) {
  const int idx = TestAdrIdx;
  const QDateTime now = Now();
  const QDate d = now.date();
  const QTime t = now.time();
  setGridCellText(SGrid_MultiPacksWork, 5, idx,
                  QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", d.year(), d.month(), d.day(), t.hour(),
                                    t.minute(), t.second()));
  setGridCellText(SGrid_MultiPacksWork, 2, idx, QString::asprintf("%u/%u", RxCnt[idx], TxCnt[idx]));
  TestAdrStep[idx] = AdrStep::Analog;
  BatImageStatusDisp(live::runStateOfCurrent(SummaryValue[live::kSumRunCurrent]),
                     SummaryValue[live::kSumSoc]);
  PackSummaryDisp(0);
  LastGoodTick = tickStart;
  Timer_ClrBatInfo->start();
  REditAlarmInfoDisp(AlarmInfoText);
  REditProtectInfoDisp(ProtectInfoText);
  DMOS_State(MosStatus & 0x01);
  CMOS_State((MosStatus >> 1) & 0x01);
  LCMOS_State((MosStatus >> 2) & 0x01);
  HMOS_State((MosStatus >> 3) & 0x01);
  SavedRowCnt = PackRowCnt;
  PackInfoDispAndRecord(TestAdrIdx, 0);
  ++TestAdrIdx;
  Timer_BatInfo->start();
}

// Copies the decode results into the single-pack work grid and the window's fields.
void TForm_Main::LiveWorkGridSync() {
  const live::PackDecode &p = Live->pack;
  for (int r = 0; r < p.packRowCnt && r < SGrid_SinglePackWork->rowCount(); ++r) {
    const live::WorkRow &row = p.rows[r];
    setGridCellText(SGrid_SinglePackWork, r, 0, row.cn);
    setGridCellText(SGrid_SinglePackWork, r, 1, row.en);
    setGridCellText(SGrid_SinglePackWork, r, 2, row.value);
    setGridCellText(SGrid_SinglePackWork, r, 3, row.unit);
  }
  PackRowCnt = p.packRowCnt;
  MaxCellRow = p.maxCellRow;
  MinCellRow = p.minCellRow;
  CurPackAdr = p.curPackAdr;
  MosStatus = p.mosStatus;
  for (int i = 0; i < live::kSummaryValueCnt; ++i)
    SummaryValue[i] = p.summary[i];
  AlarmInfoText = p.alarmInfoText;
  ProtectInfoText = p.protectInfoText;
}

void TForm_Main::Timer_ClrBatInfoTimer() {
  const uint32_t now = GetTickCnt();
  if (!IsTickTimeOut(LastGoodTick, now, StaleClearMs))
    return;
  PackSummaryDisp(1);
  BatImageStatusDisp(0, 0);
  REditAlarmInfoDisp(QString());
  REditProtectInfoDisp(QString());
  DMOS_State(0);
  CMOS_State(0);
  HMOS_State(0);
  LCMOS_State(0);
  PackInfoDispAndRecord(TestAdrIdx, 1);
  LastGoodTick = now;
  Timer_ClrBatInfo->stop();
}
