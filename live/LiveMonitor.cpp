/*
 * Drives LivePollRun from pollTimer. Each tick stops the timer and runs one poll step. When a pack
 * is published, the tick copies its decoded values into that sequence index's column of values_,
 * writes its record and starts staleTimer. staleTick later blanks the column of the index polled
 * next once the poll says stale data is due. headings_ follows the last publish or stale clearing
 * and labels the record columns; stop() only sets a flag, so the poll ends at its following tick.
 */
#include "LiveMonitor.h"

#include "AnsiCodec.h"
#include "Tick.h"

#include <QTextCodec>

namespace live {

QStringList packColumnHeadings(bool chinese, const PackDecode &pack, int rowCnt) {
  static const char *const kHeadCn[kPackHeadingRows] = {"序号",    "地址",       "通讯(Rx|Tx)",
                                                        "PCB条码", "电池包条码", "时间"};
  static const char *const kHeadEn[kPackHeadingRows] = {"SN",           "Addr",        "Comm(Rx|Tx)",
                                                        "PACK_BARCODE", "PCB_BARCODE", "DateTime"};
  QStringList headings;
  for (int r = 0; r < kPackHeadingRows; ++r)
    headings << QString::fromUtf8(chinese ? kHeadCn[r] : kHeadEn[r]);
  // The value headings stop at rowCnt and at the 100 work rows, so the list has at most 6 + rowCnt
  // lines.
  for (int r = 0; r < rowCnt && r < kWorkGridRows; ++r) {
    const WorkRow &row = pack.rows[size_t(r)];
    QString label = chinese ? row.cn : row.en;
    if (!row.unit.isEmpty())
      label += QStringLiteral("(") + row.unit + QStringLiteral(")");
    headings << label;
  }
  return headings;
}

LiveMonitor::LiveMonitor(CommLink &link, const LiveMonitorEnv &env, QObject *parent)
    : QObject(parent), link_(link), env_(env) {
  pollTimer.setObjectName(QStringLiteral("Timer_BatInfo"));
  // The idle interval holds until start() switches to kPollIntervalMs.
  pollTimer.setInterval(kPollIntervalIdleMs);
  staleTimer.setObjectName(QStringLiteral("Timer_ClrBatInfo"));
  staleTimer.setInterval(kStaleCheckMs);
  connect(&pollTimer, &QTimer::timeout, this, [this] { pollTick(); });
  connect(&staleTimer, &QTimer::timeout, this, [this] { staleTick(); });
}

uint32_t LiveMonitor::tickNow() const {
  return env_.tickMs ? env_.tickMs() : GetTickCnt();
}

QDateTime LiveMonitor::now() const {
  return env_.now ? env_.now() : QDateTime::currentDateTime();
}

bool LiveMonitor::chinese() const {
  // Without a language function the texts are English.
  return env_.chinese && env_.chinese();
}

PollSettings LiveMonitor::settings() const {
  PollSettings s;
  s.chinese = chinese();
  s.englishOs = env_.englishOs;
  // The QTextCodec is looked up by the AnsiCodec's name; without an AnsiCodec it stays null.
  s.codec = env_.codec ? QTextCodec::codecForName(env_.codec->codecName()) : nullptr;
  return s;
}

// ---- running ----

void LiveMonitor::start() {
  stopped_ = false;
  pollTimer.setInterval(kPollIntervalMs);
  pollTimer.start();
  active_ = true;
}

void LiveMonitor::resume() {
  // stopped_ is not cleared here, so after stop() the next tick still ends the poll.
  pollTimer.start();
}

void LiveMonitor::hold() {
  pollTimer.stop();
}

bool LiveMonitor::stop() {
  // The timer keeps running; pollTick sees stopped_ and leaves it off.
  const bool wasRunning = !stopped_;
  stopped_ = true;
  active_ = false;
  return wasRunning;
}

void LiveMonitor::timersStop() {
  pollTimer.stop();
  staleTimer.stop();
}

// ---- records ----

void LiveMonitor::setRecordsPerFileItem(int item) {
  if (item >= 0 && item < int(sizeof kRecordsPerFileTable / sizeof kRecordsPerFileTable[0]))
    recordsPerFile_ = kRecordsPerFileTable[item];
}

void LiveMonitor::recordsInit() {
  recordsPerFile_ = kRecordsPerFileTable[kRecordsPerFileStartIndex];
  poll_.countersReset();
}

SafeFileStatus LiveMonitor::telemetryCustomLoad() {
  SafeFileStatus status = SafeFileStatus::NotFound;
  // Without a codec the file is not read and poll_.custom keeps its current rows.
  if (env_.codec)
    loadTelemetryCustom(env_.folder, *env_.codec, poll_.custom, &status);
  return status;
}

// ---- each pack's last values ----

QString LiveMonitor::value(int index, int row) const {
  if (index < 0 || index >= kSequenceMax || row < 0 || row >= kWorkGridRows)
    return QString();
  return values_[size_t(index)][size_t(row)];
}

void LiveMonitor::valuesClear() {
  for (int i = 1; i < kSequenceMax; ++i)
    values_[size_t(i)].fill(QString());
}

// ---- ticks ----

void LiveMonitor::pollTick() {
  // Stopping first keeps one step from overlapping the next; only Exchanged and Published start
  // the timer again.
  pollTimer.stop();
  if (stopped_)
    return;
  const PollTick tick = LivePollRun(poll_, link_, tickNow(), settings());
  if (tick.polled && (tick.step == AdrStep::Analog || tick.step == AdrStep::Alarm) &&
      tick.index < kSequenceMax) {
    // Both rows are set on every analog or alarm step, so a column names its pack before its first
    // publish.
    values_[size_t(tick.index)][kRowPackName] = QStringLiteral("PACK_") + QString::number(tick.index + 1);
    values_[size_t(tick.index)][kRowAddress] = QString::number(tick.address);
  }
  emit ticked(tick);
  for (const PollMessage &m : tick.messages)
    emit report(m.text, m.kind);
  switch (tick.end) {
  case TickEnd::Exchanged:
    pollTimer.start();
    break;
  case TickEnd::Published: {
    const QDateTime when = now();
    // The column is filled before published is emitted, so observers see the new values; the
    // record is then written from the same column.
    publishTake(tick, when);
    emit published(tick);
    // Each publish starts the stale check again.
    staleTimer.start();
    recordWrite(tick.index, when);
    pollTimer.start();
    break;
  }
  default: // the poll stays off: an empty sequence, or a line that cannot carry the request
    break;
  }
}

// The published pack's counters, time and values into its column, and the headings of the moment.
void LiveMonitor::publishTake(const PollTick &tick, const QDateTime &when) {
  const int rows = qMin<int>(poll_.packRowCnt, kWorkGridRows);
  // Headings are rebuilt even for an index past the columns, so they always follow the latest
  // publish.
  headings_ = packColumnHeadings(chinese(), poll_.pack, poll_.packRowCnt);
  if (tick.index >= kSequenceMax)
    return;
  std::array<QString, kWorkGridRows> &column = values_[size_t(tick.index)];
  const QDate d = when.date();
  const QTime t = when.time();
  // Local time as YYYY-MM-DD hh:mm:ss.
  column[kRowTime] = QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", d.year(), d.month(), d.day(),
                                       t.hour(), t.minute(), t.second());
  column[kRowCounters] = QString::asprintf("%u/%u", tick.rxCnt, tick.txCnt);
  for (int r = 0; r < rows && kRowFirstValue + r < kWorkGridRows; ++r)
    column[size_t(kRowFirstValue + r)] = poll_.pack.rows[size_t(r)].value;
}

