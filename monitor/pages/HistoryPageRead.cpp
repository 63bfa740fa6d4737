// History page: reading one app entry by entry into a CSV file, and the manual commands.
#include "HistoryPage.h"

#include "AnsiCodec.h"
#include "HDCfgOpen.h"
#include "HDCsvFile.h"
#include "HDManualCommand.h"
#include "ServiceExchange.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStringList>
#include <QTimer>

namespace {
// Leading blanks and a sign allowed, digits up to the first other character, 0 without digits.
int32_t leadingInt(const QString &text) {
  int i = 0;
  const int n = text.size();
  while (i < n && text[i].isSpace())
    ++i;
  bool negative = false;
  if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
    negative = text[i++] == QLatin1Char('-');
  int64_t v = 0;
  for (; i < n && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i)
    v = qMin<int64_t>(v * 10 + (text[i].unicode() - '0'), INT32_MAX);
  return static_cast<int32_t>(negative ? -v : v);
}

} // namespace

void HistoryPage::HD_RBEStopDisp() {
  But_HD_RBEStart->setText(Tr("开始", "Start"));
  CBox_TargetAdrH->setEnabled(true);
  CBox_HD_AppID->setEnabled(true);
}

void HistoryPage::HD_ConsumeTimeDisp(uint32_t ms) {
  const QString text =
      Tr("耗时: ", "Time consuming: ") + QString::asprintf("%.3f", ms * 0.001) + QStringLiteral(" s");
  QLabel *label = Label_HD_ConsumeTime;
  label->setText(text);
  label->resize(qMax(10 * Codec().byteLength(text), label->width()), label->height());
}

// The entries read again go to their places first, so the file is in entry order.
void HistoryPage::HDCsvSave() {
  HDReadMachine &m = History.reader;
  QString error;
  if (!m.mergeRecovered(error))
    host_.serviceReport(MsgPane::HDInfo,
                        Tr("补读的条目未能并入: ", "The entries read again could not be merged: ") + error,
                        MsgKind::Red);
  HDCsvFileSave(host_, m.lines, AddressOption(), RtdsTgtAdr, m.app);
}

namespace {
// "1019, 1930-1932": the runs, at most kShownRuns of them.
QString HDRunsText(const std::vector<HDEntryRun> &runs) {
  constexpr size_t kShownRuns = 20;
  QStringList parts;
  for (size_t i = 0; i < runs.size() && i < kShownRuns; ++i)
    parts << (runs[i].first == runs[i].last
                  ? QString::number(runs[i].first)
                  : QString::number(runs[i].first) + QLatin1Char('-') + QString::number(runs[i].last));
  if (runs.size() > kShownRuns)
    parts << QStringLiteral("...");
  return parts.join(QStringLiteral(", "));
}
} // namespace

namespace {
// A read that is not whole never shows a full bar: the count over last - first fills it one entry
// early.
void HDProgressShort(QProgressBar *bar) {
  if (bar->value() >= bar->maximum())
    bar->setValue(bar->maximum() - 1);
}
} // namespace

