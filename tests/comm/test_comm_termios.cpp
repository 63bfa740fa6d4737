// The termios a real serial line receives for each choice of the lists.
#include "LineSettings.h"

#include <gtest/gtest.h>

// Each row starts from a termios full of flags the line must not keep, so every flag checked below
// is set or cleared by composeTermios itself.
TEST(CommTermios, ListIndexesBecomeLineSettings) {
  const struct {
    uint8_t dataBitsIdx, parityIdx, stopBitsIdx;
    tcflag_t size;
    bool parity, odd, twoStops;
  } cases[] = {
      {3, 0, 0, CS8, false, false, false},
      {2, 2, 0, CS7, true, false, false},
      {1, 1, 2, CS6, true, true, true},
      {0, 0, 0, CS5, false, false, false},
  };
  for (const auto &c : cases) {
    comm::LineSettings s;
    ASSERT_TRUE(comm::settingsFromIndexes(19200, c.dataBitsIdx, c.parityIdx, c.stopBitsIdx, s));
    termios t{};
    t.c_cflag = CRTSCTS | HUPCL | PARENB | CSTOPB; // whatever was there before is replaced
    t.c_iflag = IXON | ICRNL;
    t.c_lflag = ICANON | ECHO;
    comm::composeTermios(s, t);
    // Data-bits indexes 0 to 3 map to CS5 to CS8.
    EXPECT_EQ(t.c_cflag & CSIZE, c.size);
    EXPECT_EQ((t.c_cflag & PARENB) != 0, c.parity);
    EXPECT_EQ((t.c_cflag & PARODD) != 0, c.odd);
    EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.twoStops);
    EXPECT_EQ(t.c_cflag & (CRTSCTS | HUPCL), 0u);
    EXPECT_NE(t.c_cflag & CLOCAL, 0u);
    EXPECT_NE(t.c_cflag & CREAD, 0u);
    EXPECT_EQ(t.c_iflag & (IXON | ICRNL), 0u);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO), 0u);
    // The start bit, 5 plus the index data bits, the parity bit and the stop bits: the row with
    // index 1, parity and two stop bits gives 1 + 6 + 1 + 2 = 10.
    EXPECT_EQ(comm::bitsPerChar(s), 1 + 5 + c.dataBitsIdx + (c.parity ? 1 : 0) + (c.twoStops ? 2 : 1));
  }
}

TEST(CommTermios, SettingsTheLineCannotDoAreRefused) {
  comm::LineSettings s;
  EXPECT_FALSE(comm::settingsFromIndexes(9600, 3, 0, 1, s)); // 1.5 stop bits
  EXPECT_FALSE(comm::settingsFromIndexes(9600, 0, 0, 2, s)); // 2 stop bits on 5 bits: a UART sends 1.5
  // Indexes one past each list's end (stop bits 3, data bits 4, parity 3) and a zero rate are
  // refused as well.
  EXPECT_FALSE(comm::settingsFromIndexes(9600, 3, 0, 3, s));
  EXPECT_FALSE(comm::settingsFromIndexes(9600, 4, 0, 0, s));
  EXPECT_FALSE(comm::settingsFromIndexes(9600, 3, 3, 0, s));
  EXPECT_FALSE(comm::settingsFromIndexes(0, 3, 0, 0, s));
}
