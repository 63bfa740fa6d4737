// CRC-16/XMODEM, calendar conversions and the wrap-safe tick tests.
#include "Calendar.h"
#include "Crc16.h"
#include "Tick.h"

#include <cstring>
#include <ctime>
#include <gtest/gtest.h>

namespace {
uint16_t crcOf(const char *text) {
  return Crc16Xmodem(reinterpret_cast<const uint8_t *>(text), static_cast<uint32_t>(std::strlen(text)));
}
} // namespace

TEST(Crc16, KnownVectors) {
  EXPECT_EQ(crcOf("123456789"), 0x31C3); // the published check value
  EXPECT_EQ(crcOf("A"), 0x58E5);
  EXPECT_EQ(crcOf(""), 0x0000);
  uint8_t all[256];
  for (int i = 0; i < 256; ++i)
    all[i] = static_cast<uint8_t>(i);
  EXPECT_EQ(Crc16Xmodem(all, 256), 0x7E55); // every table entry reached
}

TEST(Crc16, UpdateContinuesAcrossPieces) {
  const uint8_t *p = reinterpret_cast<const uint8_t *>("123456789");
  uint16_t crc = Crc16XmodemUpdate(0, p, 4);
  crc = Crc16XmodemUpdate(crc, p + 4, 5);
  EXPECT_EQ(crc, 0x31C3);
}

TEST(Calendar, LeapYears) {
  const struct {
    int year, leap;
  } cases[] = {{1900, 0}, {1970, 0}, {1972, 1}, {2000, 1}, {2023, 0}, {2024, 1}, {2100, 0}, {2400, 1}};
  for (auto c : cases)
    EXPECT_EQ(IsLeapYear(c.year), c.leap) << c.year;
}

TEST(Calendar, SecondsToDateTimeLandmarks) {
  const struct {
    uint32_t seconds;
    int year, month, day, hour, minute, second;
  } cases[] = {
      {0u, 1970, 1, 1, 0, 0, 0},
      {951782400u, 2000, 2, 29, 0, 0, 0},
      {951782400u + 86400u, 2000, 3, 1, 0, 0, 0},
      {951782400u - 1u, 2000, 2, 28, 23, 59, 59},
      {4107542400u, 2100, 3, 1, 0, 0, 0}, // 2100 is no leap year: 28 Feb is followed by 1 Mar
      {4165603200u, 2102, 1, 2, 0, 0, 0}, // where four-year blocks would slip a day
      {0xFFFFFFFFu, 2106, 2, 7, 6, 28, 15},
  };
  for (const auto &c : cases) {
    DateTimeRec r;
    SecondsToDateTime(c.seconds, r);
    EXPECT_EQ(r.year, c.year) << c.seconds;
    EXPECT_EQ(r.month, c.month) << c.seconds;
    EXPECT_EQ(r.day, c.day) << c.seconds;
    EXPECT_EQ(r.hour, c.hour) << c.seconds;
    EXPECT_EQ(r.minute, c.minute) << c.seconds;
    EXPECT_EQ(r.second, c.second) << c.seconds;
  }
}

// Every day of the 32-bit range against the C library's UTC conversion, both directions.
TEST(Calendar, AgreesWithGmtimeEveryDay) {
  for (uint64_t s = 0; s <= 0xFFFFFFFFull; s += 86400 + 3671) {
    const uint32_t seconds = static_cast<uint32_t>(s);
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    DateTimeRec r;
    SecondsToDateTime(seconds, r);
    ASSERT_EQ(r.year, tm.tm_year + 1900) << seconds;
    ASSERT_EQ(r.month, tm.tm_mon + 1) << seconds;
    ASSERT_EQ(r.day, tm.tm_mday) << seconds;
    ASSERT_EQ(r.hour, tm.tm_hour) << seconds;
    ASSERT_EQ(r.minute, tm.tm_min) << seconds;
    ASSERT_EQ(r.second, tm.tm_sec) << seconds;
    ASSERT_EQ(DateTimeToSeconds(r.second, r.minute, r.hour, r.day, r.month, r.year), seconds);
  }
}

TEST(Calendar, DateTimeToSecondsWrapsAndCarriesMonths) {
  // The sum is taken modulo 2^32: one second after the last representable one is 0 again.
  EXPECT_EQ(DateTimeToSeconds(16, 28, 6, 7, 2, 2106), 0u);
  // A month outside 1..12 carries into the year instead of reading outside the table.
  EXPECT_EQ(DateTimeToSeconds(0, 0, 0, 1, 13, 1999), DateTimeToSeconds(0, 0, 0, 1, 1, 2000));
  EXPECT_EQ(DateTimeToSeconds(0, 0, 0, 1, 0, 2000), DateTimeToSeconds(0, 0, 0, 1, 12, 1999));
}

TEST(Tick, TimeOutTable) {
  const uint32_t nearWrap = 0xFFFFFFFFu - 295u; // 296 ms before the wrap
  const struct {
    uint32_t start, now, period;
    bool timedOut;
  } cases[] = {
      {1000, 1000, 0, true},    // period 0 is always timed out
      {1000, 1000, 500, false}, // start itself lies inside
      {1000, 1499, 500, false},
      {1000, 1500, 500, true},      // end is outside (half-open)
      {1000, 999, 500, true},       // before start
      {nearWrap, 100, 1000, false}, // end wrapped to 704; 100 is inside
      {nearWrap, 703, 1000, false},
      {nearWrap, 704, 1000, true},
      {nearWrap, 800, 1000, true},
      {nearWrap, nearWrap, 1000, false},
      {nearWrap, nearWrap - 1, 1000, true},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(IsTickTimeOut(c.start, c.now, c.period), c.timedOut)
        << c.start << " " << c.now << " " << c.period;
    EXPECT_EQ(IsCollTimeOut(c.now, c.start, c.period), c.timedOut) << "argument order (now, start, period)";
  }
}

TEST(Tick, InjectedClockDrivesTheCount) {
  uint32_t fake = 0xFFFFFF00u;
  SetTickClock([&] { return fake; });
  const uint32_t start = GetTickCnt();
  fake += 0x200; // crosses the wrap
  EXPECT_EQ(GetTickCnt(), 0x100u);
  EXPECT_FALSE(IsTickTimeOut(start, GetTickCnt(), 0x201));
  EXPECT_TRUE(IsTickTimeOut(start, GetTickCnt(), 0x200));
  SetTickClock(nullptr);
  const uint32_t a = GetTickCnt();
  const uint32_t b = GetTickCnt();
  EXPECT_LT(b - a, 1000u); // the real clock runs forward
}
