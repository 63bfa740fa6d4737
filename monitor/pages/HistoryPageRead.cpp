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
int64_t leadingInt(const QString &text) {
  int i = 0;
  const int n = text.size();
  while (i < n && text[i].isSpace())
    ++i;
  bool negative = false;
  if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
    negative = text[i++] == QLatin1Char('-');
  int64_t v = 0;
  for (; i < n && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i)
    v = qMin<int64_t>(v * 10 + (text[i].unicode() - '0'), INT64_C(1) << 40);
  return negative ? -v : v;
}

} // namespace

// This undoes the locking done at read start: the button reads Start again and both combos are
// re-enabled.
void HistoryPage::HD_RBEStopDisp() {
  But_HD_RBEStart->setText(Tr("开始", "Start"));
  CBox_TargetAdrH->setEnabled(true);
  CBox_HD_AppID->setEnabled(true);
}

void HistoryPage::HD_ConsumeTimeDisp(uint32_t ms) {
  // Milliseconds are shown as seconds with three decimals, so 1234 becomes "1.234 s".
  const QString text =
      Tr("耗时: ", "Time consuming: ") + QString::asprintf("%.3f", ms * 0.001) + QStringLiteral(" s");
  QLabel *label = Label_HD_ConsumeTime;
  label->setText(text);
  // The label is widened to 10 px per encoded byte of the text, and it never shrinks below its
  // current width.
  label->resize(qMax(10 * Codec().byteLength(text), label->width()), label->height());
}

void HistoryPage::HDCsvSave() {
  const HDReadMachine &m = History.reader;
  // This writes the collected lines together with the address option, the target address and the
  // app that was read.
  HDCsvFileSave(host_, History.reader.lines, AddressOption(), RtdsTgtAdr, m.app);
}

