/* Preloaded into lrzsz's rb/sb in tests: a pseudo-terminal discards the output queue on
 * tcflush(TCOFLUSH), so rb's last ACK could vanish when it exits. Output flushes are
 * turned into no-ops; input flushes still happen. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdarg.h>
#include <sys/ioctl.h>
#include <termios.h>

int tcflush(int fd, int queue) {
  static int (*real)(int, int);
  if (!real)
    real = (int (*)(int, int))dlsym(RTLD_NEXT, "tcflush");
  if (queue == TCOFLUSH)
    return 0;
  if (queue == TCIOFLUSH)
    queue = TCIFLUSH;
  return real(fd, queue);
}

int ioctl(int fd, unsigned long request, ...) {
  static int (*real)(int, unsigned long, ...);
  if (!real)
    real = (int (*)(int, unsigned long, ...))dlsym(RTLD_NEXT, "ioctl");
  va_list ap;
  va_start(ap, request);
  void *arg = va_arg(ap, void *);
  va_end(ap);
  if (request == TCFLSH) {
    long queue = (long)arg;
    if (queue == TCOFLUSH)
      return 0;
    if (queue == TCIOFLUSH)
      arg = (void *)(long)TCIFLUSH;
  }
  return real(fd, request, arg);
}
