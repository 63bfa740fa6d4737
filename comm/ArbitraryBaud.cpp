// termios2 lives in the kernel headers, which clash with <termios.h>; keep it in its own unit.
#include <asm/ioctls.h>
#include <asm/termbits.h>

#include <cstdint>

extern "C" int ioctl(int fd, unsigned long request, ...);

namespace comm {

bool setArbitraryBaud(int fd, uint32_t baud, uint32_t &actual) {
  struct termios2 t {};
  if (ioctl(fd, TCGETS2, &t) != 0)
    return false;
  t.c_cflag &= ~static_cast<tcflag_t>(CBAUD | (CBAUD << IBSHIFT));
  t.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
  t.c_ispeed = baud;
  t.c_ospeed = baud;
  if (ioctl(fd, TCSETS2, &t) != 0)
    return false;
  struct termios2 back {};
  if (ioctl(fd, TCGETS2, &back) != 0)
    return false;
  actual = back.c_ospeed;
  return true;
}

} // namespace comm
