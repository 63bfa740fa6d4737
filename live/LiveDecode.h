#pragma once
// Pure decoders of the live monitor's three replies (analog values, alarm information, firmware
// version) into the rows of the single-pack work grid, plus the alarm/protection text table and
// the extra rows of "TelemetryCustom.ini". No widgets, no I/O.
#include "SafeFile.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

class AnsiCodec;
class QTextCodec;

namespace live {

constexpr int kWorkGridRows = 100;
// Six heading rows of the multi-pack grid plus the pack rows must fit the 100-row work grids.
constexpr int kMaxPackRows = kWorkGridRows - 6;
constexpr int kSummaryValueCnt = 11;

// One row of the single-pack work grid: columns 0 to 3.
struct WorkRow {
  QString cn;
  QString en;
  QString value;
  QString unit;
};

// Counts and rows the analog decode records for the alarm decode.
struct PackRowInfo {
  uint8_t cellCnt = 0;
  uint8_t tempCnt = 0;
  uint16_t firstCellRow = 0;
  uint16_t firstTempRow = 0;
  uint16_t envTempRow = 0;
  uint16_t mosTempRow = 0;
  uint16_t currentRow = 0;
  uint16_t totalVoltRow = 0;
};

// Extra rows of "TelemetryCustom.ini": one entry per section, same index in the three lists.
struct TelemetryCustom {
  QStringList enNames;
  QStringList units;
  QStringList cnNames;
  int count() const { return cnNames.size(); }
};

// Summary value indexes.
enum SummaryIndex {
  kSumTotalVolt = 0,
  kSumCurrent = 1,
  kSumMaxCell = 2,
  kSumMinCell = 3,
  kSumCellDiff = 4,
  kSumMaxTemp = 5,
  kSumMinTemp = 6,
  kSumMosTemp = 7,
  kSumEnvTemp = 8,
  kSumRunCurrent = 9,
  kSumSoc = 10,
};

// Everything the decodes produce for the pack being polled.
struct PackDecode {
  std::array<WorkRow, kWorkGridRows> rows;
  uint16_t packRowCnt = 0;
  PackRowInfo rowInfo;
  std::array<double, kSummaryValueCnt> summary{};
  int maxCellRow = 1; // display rows (work row + 1) of the highest and lowest cell
  int minCellRow = 3;
  uint8_t curPackAdr = 0;
  uint8_t mosStatus = 0; // bit 0 DMOS, 1 CMOS, 2 current limiter, 3 heater
  QString alarmInfoText;
  QString protectInfoText;
};

enum class DecodeStatus {
  Ok,
  TooShort,          // the reply ends before the fields its counts declare: handled as a failed read
  TooManyRows,       // the pack's rows would not fit the work grids: handled as a failed read
  CellCountMismatch, // alarm reply for another cell count: dropped without a message
  TempCountMismatch, // alarm reply for another temperature count: cell marks only, poll goes on
};

// b when a is empty, else a + CR + b.
QString JoinWithCR(const QString &a, const QString &b);
// 1 + the number of CR characters.
int StringLineCnt(const QString &text);

// "°C" on an English system (Windows-1252 B0 43 on the wire and in files), "℃" otherwise.
QString degreeUnit(bool englishOs);

// Analog reply (CID2 0x42, RTN 0). On any status but Ok the state is left untouched.
DecodeStatus decodeAnalog(const uint8_t *info, int len, uint8_t adr, const TelemetryCustom &custom,
                          bool englishOs, PackDecode &pack);

// Alarm reply (CID2 0x44, RTN 0). Lists and MOS states are cleared first, whatever follows.
DecodeStatus decodeAlarm(const uint8_t *info, int len, bool chinese, PackDecode &pack);

// Run state of a pack current: 0 standing, 1 charging, 2 discharging.
uint8_t runStateOfCurrent(double current);

// Binary reply to command 0x33: payload bytes as text up to the first zero byte.
QString decodeVersion(const uint8_t *payload, int len, QTextCodec *codec);

// One text of the alarm/protection flag table.
struct AlarmBitText {
  uint8_t flagByte; // 1..7, the flag byte's number in the reply
  uint8_t bit;
  bool protection; // else the alarm list
  const char *en;
  const char *cn; // UTF-8
};
// The table in list order (the fourth flag byte comes before the third).
const AlarmBitText *alarmBitTexts(int *count);

// Reads "TelemetryCustom.ini" from folder with the profile-file rules: one row per section in file
// order, the section's first "key=value" line giving the English name and the unit. False (and no
// rows) when the file does not exist or is refused (no regular file, too large, unreadable);
// status (when given) says which, NotFound for an absent file.
bool loadTelemetryCustom(const QString &folder, const AnsiCodec &codec, TelemetryCustom &out,
                         SafeFileStatus *status = nullptr);

} // namespace live
