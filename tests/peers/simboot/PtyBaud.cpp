// termios2 lives in the kernel headers, which clash with <termios.h>; keep it in its own unit.
#include "PtyBaud.h"

#include <asm/ioctls.h>
#include <asm/termbits.h>

extern "C" int ioctl(int fd, unsigned long request, ...);

uint32_t ptyBaud(int fd) {
  struct termios2 t {};
  if (ioctl(fd, TCGETS2, &t) != 0)
    return 0;
  return t.c_ospeed;
}
