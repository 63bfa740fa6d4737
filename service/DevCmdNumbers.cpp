/*
 * Reads the leading number of a page input the way atol and atof do. It first finds the longest
 * prefix of blanks, a sign and digits (for decimals also a fraction and an exponent), then hands
 * only that prefix to Qt's conversion, and a failed conversion becomes nullopt. The Put functions
 * pack a range-checked value into two request bytes, high byte first.
 */
#include "DevCmdNumbers.h"

namespace {

bool isBlank(QChar c) {
  // The blanks isspace() skips in the C locale.
  return c == QLatin1Char(' ') || (c.unicode() >= 0x09 && c.unicode() <= 0x0D);
}

bool isDigit(const QString &t, int i) {
  return i < t.size() && t[i] >= QLatin1Char('0') && t[i] <= QLatin1Char('9');
}

int skipDigits(const QString &t, int i) {
  while (isDigit(t, i))
    ++i;
  return i;
}

int skipBlanks(const QString &t) {
  int i = 0;
  while (i < t.size() && isBlank(t[i]))
    ++i;
  return i;
}

int skipSign(const QString &t, int i) {
  return i < t.size() && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-')) ? i + 1 : i;
}

} // namespace

// Example: "  -12abc" gives from 2, start 3 and end 5, and converts "-12" to -12. "abc" or a lone
// "-" have no digits and give nullopt, and so does a prefix too long for 64 bits, because
// toLongLong fails on it.
std::optional<int64_t> LeadingWholeNumber(const QString &text) {
  const int from = skipBlanks(text);
  const int start = skipSign(text, from);
  const int end = skipDigits(text, start);
  if (end == start)
    return std::nullopt;
  bool ok = false;
  const qlonglong v = text.mid(from, end - from).toLongLong(&ok);
  if (!ok)
    return std::nullopt;
  return static_cast<int64_t>(v);
}

std::optional<double> LeadingDecimalNumber(const QString &text) {
  const int from = skipBlanks(text);
  const int start = skipSign(text, from);
  int i = skipDigits(text, start);
  // Digits on either side of the point are enough: ".5" and "5." are numbers, but a lone "." is
  // not.
  bool digits = i > start;
  if (i < text.size() && text[i] == QLatin1Char('.')) {
    const int fracEnd = skipDigits(text, i + 1);
    digits = digits || fracEnd > i + 1;
    i = fracEnd;
  }
  if (!digits)
    return std::nullopt;
  if (i < text.size() && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
    int e = i + 1;
    if (e < text.size() && (text[e] == QLatin1Char('+') || text[e] == QLatin1Char('-')))
      ++e;
    const int expEnd = skipDigits(text, e);
    if (expEnd > e)
      i = expEnd; // an exponent only counts with digits
  }
  bool ok = false;
  const double v = text.mid(from, i - from).toDouble(&ok); // QString::toDouble is always C locale
  if (!ok)
    return std::nullopt;
  return v;
}

bool PutU16(int64_t value, uint8_t &hi, uint8_t &lo) {
  if (value < 0 || value > 0xFFFF)
    return false;
  hi = static_cast<uint8_t>(value >> 8);
  lo = static_cast<uint8_t>(value);
  return true;
}

// Masking keeps the two's complement bytes: -1 becomes 0xFFFF and is packed as FF FF, and -32768
// goes out as 80 00.
bool PutS16(int64_t value, uint8_t &hi, uint8_t &lo) {
  if (value < -32768 || value > 32767)
    return false;
  return PutU16(value & 0xFFFF, hi, lo);
}
