#pragma once
// Link state of Orvane's serial line and the four frame functions over it. The program's context
// owns one CommLink; the frame functions read the binding, the flags and the CID1 from it.
#include "MsgKind.h"

#include <cstdint>
#include <functional>

#include <QString>

class ICommApi;

// Serial settings as the connection stores them (indexes as the lists give them).
struct SerialSettings {
  uint8_t comIndex = 0;           // COM number - 1
  uint32_t appBaudRate = 9600;    // application baud rate
  uint32_t bootBaudRate = 115200; // boot-loader baud rate
  uint8_t dataBitsIndex = 3;      // 0..3 = 5..8 data bits
  uint8_t parityIndex = 0;        // 0 none, 1 odd, 2 even
  uint8_t stopBitsIndex = 0;      // 0, 1, 2 = 1, 1.5, 2 stop bits
  int32_t byteGapMs = 60;         // ms of quiet that end a reply (2..1000)
};

// Baud rates of the baud lists, in list order.
constexpr uint32_t kBaudTable[8] = {2400, 4800, 9600, 14400, 19200, 38400, 57600, 115200};

// Receive buffer handed to CommInputByte at every call site.
constexpr int kCommRxBufferSize = 4096;

struct CommLink {
  ICommApi *commApi = nullptr; // the binding (TDllLoad) or a test fake; not owned
  bool commApiOk = false;      // binding complete; no entry is called while false
  bool portConnected = false;  // port open (result of the last OpenAndSetComm)
  bool portChosen = false;     // Settings hold values chosen by the user
  SerialSettings serialSettings;
  bool readsForbidden = false; // while set every receiver reports "no frame" without reading
  uint8_t ttCid1 = 0x4A;       // CID1 of the ASCII-hex frame, chosen by the battery type
  bool frameLogOn = false;     // frames go to FrameLog only while set
  // Frame log: called with the frame's bytes, isTx true for a sent frame (logged blue), false for
  // a received one (green). FrameLogText() gives the line text "Tx->: 7E 01 ...".
  std::function<void(const uint8_t *bytes, int count, bool isTx)> frameLogSink;
};

// "Tx->:" or "Rx<-:" followed by " %02X" per byte.
QString FrameLogText(const uint8_t *bytes, int count, bool isTx);
// Message kind of a frame-log line: blue sent, green received.
inline MsgKind FrameLogKind(bool isTx) {
  return isTx ? MsgKind::Blue : MsgKind::Green;
}

// CID1 for the battery type list index: 0 -> 0x4A, 1 -> 0x4E, 2 -> 0x4F, anything else 0x4A.
uint8_t TtCid1ForBatType(int itemIndex);

// Binary frame. Sends 7E ADR CMD DATA[count] CS 0D in one write; count is 0..250 (larger or
// negative counts send nothing and give false). True only when every byte was written.
bool Rs485FrameSend(CommLink &link, uint8_t address, uint8_t command, int count, const uint8_t *data);
// Receives one reply within waitMs. 0: no valid frame; else 0x8000 | payload count, where the
// payload (bytes after LEN, at most 250) is copied to destination (>= 250 bytes) and address
// and command are written. Outputs are untouched on 0. Every reply read is logged.
uint16_t Rs485ReplyRead(CommLink &link, uint8_t &address, uint8_t &command, int32_t waitMs,
                        uint8_t *destination);

// ASCII-hex frame with link.ttCid1. count INFO bytes, at most 121 (the frame must fit 260
// characters); false and nothing sent otherwise. True only when every character was written.
bool TtFrameSend(CommLink &link, uint8_t address, uint8_t cid2, uint16_t count, const uint8_t *info);
// Receives one reply within waitMs. 0: no valid frame; else 0x8000 | INFO byte count, with
// address, rtn and INFO written. A reply whose INFO exceeds infoCapacity is no valid frame.
// A reply of 18 characters or more is logged even when rejected.
uint16_t TtReplyRead(CommLink &link, uint8_t &address, uint8_t &rtn, int32_t waitMs, uint8_t *info,
                     int infoCapacity);