namespace {
// "1019, 1930-1932": the runs, at most kShownRuns of them.
QString HDRunsText(const std::vector<HDEntryRun> &runs) {
  // For example, runs {1019,1019} and {1930,1932} give "1019, 1930-1932"; with 25 runs, only the
  // first 20 are shown, followed by "...".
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

// A read that is not whole never shows a full bar: the count over last - first fills it one entry
// early.
void HDProgressShort(QProgressBar *bar) {
  // For example, with entries 0 to 100 the span is 100, so 100 received entries already give 100%
  // although 101 were asked; a bar at its maximum is pulled back to 99.
  if (bar->value() >= bar->maximum())
    bar->setValue(bar->maximum() - 1);
}
} // namespace

// What the file lacks of the asked entries: named where their numbers are certain, else counted.
void HistoryPage::HDMissingReport() {
  const HDReadMachine &m = History.reader;
  // Nothing is reported when no entry is missing or when none is certainly held.
  if (m.missingCount() <= 0 || m.certainCount() == 0)
    return; // nothing held: the message before says so
  const QString text =
      m.missingPlacesKnown()
          ? Tr("读取历史数据: %1 个条目中收到 %2 个; 缺少 %3", "Read historical data: %2 of %1 entries; missing %3")
                .arg(m.askedCount())
                .arg(m.recvEntryCnt)
                .arg(HDRunsText(m.missing()))
          : Tr("读取历史数据: %1 个条目中收到 %2 个; 缺少 %3 个条目, 位置未知!",
               "Read historical data: %2 of %1 entries; %3 entries missing, their places are not known!")
                .arg(m.askedCount())
                .arg(m.recvEntryCnt)
                .arg(m.missingCount());
  host_.serviceReport(MsgPane::HDInfo, text, MsgKind::Red);
}

// A read ended by itself: its message, the buttons, the file.
void HistoryPage::HDReadFinish() {
  // The outcome is read from m.end. The cases that break fall through to the shared tail below,
  // which reports the missing entries, shortens the bar and saves whatever was received.
  HDReadMachine &m = History.reader;
  HD_RBEStopDisp();
  switch (m.end) {
  case HDReadEnd::Complete:
    // Only a whole read fills the bar and saves at once; a complete read with gaps breaks into the
    // shared tail.
    if (m.whole()) {
      PBar_HD_ERP->setValue(PBar_HD_ERP->maximum());
      host_.serviceReport(MsgPane::HDInfo, Tr("读取历史数据完成!", "Read historical data complete!"),
                          MsgKind::Orange);
      HDCsvSave();
      return;
    }
    break; // some blocks carried no entry: said below
  case HDReadEnd::StoreEnded: {
    // The store has no more entries in the range: every one it has is in the file, unless some of
    // its blocks carried none. Which numbers they bear is not said: a store may count from 0 or 1.
    const int64_t held = m.certainCount();
    // When the held count equals the received count, every held entry is in the file; otherwise
    // the difference is the number of blocks that carried no entry.
    if (held == m.recvEntryCnt)
      host_.serviceReport(MsgPane::HDInfo,
                          Tr("读取历史数据: 存储只有所请求的 %2 个条目中的 %1 个; 这 %1 个都已在文件中",
                             "Read historical data: the store holds %1 of the %2 asked entries; all %1 are "
                             "in the file")
                              .arg(held)
                              .arg(m.askedCount()),
                          MsgKind::Orange);
    else
      host_.serviceReport(MsgPane::HDInfo,
                          Tr("读取历史数据: 存储只有所请求的 %2 个条目中的 %1 个; 其中 %3 个数据块没有条目!",
                             "Read historical data: the store holds %1 of the %2 asked entries; %3 of its "
                             "blocks carry no entry!")
                              .arg(held)
                              .arg(m.askedCount())
                              .arg(held - m.recvEntryCnt),
                          MsgKind::Red);
    HDProgressShort(PBar_HD_ERP);
    // The file is written only when at least one entry arrived.
    if (m.recvEntryCnt > 0)
      HDCsvSave();
    return;
  }
  case HDReadEnd::Refused:
    // A refusal reports the range and the reply code, then returns without writing the file.
    host_.serviceReport(MsgPane::HDInfo,
                        Tr("读取历史数据失败: 存储拒绝了条目 %1 到 %2 (应答码 %3)!",
                           "Read historical data failed: the store refused entries %1 to %2 (reply code %3)!")
                            .arg(m.entryFrom)
                            .arg(m.entryTo)
                            .arg(m.refusedCode),
                        MsgKind::Red);
    HDProgressShort(PBar_HD_ERP);
    return;
  case HDReadEnd::Misfit:
    host_.serviceReport(MsgPane::HDInfo,
                        Tr("读取历史数据失败: 数据块与配置文件不符: 应为 %1 个数据字节, 收到 %2 个!",
                           "Read historical data failed: the data blocks do not fit the configuration: "
                           "%1 data bytes expected, %2 received!")
                            .arg(m.misfitExpected)
                            .arg(m.misfitReceived),
                        MsgKind::Red);
    break;
  case HDReadEnd::NoSelect:
    host_.serviceReport(
        MsgPane::HDInfo,
        Tr("读取历史数据失败: %1 次请求无应答，只完成接收 %2 个条目!",
           "Read historical data failed: no answer to %1 requests, only %2 entries are received!")
            .arg(m.timings.tries)
            .arg(m.recvEntryCnt),
        MsgKind::Red);
    break;
  case HDReadEnd::NoProgress:
    host_.serviceReport(MsgPane::HDInfo,
                        Tr("读取历史数据失败: 连续 %1 次传输没有带来新条目，只完成接收 %2 个条目!",
                           "Read historical data failed: %1 transfers in a row brought no new entry, only %2 "
                           "entries are received!")
                            .arg(m.timings.tries)
                            .arg(m.recvEntryCnt),
                        MsgKind::Red);
    break;
  case HDReadEnd::SendFailed:
    // The general send-failure status is reported first, then the count of entries received.
    ServiceReportStatus(host_, MsgPane::HDInfo, ServiceStatus::SendFailed, MsgKind::Red);
    host_.serviceReport(MsgPane::HDInfo,
                        Tr("读取历史数据失败，只完成接收 %1 个条目!",
                           "Read historical data failed, only %1 entries are received!")
                            .arg(m.recvEntryCnt),
                        MsgKind::Red);
    break;
  case HDReadEnd::None:
    // With no end reason recorded, nothing is reported or saved.
    return;
  }
  HDMissingReport();
  HDProgressShort(PBar_HD_ERP);
  if (m.recvEntryCnt > 0)
    HDCsvSave(); // what is certain is kept
}

// The order matters: the report comes first, then the progress is forced so the final counts
// appear, then the bar is shortened. Only after that does endRead run, the file get saved and the
// timer stop.
void HistoryPage::HDReadStopAndSave(HDStopReason reason) {
  HDReadMachine &m = History.reader;
  HD_RBEStopDisp();
  const QString text =
      reason == HDStopReason::NewConfiguration
          ? Tr("读取已停止: 打开了新的配置文件，只完成接收 %1 个条目!",
               "Read stopped: a new configuration was opened, only %1 entries are received!")
          : Tr("手动停止，只完成接收 %1 个条目!", "Manual stop, only %1 entries are received!");
  host_.serviceReport(MsgPane::HDInfo, text.arg(m.recvEntryCnt), MsgKind::Red);
  HDMissingReport();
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
    // A running read is gated at the host before it is stopped and saved.
    host_.serviceGate();
    HDReadStopAndSave();
    return;
  }
  // Nothing starts unless HDReady accepts the host state and the configuration-loaded flag.
  if (!HDReady(host_, HDCfgLoadFlg))
    return;
  const int app = CBox_HD_AppID->currentIndex();
  // The size check applies only to an index within the loaded apps.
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
  // Entry numbers travel as 24 bits: a number that does not fit would read another range.
  for (QLineEdit *edit : {Edit_HD_EF, Edit_HD_TO}) {
    if (HDEntryNumberFits(leadingInt(edit->text())))
      continue;
    host_.serviceReport(MsgPane::HDInfo,
                        Tr("拒绝读取历史数据: 条目 %1 超出请求的 24 位 (0 到 %2)!",
                           "Read historical data refused: entry %1 does not fit the 24 bits of a request "
                           "(0 to %2)!")
                            .arg(edit->text().trimmed())
                            .arg(kHDMaxEntryNumber),
                        MsgKind::Red);
    return;
  }
  // The address and app combos stay locked for the whole read, so neither can change while it
  // runs.
  CBox_TargetAdrH->setEnabled(false);
  CBox_HD_AppID->setEnabled(false);
  But_HD_RBEStart->setText(Tr("停止", "Stop"));
  HDCsvMemo->hide();
  HDCsvMemo->clear();
  m.beginRead(History.cfg, static_cast<uint16_t>(app), static_cast<int32_t>(leadingInt(Edit_HD_EF->text())),
              static_cast<int32_t>(leadingInt(Edit_HD_TO->text())), host_.serviceChinese(), host_.serviceTick(), History.csvFolder);
  PBar_HD_ERP->setValue(0);
  // Elapsed time restarts at zero, and a forced draw shows the zeroed counters at once.
  History.elapsedMs = 0;
  HDProgressShow(host_.serviceTick(), true);
  // The timer is single-shot in effect: each tick stops it and starts it again with the delay from
  // nextTickMs.
  History.Timer_HD_Coll->start(static_cast<int>(m.nextTickMs(host_.serviceTick(), History.collIntervalMs)));
}