// A read ended by itself: its message, the buttons, the file.
void HistoryPage::HDReadFinish() {
  HDReadMachine &m = History.reader;
  HD_RBEStopDisp();
  switch (m.end) {
  case HDReadEnd::Complete: {
    QString error;
    const bool merged = m.mergeRecovered(error);
    if (!merged)
      host_.serviceReport(MsgPane::HDInfo,
                          Tr("补读的条目未能并入: ", "The entries read again could not be merged: ") + error,
                          MsgKind::Red);
    const int64_t asked = m.askedCount(), received = m.recvEntryCnt;
    if (m.whole()) {
      PBar_HD_ERP->setValue(PBar_HD_ERP->maximum());
      host_.serviceReport(MsgPane::HDInfo, Tr("读取历史数据完成!", "Read historical data complete!"),
                          MsgKind::Orange);
      HDCsvSave();
      return;
    }
    HDProgressShort(PBar_HD_ERP);
    if (received > asked) {
      host_.serviceReport(MsgPane::HDInfo,
                          Tr("读取历史数据: 请求 %1 个条目, 却收到 %2 个!",
                             "Read historical data: %2 entries received where %1 were asked for!")
                              .arg(asked)
                              .arg(received),
                          MsgKind::Red);
    } else if (m.missingPlacesKnown()) {
      // Said only now: the entries lost on the line were asked for again and these did not come.
      host_.serviceReport(MsgPane::HDInfo,
                          Tr("读取历史数据: %1 个条目中收到 %2 个; 缺少 %3",
                             "Read historical data: %2 of %1 entries; missing %3")
                              .arg(asked)
                              .arg(received)
                              .arg(HDRunsText(m.missing())),
                          MsgKind::Red);
    } else {
      // Where they belong cannot be told for certain: the file holds what arrived, in order.
      host_.serviceReport(MsgPane::HDInfo,
                          Tr("读取历史数据: %1 个条目中收到 %2 个; 缺少 %3 个条目, 位置未知!",
                             "Read historical data: %2 of %1 entries; %3 entries missing, their places "
                             "are not known!")
                              .arg(asked)
                              .arg(received)
                              .arg(m.missingCount()),
                          MsgKind::Red);
    }
    HDCsvSave();
    return;
  }
  case HDReadEnd::Refused:
    host_.serviceReport(MsgPane::HDInfo,
                        Tr("读取历史数据失败: 存储拒绝了条目 %1 到 %2 (应答码 %3)!",
                           "Read historical data failed: the store refused entries %1 to %2 (reply code %3)!")
                            .arg(m.entryFrom)
                            .arg(m.entryTo)
                            .arg(m.refusedCode),
                        MsgKind::Red);
    break;
  case HDReadEnd::Misfit:
    host_.serviceReport(MsgPane::HDInfo,
                        Tr("读取历史数据失败: 数据块与配置文件不符: 应为 %1 个数据字节, 收到 %2 个!",
                           "Read historical data failed: the data blocks do not fit the configuration: "
                           "%1 data bytes expected, %2 received!")
                            .arg(m.misfitExpected)
                            .arg(m.misfitReceived),
                        MsgKind::Red);
    break;
  case HDReadEnd::GaveUp:
    host_.serviceReport(
        MsgPane::HDInfo,
        Tr("读取历史数据失败: %1 次请求无应答，只完成接收 %2 个条目!",
           "Read historical data failed: no answer to %1 requests, only %2 entries are received!")
            .arg(m.timings.tries)
            .arg(m.recvEntryCnt),
        MsgKind::Red);
    break;
  case HDReadEnd::SendFailed:
    ServiceReportStatus(host_, MsgPane::HDInfo, ServiceStatus::SendFailed, MsgKind::Red);
    host_.serviceReport(MsgPane::HDInfo,
                        Tr("读取历史数据失败，只完成接收 %1 个条目!",
                           "Read historical data failed, only %1 entries are received!")
                            .arg(m.recvEntryCnt),
                        MsgKind::Red);
    break;
  case HDReadEnd::None:
    return;
  }
  HDProgressShort(PBar_HD_ERP);
  if (m.lines.size() > 1)
    HDCsvSave(); // what was collected is kept
}
void HistoryPage::HDReadStopAndSave(HDStopReason reason) {
  HDReadMachine &m = History.reader;
  HD_RBEStopDisp();
  const QString text =
      reason == HDStopReason::NewConfiguration
          ? Tr("读取已停止: 打开了新的配置文件，只完成接收 %1 个条目!",
               "Read stopped: a new configuration was opened, only %1 entries are received!")
          : Tr("手动停止，只完成接收 %1 个条目!", "Manual stop, only %1 entries are received!");
  host_.serviceReport(MsgPane::HDInfo, text.arg(m.recvEntryCnt), MsgKind::Red);
  HDProgressShow(host_.serviceTick(), true);
  HDProgressShort(PBar_HD_ERP);
  m.endRead();
  if (m.recvEntryCnt > 0)
    HDCsvSave();
  History.Timer_HD_Coll->stop();
}

