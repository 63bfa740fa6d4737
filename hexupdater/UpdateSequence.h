#pragma once
// The update over the PIC serial boot loader as a step machine: received bytes and clock ticks
// go in, what to send, log and show comes out. It holds the receive buffer and judges a chunk
// once the line has been quiet for the receive gap, sets the three reply flags from it, and
// runs the sequence: BREAK, boot loader check, erase, blocks, entry page, run. No waits of its
// own: every wait is a deadline that a later tick finds passed. Times are milliseconds of one
// monotonic clock, given by the caller.
#include "HexImage.h"
#include "KeltroEnv.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

struct SequenceAction {
  enum class Kind {
    Send,        // bytes to the port
    Flush,       // the port's output
    Break,       // BREAK on or off
    LogMain,     // a line for the main log
    LogSent,     // a line for the sent-data pane
    LogReceived, // a line for the received-data pane
    Progress,    // the progress bar's value
    Finished,    // the sequence ended
  };
  explicit SequenceAction(Kind k) : kind(k) {}
  Kind kind;
  QByteArray bytes;             // Send
  bool waitWritten = false;     // Send: then wait writeWaitMs for the bytes to leave
  bool reportUnwritten = false; // Send: when they did not leave, "serial write failed" to the sent pane
  bool on = false;              // Break
  bool stamped = false;         // LogSent: preceded by the local date and time
  QString text;                 // Log*
  int value = 0;                // Progress
};
using SequenceActions = std::vector<SequenceAction>;

class UpdateSequence {
public:
  enum class Mode {
    Full,      // Start Update: BREAK, device check, erase, write
    WriteOnly, // the debug page's test button: the write step alone
  };
  static constexpr int kRxBufferLimit = 4096; // far above any reply; a longer chunk matches nothing

  explicit UpdateSequence(SequenceTimings timings = SequenceTimings());

  // Starts a run; false (and nothing done) while one runs. The image is this run's copy.
  bool start(Mode mode, const HexImage &image, int breakSeconds, qint64 nowMs, SequenceActions &out);
  // Bytes from the port; judged at a tick once the line has been quiet for the receive gap.
  void received(const QByteArray &bytes, qint64 nowMs);
  // Judges a received chunk when due, then ends whatever wait has passed.
  void tick(qint64 nowMs, SequenceActions &out);
  // When the next tick has something to do; -1 when nothing is pending.
  qint64 nextDueMs() const;
  // The frames sent so far have left for the line at nowMs. A wait that follows a frame is
  // counted from here, not from the tick that sent it: the window's work between the two and
  // a buffered write never make a wait between frames shorter than its time.
  void written(qint64 nowMs);
  // The last window closed: the running sequence ends at once, and every later one too.
  void stop(qint64 nowMs, SequenceActions &out);
  // The line failed: this run ends at once.
  void cancel(qint64 nowMs, SequenceActions &out);
  // Whether the port is open; the block loop ends when it is not.
  void setPortOpen(bool open) { portOpen_ = open; }

  bool running() const { return step_ != Step::Idle; }
  bool stopFlag() const { return stopFlag_; }
  int wrSuccess() const { return wrSuccess_; }
  int cfSuccess() const { return cfSuccess_; }
  int rfSuccess() const { return rfSuccess_; }
  int rxBuffered() const { return rxBuffer_.size(); }

private:
  enum class Step {
    Idle,
    Break,            // one second of the BREAK
    AfterInfo,        // after the boot loader information request
    ReadFlash,        // after a device-id read
    EntryEraseFirst,  // after the first entry-page erase
    EntryEraseResend, // after an entry-page erase resend
    RowPoll,          // acknowledgement poll of an image-area erase row
    BlockPoll,        // acknowledgement poll of a block
    EntryPage,        // after an entry-page write
    RunGap,           // between the two run commands
  };

  bool stopped() const { return stopFlag_ || cancelled_; }
  void advance(qint64 nowMs, SequenceActions &out);
  void waitFor(Step step, int ms, qint64 nowMs);
  void judgeChunk(SequenceActions &out);

  void afterBreak(qint64 nowMs, SequenceActions &out);
  void sendReadFlash(qint64 nowMs, SequenceActions &out);
  void clearFlash(qint64 nowMs, SequenceActions &out);
  void nextRow(qint64 nowMs, SequenceActions &out);
  void afterClear(qint64 nowMs, SequenceActions &out);
  void beginWrite(qint64 nowMs, SequenceActions &out);
  void sendBlock(qint64 nowMs, SequenceActions &out);
  void blocksFailed(SequenceActions &out);
  void beginEntryPage(qint64 nowMs, SequenceActions &out);
  void sendEntryPage(qint64 nowMs, SequenceActions &out);
  void entryPageFailed(SequenceActions &out);
  void runApplication(qint64 nowMs, SequenceActions &out);
  void finish(SequenceActions &out);

  void send(SequenceActions &out, const QByteArray &bytes, bool waitWritten = false,
            bool reportUnwritten = false);
  static void log(SequenceActions &out, SequenceAction::Kind kind, const QString &text, bool stamped = false);
  static void progress(SequenceActions &out, int value);

  SequenceTimings t_;
  // Reply flags, set by judged chunks, cleared by the sequence.
  int wrSuccess_ = 0;
  int cfSuccess_ = 0;
  int rfSuccess_ = 0;
  bool stopFlag_ = false;
  bool cancelled_ = false;
  bool portOpen_ = false;

  QByteArray rxBuffer_;
  qint64 rxLastMs_ = 0;

  Step step_ = Step::Idle;
  qint64 dueMs_ = 0;
  bool sentSinceWait_ = false; // a frame was sent since the last wait was set
  int waitAfterSendMs_ = 0;    // the current wait, when it follows a frame; else 0
  Mode mode_ = Mode::Full;
  HexImage image_;
  int breakSeconds_ = 0;
  int breakDone_ = 0;
  int readSends_ = 0;
  int entryEraseResends_ = 0;
  int row_ = 0;
  int eraseCounter_ = 0;
  int polls_ = 0;
  QByteArray frame_;  // the frame a poll may resend
  QString frameText_; // its hex text, for the sent-data pane
  QStringList blocks_;
  int blockTotal_ = 0;
  int nextBlock_ = 0;
  int address_ = 0;
  int blockIndex_ = -1;
  int blockResends_ = 0;
  int entrySends_ = 0;
};
