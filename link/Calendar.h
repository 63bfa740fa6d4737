#pragma once
// Calendar fields <-> seconds since 1970-01-01 00:00:00 of the same clock (no time zone applied).
#include <cstdint>

struct DateTimeRec {
  int32_t second = 0;
  int32_t minute = 0;
  int32_t hour = 0;
  int32_t day = 1;   // 1..31
  int32_t month = 1; // 1..12
  int32_t year = 1970;
};

// 1 for a leap year of the Gregorian calendar, else 0.
int IsLeapYear(int32_t year);
// Civil date and time of a second count (valid over the whole 32-bit range, up to 2106).
void SecondsToDateTime(uint32_t seconds, DateTimeRec &out);
// Seconds of the given fields, modulo 2^32 (fields are not range-checked).
uint32_t DateTimeToSeconds(int32_t second, int32_t minute, int32_t hour, int32_t day, int32_t month,
                           int32_t year);
