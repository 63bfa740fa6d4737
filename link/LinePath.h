#pragma once
// The one line path of every Orvane frame family (binary, ASCII-hex, boot loader, history): the
// library, gate and port checks, the write, the receive of one reply, and the frame log, written
// once. The families keep only their codecs: they build a frame, say how long a reply is from its
// first bytes, and parse what arrived. Every outcome is a status; one table gives its text.
#include "MsgKind.h"

#include <QString>
#include <cstdint>
#include <functional>

struct CommLink;

enum class LineStatus {
  Ok,           // sent whole / a reply arrived (the family's codec judges it)
  NoLibrary,    // the Comm library is not loaded: nothing was called
  NotConnected, // the port is not open
  SendFailed,   // the line took fewer bytes than the frame has
  NoReply,      // nothing arrived within the wait, or receiving is forbidden
};

// '"Comm.dll" doesn't exist or has problems!', "Serial port not connected!", "Serial port
// sending data failed!" in the chosen language; empty for Ok and NoReply, whose text is the
// operation's own.
QString LineStatusText(LineStatus status, bool chinese);

// A family's reply length, judged from the first n bytes that arrived (n = 0 at first): the
// whole frame's length (more than n: that many bytes make the frame; n: the frame is whole), or
// -1 when the bytes form no frame of the family. A reply that forms no frame ends when the line
// is quiet for the byte interval.
using FrameLengthRule = std::function<int(const uint8_t *bytes, int n)>;

// How the frames of one exchange go to the frame log.
struct LineLog {
  bool on = false; // the family's condition for logging holds
  // Sink of the boot loader's own "TX:" / "RX:" lines; when empty, frames go to the link's
  // FrameLog as "Tx->:" / "Rx<-:".
  std::function<void(const QString &line, MsgKind kind)> letters;
  // Replies are logged only within this length (longer ones and shorter ones are not).
  int rxLogMin = 1;
  int rxLogMax = 4096;
};

// The frame-log text of a frame: mark, then " %02X" per byte.
QString FrameLogLine(const char *mark, const uint8_t *bytes, int count);

// Writes a whole frame in one call and logs it first. NoLibrary (nothing logged, nothing
// called), SendFailed or Ok.
LineStatus LineSend(CommLink &link, const uint8_t *frame, int length, const LineLog &log);

// Receives one reply into `reply` (room for 4096 bytes): the first byte is awaited for waitMs;
// a reply that has begun to form a frame is read by its length and returns as soon as it is
// whole, awaited up to waitMs more (and its time on the line) rather than cut by a pause;
// bytes that form no frame end at the quiet gap. count is the number of bytes read. NoLibrary,
// NotConnected, NoReply (receiving forbidden: nothing is read; or nothing arrived) or Ok.
LineStatus LineReceive(CommLink &link, int32_t waitMs, const FrameLengthRule &rule, const LineLog &log,
                       uint8_t *reply, int &count);

// Reads what follows a whole reply until the line is quiet for the byte interval, and logs it:
// the number of bytes that came (0 when none did, or nothing could be read).
int LineTrailing(CommLink &link, const LineLog &log);

// Breaks in the wait for a reply's first byte, for a caller with work to do while it waits (a run
// on the window thread draws what changed). Before each part of the wait msUntil() says how long
// it may run before run() is called (below 0: to its end, with no break). The parts, each asking
// for one byte, add up to the whole wait less the time run() took; the library counts the first
// from the end of the last frame's transmission, the others from their call. The rest of a reply
// that has begun is read as without breaks. A forced exit during a part ends only that part: meant
// for a receive on the window thread, where nothing forces one.
struct LineWaitBreaks {
  std::function<int32_t()> msUntil;
  std::function<void()> run;
};

// LineReceive with breaks in the wait for the first byte.
LineStatus LineReceive(CommLink &link, int32_t waitMs, const FrameLengthRule &rule, const LineLog &log,
                       uint8_t *reply, int &count, const LineWaitBreaks &breaks);

// Closes the port when it is open and opens it with the stored settings at `baud`; sets and
// returns link.portConnected. False (and nothing called) without the library.
bool LineReopen(CommLink &link, uint32_t baud);
