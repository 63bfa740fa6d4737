#pragma once
// The configuration page's one-shot device commands as one table: per command its frame, command
// byte, wait, request builder, acceptance rule, effect and texts. DevCmdRun.h runs a row; nothing
// else decides what a command sends or what counts as its answer.
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <map>
#include <vector>

#include "ServiceHost.h"

class AnsiCodec;

enum class DevCmd : int {
  // Binary frame.
  WriteFullCap,
  WriteRemainCap,
  ReadNominalCap,
  WriteNominalCap,
  WriteSysTime,
  ReadBmsTime,
  WriteSN,
  ReadSN,
  WritePcbBarCode,
  ReadPcbBarCode,
  DMosOff,
  CMosOff,
  DMosOn,
  CMosOn,
  EnableBuzz,
  DisableBuzz,
  Sleep,
  CurSampCoeffSet,
  CurSampCoeffRead,
  CellCntSet,
  ReadShuntPar,
  SetShuntPar,
  ReadHeatOnTemp,
  SetHeatOnTemp,
  ReadHeatOffTemp,
  SetHeatOffTemp,
  // ASCII-hex frame.
  ResFacSet,
  ReadDevMaInfo,
  HeaterOn,
  HeaterOff,
  ZeroSta,
  SaveData,
  SelPcsCommPro,
  SysReboot,
};
constexpr int kDevCmdCount = static_cast<int>(DevCmd::SysReboot) + 1;

// The page's controls a command reads or writes, as texts (spin edits and lists as decimal).
enum class DevField {
  TargetAdr,    // the configuration page's address (item index)
  ParTargetAdr, // the parameter page's address (item index), beside the factory reset
  FullCap,      // capacities: ten times the device's number
  RemainCap,
  NominalCap,
  SnCode,
  PcbBarCode,
  CurSampCoeff,
  BmsTime,
  CellCntIdx, // item index; cell count = index + 12
  ShuntScale, // A
  ShuntVolt,  // mV
  HeatOnTemp, // whole degrees Celsius
  HeatOffTemp,
  PcsProt, // PCS protocol id
};
using DevFields = std::map<DevField, QString>;

// What builders and effects see: the inputs, the wire code page, the click's time, the language.
struct DevCmdContext {
  const DevFields &in;
  const AnsiCodec &codec;
  QDateTime now;
  bool chinese = false;
  QString field(DevField f) const;
};

// A request, or why none is sent.
struct DevRequest {
  bool send = true;
  std::vector<uint8_t> bytes;
  // When not sent: a message of its own in place of the command's failure text, and fields to
  // set (the factor's range check sets its edit to "1").
  const char *noticeZh = nullptr;
  const char *noticeEn = nullptr;
  DevFields reset;
};

struct DevPaneLine {
  QString text;
  MsgKind kind;
};

// What an accepted reply changes: fields of the page and lines of the manufacturer pane.
struct DevEffect {
  DevFields fields;
  std::vector<DevPaneLine> paneLines;
};

enum class DevFrame { Binary, AsciiHex };

// When a reply counts as the command's answer, besides echoing the address and command (binary)
// or the address with RTN 0 (ASCII-hex). Counts are of the payload after LEN (binary) or INFO.
struct DevAccept {
  int count = -1;      // exact count; -1: not tested
  int minCount = 0;    // at least this many bytes (what the effect reads)
  bool status = false; // byte 0 is a status that must be 0
  int subIndex = -1;   // byte 1 must echo this sub-index; -1: none
  bool accepts(const uint8_t *bytes, int n) const;
};

using DevRequestFn = DevRequest (*)(const DevCmdContext &);
using DevEffectFn = void (*)(const uint8_t *bytes, int n, const DevCmdContext &, DevEffect &);

struct DevCmdRow {
  DevCmd cmd;
  DevFrame frame;
  uint8_t command; // CMD or CID2
  int32_t waitMs;  // receive wait
  bool awaitsReply;
  DevField address;                // which address control the command goes to
  bool capacityWarning;            // the warning box before the request
  bool clearsDevMaInfo;            // empties the manufacturer pane after the opening, whatever follows
  DevRequestFn request;            // nullptr: the fixed bytes below
  std::vector<uint8_t> fixedBytes; // request bytes of a command without inputs
  DevAccept accept;
  DevEffectFn effect; // nullptr: nothing but the success text
  const char *okZh, *okEn, *failZh, *failEn;
};

const DevCmdRow &DevCmdRowOf(DevCmd cmd);

// The warning box of the two capacity writes.
QString DevCapacityWarningTitle(bool chinese);
QString DevCapacityWarningText(bool chinese);

// Request builders and effects (DevCmdRequests.cpp, DevCmdEffects.cpp), named by what they do.
namespace devcmd {
DevRequest fullCapRequest(const DevCmdContext &c);
DevRequest remainCapRequest(const DevCmdContext &c);
DevRequest nominalCapRequest(const DevCmdContext &c);
DevRequest sysTimeRequest(const DevCmdContext &c);
DevRequest snRequest(const DevCmdContext &c);
DevRequest pcbBarCodeRequest(const DevCmdContext &c);
DevRequest curSampCoeffRequest(const DevCmdContext &c);
DevRequest cellCntRequest(const DevCmdContext &c);
DevRequest shuntParRequest(const DevCmdContext &c);
DevRequest heatOnTempRequest(const DevCmdContext &c);
DevRequest heatOffTempRequest(const DevCmdContext &c);
DevRequest pcsProtRequest(const DevCmdContext &c);

void nominalCapEffect(const uint8_t *b, int n, const DevCmdContext &c, DevEffect &e);
void bmsTimeEffect(const uint8_t *b, int n, const DevCmdContext &c, DevEffect &e);
void snEffect(const uint8_t *b, int n, const DevCmdContext &c, DevEffect &e);
void pcbBarCodeEffect(const uint8_t *b, int n, const DevCmdContext &c, DevEffect &e);
void curSampCoeffEffect(const uint8_t *b, int n, const DevCmdContext &c, DevEffect &e);
void shuntParEffect(const uint8_t *b, int n, const DevCmdContext &c, DevEffect &e);
void heatOnTempEffect(const uint8_t *b, int n, const DevCmdContext &c, DevEffect &e);
void heatOffTempEffect(const uint8_t *b, int n, const DevCmdContext &c, DevEffect &e);
void devMaInfoEffect(const uint8_t *b, int n, const DevCmdContext &c, DevEffect &e);
} // namespace devcmd