void HistoryPage::HDProgressShow(uint32_t now, bool force) {
  // Without force, drawing is paced by progressPace, so fast ticks skip redraws.
  if (!History.progressPace.due(now, force))
    return;
  const HDReadMachine &m = History.reader;
  HD_ConsumeTimeDisp(History.elapsedMs);
  Edit_HD_NOECR->setText(QString::number(m.recvEntryCnt));
  // An empty span (entryTo equal to entryFrom) leaves the bar untouched, which avoids dividing by
  // zero.
  if (m.entryTo != m.entryFrom) {
    const uint32_t span = static_cast<uint32_t>(m.entryTo) - static_cast<uint32_t>(m.entryFrom);
    // The product is taken in 64 bits; for example, entries 0 to 200 with 50 received give 5000 /
    // 200 = 25%.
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
  // Unsigned subtraction keeps the elapsed time right even when the tick counter wraps.
  History.elapsedMs = now - m.elapsedFromTick;
  History.Timer_HD_Coll->stop();
  // Once the read is no longer running, the tick only shows the final time and unlocks the combos.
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
  // Besides drawing the progress, this flushes the window's pending repaints, so the drawing shows
  // while the request is still out.
  const auto whileSent = [&] {
    shown = true;
    HDProgressShow(now, false);
    QCoreApplication::sendPostedEvents(window(), QEvent::UpdateRequest);
  };
  // HDReadTick may return store information, which is displayed as it arrives.
  if (const std::optional<HDStoreInfo> info = HDReadTick(m, line, now, whileSent))
    HDStoreInfoShow(*info);
  // The progress is drawn here if the tick sent nothing, and it is forced once the read has ended.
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
  // The app index is narrowed to 8 bits for the command.
  const uint8_t app = static_cast<uint8_t>(CBox_HD_AppID->currentIndex());
  CBox_TargetAdrH->setEnabled(false);
  CBox_HD_AppID->setEnabled(false);
  HDLine line = HistoryLine();
  HDManualCommand(host_, line, item, app);
  // After the command, the combos are unlocked only if no read is running, because a read keeps
  // them locked.
  const bool reading = History.reader.running();
  CBox_TargetAdrH->setEnabled(!reading);
  CBox_HD_AppID->setEnabled(!reading);
}
