#pragma once
// The live monitor: the poll step machine (LivePoll.h) with its two timers (the poll's tick and the
// stale-data check), its start and stop, the records per file, and each pack's last published
// values and headings, from which the record files are written. No widgets: the pages observe it
// through its signals and the status line shows what it reports. The clock is injectable and
// the timers' intervals may be set; the timer slots (pollTick, staleTick) may be called directly.
#include "LivePoll.h"
#include "MsgKind.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <array>
#include <cstdint>
#include <functional>

class AnsiCodec;
struct CommLink;

namespace live {

// Rows of a pack's column: the six heading rows, then one row per value of the pack.
enum PackColumnRow : int {
  kRowPackName = 0, // "PACK_" + (index + 1)
  kRowAddress = 1,
  kRowCounters = 2, // "received/sent"
  kRowTime = 5,     // the publish's date and time
  kRowFirstValue = 6,
};
constexpr int kPackHeadingRows = kRowFirstValue;

// Poll intervals: before the battery-information page was first shown, and from then on.
constexpr int kPollIntervalIdleMs = 1000;
constexpr int kPollIntervalMs = 200;
constexpr int kStaleCheckMs = 100;

// Column 0 of the pack grid: the six headings in the language, then for each of the first
// rowCnt value rows its name in the language and "(" + unit + ")" when it has one.
QStringList packColumnHeadings(bool chinese, const PackDecode &pack, int rowCnt);

struct LiveMonitorEnv {
  std::function<uint32_t()> tickMs; // millisecond tick; empty: GetTickCnt()
  std::function<QDateTime()> now;   // local wall clock; empty: the system's
  std::function<bool()> chinese;    // Chinese texts and headings
  bool englishOs = false;           // the system runs in English (the degree sign)
  const AnsiCodec *codec = nullptr; // code page of the record files and the version text
  QString folder;                   // the program's folder: "TelemetryCustom.ini", Pack_<n>/
};

class LiveMonitor : public QObject {
  Q_OBJECT
public:
  LiveMonitor(CommLink &link, const LiveMonitorEnv &env, QObject *parent = nullptr);

  // The test sequence, its counters, the decode results of the pack being polled, the record
  // chains and the poll's waits (tests shorten them).
  LivePoll &poll() { return poll_; }
  const LivePoll &poll() const { return poll_; }

  // ---- running ----
  // The poll runs from now at kPollIntervalMs (the battery-information page was opened).
  void start();
  // The poll's timer on again at its interval (a new sequence, a question answered); a stopped
  // poll ends at its next tick.
  void resume();
  // The poll's timer off until resume() (a question is asked).
  void hold();
  // Stops the poll at its next tick; true when it was running (its pending receive is then to
  // be ended).
  bool stop();
  // Both timers off (the program ends).
  void timersStop();
  bool active() const { return active_; }
  bool stopped() const { return stopped_; }

  // ---- records ----
  void setRecording(bool on) { recording_ = on; }
  bool recording() const { return recording_; }
  // Records per file: the entry of kRecordsPerFileTable at item (ignored outside the table).
  void setRecordsPerFileItem(int item);
  int recordsPerFile() const { return recordsPerFile_; }
  // Start-up: records per file as the list starts, the record chains and counters afresh.
  void recordsInit();
  // "TelemetryCustom.ini" of the program's folder; how it read (NotFound: no file).
  SafeFileStatus telemetryCustomLoad();

  // ---- each pack's last values ----
  // Text of row `row` of the column of sequence index `index` (empty outside the columns).
  QString value(int index, int row) const;
  // Empties every index's column but the first, whose values stay until its next publish.
  void valuesClear();
  // Column-0 texts of the last publish or stale clearing (rows 0 .. n + 5).
  const QStringList &headings() const { return headings_; }

  // ---- timer slots ----
  void pollTick();  // one tick of the poll
  void staleTick(); // the stale-data test

  QTimer pollTimer, staleTimer;

signals:
  void ticked(const live::PollTick &tick);        // a tick ran; the columns hold its rows
  void published(const live::PollTick &tick);     // the pack's values are in its column
  void staleCleared();                            // the values of the index next polled were blanked
  void report(const QString &text, MsgKind kind); // a line for the status line

private:
  uint32_t tickNow() const;
  QDateTime now() const;
  bool chinese() const;
  PollSettings settings() const;
  void publishTake(const PollTick &tick, const QDateTime &when);
  void recordWrite(int index, const QDateTime &when);

  CommLink &link_;
  LiveMonitorEnv env_;
  LivePoll poll_;
  bool stopped_ = false; // set by stop(): the poll ends at its next tick
  bool active_ = false;
  bool recording_ = false;
  int recordsPerFile_ = kRecordsPerFileTable[kRecordsPerFileStartIndex];
  std::array<std::array<QString, kWorkGridRows>, kSequenceMax> values_;
  QStringList headings_;
};

} // namespace live
