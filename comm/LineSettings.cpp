#include "LineSettings.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>

namespace comm {

bool settingsFromIndexes(uint32_t baud, uint8_t dataBitsIdx, uint8_t parityIdx, uint8_t stopBitsIdx,
                         LineSettings &out) {
  if (baud == 0 || dataBitsIdx > 3 || parityIdx > 2)
    return false;
  if (stopBitsIdx != 0 && stopBitsIdx != 2)
    return false; // 1.5 stop bits cannot be set on this platform; no silent substitute
  if (dataBitsIdx == 0 && stopBitsIdx == 2)
    return false; // asked for 2 stop bits, a PC UART (and pl2303) sends 1.5 with 5-bit characters
  out.baud = baud;
  out.dataBits = 5 + dataBitsIdx;
  out.parity = parityIdx;
  out.stopBits = stopBitsIdx == 0 ? 1 : 2;
  return true;
}

int bitsPerChar(const LineSettings &s) {
  return 1 + s.dataBits + (s.parity ? 1 : 0) + s.stopBits;
}

bool isPseudoTerminal(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode))
    return false;
  const unsigned m = major(st.st_rdev);
  return (m >= 136 && m <= 143) || m == 3; // Unix98 and legacy pty slaves
}

void composeTermios(const LineSettings &s, termios &t) {
  ::cfmakeraw(&t);
  t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | INPCK | ISTRIP);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS | HUPCL);
  t.c_cflag |= CLOCAL | CREAD;
  static const tcflag_t sizes[] = {CS5, CS6, CS7, CS8};
  t.c_cflag |= sizes[s.dataBits - 5];
  if (s.parity) {
    t.c_cflag |= PARENB;
    if (s.parity == 1)
      t.c_cflag |= PARODD;
  }
  if (s.stopBits == 2)
    t.c_cflag |= CSTOPB;
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
}

bool applyLineSettings(int fd, const LineSettings &s) {
  termios t{};
  if (::tcgetattr(fd, &t) != 0)
    return false;
  composeTermios(s, t);
  if (isPseudoTerminal(fd)) {
    // A pty keeps no data-bit or parity setting (and the C library refuses to "set" them);
    // it carries the bytes unchanged, so it gets 8 bits without parity.
    t.c_cflag = (t.c_cflag & ~static_cast<tcflag_t>(CSIZE | PARENB)) | CS8;
  }
  if (::tcsetattr(fd, TCSANOW, &t) != 0)
    return false;

  // Every rate goes through the arbitrary-rate interface; the kernel keeps the standard code
  // for standard rates. A rate the hardware misses by more than 2 % is refused.
  uint32_t actual = 0;
  if (!setArbitraryBaud(fd, s.baud, actual))
    return false;
  const uint64_t diff = actual > s.baud ? actual - s.baud : s.baud - actual;
  if (diff * 50 > s.baud)
    return false;

  // Read back: a driver that ignored a setting must not leave the port open with other ones.
  termios back{};
  if (::tcgetattr(fd, &back) != 0)
    return false;
  const tcflag_t mask = CSIZE | PARENB | PARODD | CSTOPB;
  return (back.c_cflag & mask) == (t.c_cflag & mask);
}

} // namespace comm
