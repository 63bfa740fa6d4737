#pragma once

#include <QString>
#include <QtGlobal>

// A table row is a parameter or the heading of a group of them.
enum class ParRowKind : quint8 { Heading = 0, Parameter = 1 };

// One row of a built-in protection or alarm parameter table.
struct ParDescriptor {
  ParRowKind kind;     // a heading's other fields are 0 or empty (scale 1)
  bool indexed;        // addressed by its command plus a sub-index byte
  const char *nameZh;  // Chinese name (UTF-8 here; GBK on the wire and in files)
  const char *nameEn;  // English name, also the key of the row in parameter value files
  const char *unit;    // UTF-8
  quint16 wholeReadId; // id of the record carrying this parameter in a whole-read reply
  quint8 writeCmd;
  quint8 writeSubIdx;
  quint8 readCmd;
  quint8 readSubIdx;
  double scale; // shown value = (raw - offset) / scale
  quint16 offset;
  const char *defaultText;
};

constexpr int kProParaCount = 56;
constexpr int kAlarmParaCount = 42;

extern const ParDescriptor kProParaTab[kProParaCount];
extern const ParDescriptor kAlarmParaTab[kAlarmParaCount];

enum class ParTable { Protect = 0, Alarm = 1 };

// Row count and row access; row() returns nullptr outside 0..count-1.
int ParRowCount(ParTable table);
const ParDescriptor *ParRow(ParTable table, int row);

// Texts of a row as QString; the name follows the language flag (true = Chinese).
QString ParName(const ParDescriptor &row, bool chinese);
QString ParNameZh(const ParDescriptor &row);
QString ParNameEn(const ParDescriptor &row);
QString ParUnit(const ParDescriptor &row);
QString ParDefaultText(const ParDescriptor &row);

// Shown text of a raw device number: d = raw - offset (modulo 2^32, taken unsigned), q = d / scale.
// Scale 1 and 0.1: q truncated toward zero, printed as a signed 32-bit integer (raw 40 with offset
// 50 shows "-10"); scale 10 "%.1f", 100 "%.2f", 1000 "%.3f", any other "%f".
QString ParRawToText(quint32 raw, const ParDescriptor &row);

// Raw number of a value text for a write: v = the leading decimal number of the text (as atof reads
// it), raw = (v + offset) * scale truncated toward zero. The truncation ignores the last-bit error
// of binary floating point, so "0.29" on a scale-100 row gives 29, not 28.
enum class ParRawStatus {
  Ok,
  NoNumber,   // the text holds no leading number (raw then is (0 + offset) * scale)
  OutOfRange, // raw outside 0..65535 (raw then is its low 16 bits)
};
struct ParRawValue {
  ParRawStatus status;
  quint16 raw; // the 16 bits sent on the wire, high byte first
};
ParRawValue ParTextToRaw(const QString &text, const ParDescriptor &row);
