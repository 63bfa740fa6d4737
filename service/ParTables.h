#pragma once

#include <QString>
#include <QtGlobal>

// A table row is a parameter or the heading of a group of them.
enum class ParRowKind : quint8 { Heading = 0, Parameter = 1 };

// One row of a built-in protection or alarm parameter table.
struct PARADEFINE {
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

constexpr int ProParaCount = 56;
constexpr int AlarmParaCount = 42;

extern const PARADEFINE ProParaTab[ProParaCount];
extern const PARADEFINE AlarmParaTab[AlarmParaCount];

enum class ParTable { Protect = 0, Alarm = 1 };

// Row count and row access; row() returns nullptr outside 0..count-1.
int parRowCount(ParTable table);
const PARADEFINE *parRow(ParTable table, int row);

// Texts of a row as QString; the name follows the language flag (true = Chinese).
QString parName(const PARADEFINE &row, bool chinese);
QString parNameZh(const PARADEFINE &row);
QString parNameEn(const PARADEFINE &row);
QString parUnit(const PARADEFINE &row);
QString parDefaultText(const PARADEFINE &row);

// Shown text of a raw device number: d = raw - offset (modulo 2^32, taken unsigned), q = d / scale.
// Scale 1 and 0.1: q truncated toward zero, printed as a signed 32-bit integer (raw 40 with offset
// 50 shows "-10"); scale 10 "%.1f", 100 "%.2f", 1000 "%.3f", any other "%f".
QString parRawToText(quint32 raw, const PARADEFINE &row);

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
ParRawValue parTextToRaw(const QString &text, const PARADEFINE &row);