void HistoryPage::But_HD_RBEStartClick() {
  HDReadMachine &m = History.reader;
  if (m.running()) {
    host_.serviceGate();
    HDReadStopAndSave();
    return;
  }
  if (!HDReady(host_, HDCfgLoadFlg))
    return;
  const int app = CBox_HD_AppID->currentIndex();
  if (app >= 0 && app < static_cast<int>(History.cfg.apps.size()) &&
      History.cfg.apps[app].totalBytes > kHDMaxEntryItemBytes) {
    // No block could carry its entries: the store would be asked in vain.
    host_.serviceReport(MsgPane::HDInfo,
                        Tr("拒绝读取历史数据: [%1] 的条目有 %2 个字节, 数据块最多容纳 %3 个!",
                           "Read historical data refused: an entry of [%1] holds %2 bytes, a data block "
                           "carries at most %3!")
                            .arg(CBox_HD_AppID->currentText())
                            .arg(History.cfg.apps[app].totalBytes)
                            .arg(kHDMaxEntryItemBytes),
                        MsgKind::Red);
    return;
  }
  CBox_TargetAdrH->setEnabled(false);
  CBox_HD_AppID->setEnabled(false);
  But_HD_RBEStart->setText(Tr("停止", "Stop"));
  HDCsvMemo->hide();
  HDCsvMemo->clear();
  m.beginRead(History.cfg, static_cast<uint16_t>(app), leadingInt(Edit_HD_EF->text()),
              leadingInt(Edit_HD_TO->text()), host_.serviceChinese(), host_.serviceTick(), History.csvFolder);
  PBar_HD_ERP->setValue(0);
  History.elapsedMs = 0;
  HDProgressShow(host_.serviceTick(), true);
  History.Timer_HD_Coll->start(static_cast<int>(m.nextTickMs(host_.serviceTick(), History.collIntervalMs)));
}

void HistoryPage::HDProgressShow(uint32_t now, bool force) {
  if (!History.progressPace.due(now, force))
    return;
  const HDReadMachine &m = History.reader;
  HD_ConsumeTimeDisp(History.elapsedMs);
  Edit_HD_NOECR->setText(QString::number(m.recvEntryCnt));
  if (m.entryTo != m.entryFrom) {
    const uint32_t span = static_cast<uint32_t>(m.entryTo) - static_cast<uint32_t>(m.entryFrom);
    const uint64_t percent = static_cast<uint64_t>(static_cast<uint32_t>(m.recvEntryCnt)) * 100u / span;
    // A progress bar repaints itself at once on a new value; here it is painted with the rest.
    PBar_HD_ERP->setUpdatesEnabled(false);
    PBar_HD_ERP->setValue(static_cast<int>(qMin<uint64_t>(percent, 100)));
    PBar_HD_ERP->setUpdatesEnabled(true);
  }
}

void HistoryPage::Timer_HD_CollTimer() {
  HDReadMachine &m = History.reader;
  const uint32_t now = host_.serviceTick();
  History.elapsedMs = now - m.elapsedFromTick;
  History.Timer_HD_Coll->stop();
  if (!m.running()) {
    HD_ConsumeTimeDisp(History.elapsedMs);
    CBox_TargetAdrH->setEnabled(true);
    CBox_HD_AppID->setEnabled(true);
    return;
  }
  HDLine line = HistoryLine();
  // The progress is drawn as a request goes out, while it crosses the line (what the replies so
  // far brought); a tick that awaits no reply draws after it, and the end is drawn whole.
  bool shown = false;
  const auto whileSent = [&] {
    shown = true;
    HDProgressShow(now, false);
    QCoreApplication::sendPostedEvents(window(), QEvent::UpdateRequest);
  };
  if (const std::optional<HDStoreInfo> info = HDReadTick(m, line, now, whileSent))
    HDStoreInfoShow(*info);
  if (!shown || !m.running())
    HDProgressShow(now, !m.running());
  if (!m.running())
    HDReadFinish();
  else if (m.timerOn())
    History.Timer_HD_Coll->start(static_cast<int>(m.nextTickMs(host_.serviceTick(), History.collIntervalMs)));
}

void HistoryPage::But_HD_OCExecuteClick() {
  const int item = CBox_HD_MOOC->currentIndex();
  if (!HDReady(host_, HDCfgLoadFlg))
    return;
  if (item < 0)
    return;
  const uint8_t app = static_cast<uint8_t>(CBox_HD_AppID->currentIndex());
  CBox_TargetAdrH->setEnabled(false);
  CBox_HD_AppID->setEnabled(false);
  HDLine line = HistoryLine();
  HDManualCommand(host_, line, item, app);
  const bool reading = History.reader.running();
  CBox_TargetAdrH->setEnabled(!reading);
  CBox_HD_AppID->setEnabled(!reading);
}