// The record: rows 1 .. n + 5 of the index's column under the headings of the publish.
void LiveMonitor::recordWrite(int index, const QDateTime &when) {
  if (!recording_ || index >= kSequenceMax)
    return;
  // Example: 34 pack rows give last = 39, so rows 1 to 39 are written; row 0, the pack name, is
  // left out.
  const int last = poll_.packRowCnt + kRowFirstValue - 1;
  QStringList headers, values;
  for (int r = 1; r <= last; ++r) {
    // A heading missing from the list is written as an empty string.
    headers << headings_.value(r);
    values << value(index, r);
  }
  RecordFailure failure;
  const RecordResult result = poll_.records.record(
      index, poll_.testAdrSeq[index], env_.folder, when, recordsPerFile_, headers, values,
      env_.codec ? QTextCodec::codecForName(env_.codec->codecName()) : nullptr, &failure);
  // Only FailedReport reaches the status line; other results stay silent.
  if (result == RecordResult::FailedReport)
    emit report(recordFailedText(failure, chinese()), MsgKind::Red);
}

void LiveMonitor::staleTick() {
  // Until stale data is due, the timer keeps checking every kStaleCheckMs.
  if (!poll_.staleDue(tickNow()))
    return;
  // The index polled next is blanked, over the rows of the pack polled now.
  const int index = poll_.testAdrIdx;
  if (index < kSequenceMax)
    for (int r = 0; r < qMin<int>(poll_.packRowCnt, kWorkGridRows) && kRowFirstValue + r < kWorkGridRows; ++r)
      values_[size_t(index)][size_t(kRowFirstValue + r)].clear();
  // Here the headings use savedRowCnt, not packRowCnt.
  headings_ = packColumnHeadings(chinese(), poll_.pack, poll_.savedRowCnt);
  emit staleCleared();
  // After one clearing the check stays off until the next publish starts it.
  staleTimer.stop();
}

} // namespace live
