#include "Calendar.h"

namespace {
const int32_t kDaysBeforeMonth[2][12] = {
    {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334},
    {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335},
};

// Civil date from days since 1970-01-01 (proleptic Gregorian, era-based so no drift).
void civilFromDays(int64_t z, int32_t &y, int32_t &m, int32_t &d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int32_t>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int32_t>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int32_t>(yoe + era * 400 + (m <= 2 ? 1 : 0));
}
} // namespace

int IsLeapYear(int32_t year) {
  return ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0) ? 1 : 0;
}

void SecondsToDateTime(uint32_t seconds, DateTimeRec &out) {
  out.second = static_cast<int32_t>(seconds % 60);
  out.minute = static_cast<int32_t>((seconds / 60) % 60);
  out.hour = static_cast<int32_t>((seconds / 3600) % 24);
  civilFromDays(seconds / 86400, out.year, out.month, out.day);
}

uint32_t DateTimeToSeconds(int32_t second, int32_t minute, int32_t hour, int32_t day, int32_t month,
                           int32_t year) {
  // A month outside 1..12 is carried into the year so the table is never indexed out of range.
  int64_t y = year;
  int64_t m0 = static_cast<int64_t>(month) - 1;
  y += (m0 >= 0 ? m0 / 12 : (m0 - 11) / 12);
  m0 -= (m0 >= 0 ? m0 / 12 : (m0 - 11) / 12) * 12;
  const int32_t yy = static_cast<int32_t>(y);
  int64_t total = (static_cast<int64_t>(kDaysBeforeMonth[IsLeapYear(yy)][m0]) + day - 1) * 86400;
  total += (y - 1970) * 31536000LL;
  total += static_cast<int64_t>(hour) * 3600 + static_cast<int64_t>(minute) * 60 + second;
  if (y > 1970) { // one day for every leap year from 1970 to y - 1
    auto leapsUpTo = [](int64_t v) { return v / 4 - v / 100 + v / 400; };
    total += (leapsUpTo(y - 1) - leapsUpTo(1969)) * 86400;
  }
  return static_cast<uint32_t>(static_cast<uint64_t>(total)); // modulo 2^32
}
