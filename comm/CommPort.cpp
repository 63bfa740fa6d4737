// The Comm library's one serial port: open/close, write, and the blocking reply receive.
#include "Comm.h"
#include "LineSettings.h"
#include "PortMap.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>

namespace {
using Clock = std::chrono::steady_clock;
constexpr int kReplyCap = 4096; // a reply never exceeds the callers' buffer
constexpr int kMaxByteIntervalMs = 1000;
constexpr int kMinByteIntervalMs = 2;

struct Port {
  // Held by a write for its whole duration, and by open and close before they touch the
  // descriptor: a write never uses a descriptor that was closed (and maybe reused) under it.
  // Taken before `mutex`, never after it.
  std::mutex writeMutex;
  std::atomic<bool> abortWrite{false}; // set by open and close: a blocked write gives up
  std::mutex mutex;
  std::condition_variable idle; // signalled when a receive ends
  int fd = -1;
  int wakeFd = -1; // eventfd that interrupts a pending receive
  comm::LineSettings settings;
  int byteIntervalMs = 60;
  Clock::time_point txDoneAt{}; // estimated end of the last write's transmission
  bool receiving = false;
  bool forceExit = false;
  // Closes under way (CloseComm, or an open closing the port before it): while any is, a
  // receive returns 0 at once instead of starting, so a thread that loops on receives cannot
  // start a new wait on the descriptor the close is waiting to take away.
  int closing = 0;
};

Port &port() {
  static Port p;
  return p;
}

int msUntil(Clock::time_point t) {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t - Clock::now()).count();
  if (ms <= 0)
    return 0;
  return ms > 0x3FFFFFFF ? 0x3FFFFFFF : static_cast<int>(ms);
}

void drainWake(int wakeFd) {
  uint64_t v;
  while (::read(wakeFd, &v, sizeof v) > 0) {
  }
}

// Starts a close: from here on no receive starts, and the one pending (if any) is woken and
// told to give up.
void beginClose(Port &p) {
  std::lock_guard<std::mutex> lock(p.mutex);
  ++p.closing;
  if (p.receiving) {
    p.forceExit = true;
    uint64_t one = 1;
    (void)!::write(p.wakeFd, &one, sizeof one);
  }
}

// Closes the port after beginClose(); the caller holds the lock. The receive woken there is
// waited for until it has left: the descriptor is never closed (and its number never handed to
// the next open) while the receive may still poll or read it. The receive sees the wake at its
// next poll and never blocks anywhere else, and no other receive starts meanwhile, so the wait
// is short.
void closeLocked(std::unique_lock<std::mutex> &lock) {
  Port &p = port();
  p.idle.wait(lock, [&] { return !p.receiving; });
  if (p.fd >= 0)
    ::close(p.fd);
  p.fd = -1;
}

// Makes a write in progress give up and waits until it has let go of the descriptor; the
// returned lock keeps further writes out until the caller is done with the descriptor.
std::unique_lock<std::mutex> stopWriter(Port &p) {
  p.abortWrite = true;
  std::unique_lock<std::mutex> writeLock(p.writeMutex);
  p.abortWrite = false;
  return writeLock;
}

// Discards input that arrived before a request, so its reply is not mixed with stale bytes. The
// flush discards what the terminal holds, its pending input buffers too; only when it fails is the
// input read away instead.
void flushInput(int fd) {
  if (::tcflush(fd, TCIFLUSH) == 0)
    return;
  uint8_t junk[512];
  for (int i = 0; i < 128 && ::read(fd, junk, sizeof junk) > 0; ++i) {
  }
}

// Opens and sets up the port once the old one is closed; the caller holds the lock.
bool openLocked(Port &p, uint8_t portIdx, uint32_t baud, uint8_t dataBitsIdx, uint8_t parityIdx,
                uint8_t stopBitsIdx, int32_t byteIntervalMs) {
  if (p.wakeFd < 0)
    p.wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (p.wakeFd < 0)
    return false;

  comm::LineSettings s;
  if (!comm::settingsFromIndexes(baud, dataBitsIdx, parityIdx, stopBitsIdx, s))
    return false;
  if (byteIntervalMs < kMinByteIntervalMs || byteIntervalMs > kMaxByteIntervalMs)
    return false;
  const std::string device = PortMap::devicePathForIndex(portIdx);
  if (device.empty())
    return false; // only names the port map yields are opened

  int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0)
    return false;
  // One program per port: an exclusive lock, so a port another program holds does not open.
  if (!::isatty(fd) || ::flock(fd, LOCK_EX | LOCK_NB) != 0 || !comm::applyLineSettings(fd, s)) {
    ::close(fd);
    return false;
  }
  ::tcflush(fd, TCIOFLUSH);
  p.fd = fd;
  p.settings = s;
  p.byteIntervalMs = byteIntervalMs;
  p.txDoneAt = Clock::now();
  return true;
}
} // namespace

extern "C" {

bool OpenAndSetComm(uint8_t portIdx, uint32_t baud, uint8_t dataBitsIdx, uint8_t parityIdx,
                    uint8_t stopBitsIdx, int32_t byteIntervalMs) {
  Port &p = port();
  beginClose(p);
  std::unique_lock<std::mutex> writeLock = stopWriter(p);
  std::unique_lock<std::mutex> lock(p.mutex);
  closeLocked(lock);
  const bool opened = openLocked(p, portIdx, baud, dataBitsIdx, parityIdx, stopBitsIdx, byteIntervalMs);
  --p.closing; // still under the lock: a receive waiting for it finds the new port
  return opened;
}

bool CloseComm(void) {
  Port &p = port();
  beginClose(p);
  std::unique_lock<std::mutex> writeLock = stopWriter(p);
  std::unique_lock<std::mutex> lock(p.mutex);
  closeLocked(lock);
  --p.closing;
  return true;
}

int32_t CommOutputByte(const uint8_t *bytes, int32_t count) {
  Port &p = port();
  // The descriptor stays this port's until the write is over: close and open wait for it.
  std::lock_guard<std::mutex> writeLock(p.writeMutex);
  int fd;
  comm::LineSettings s;
  {
    std::lock_guard<std::mutex> lock(p.mutex);
    fd = p.fd;
    s = p.settings;
  }
  if (fd < 0 || !bytes || count <= 0)
    return 0;
  flushInput(fd);

  // Bound the write by the time the bytes need on the wire plus a second.
  const auto txTime = std::chrono::microseconds(static_cast<int64_t>(count) * comm::bitsPerChar(s) * 1000000 /
                                                std::max<uint32_t>(s.baud, 1));
  const auto deadline = Clock::now() + txTime + std::chrono::seconds(1);
  constexpr int kAbortCheckMs = 20; // how soon a blocked write notices a close
  int32_t done = 0;
  while (done < count && !p.abortWrite) {
    ssize_t n = ::write(fd, bytes + done, static_cast<size_t>(count - done));
    if (n > 0) {
      done += static_cast<int32_t>(n);
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      const int left = msUntil(deadline);
      if (left == 0)
        break;
      pollfd pf{fd, POLLOUT, 0};
      ::poll(&pf, 1, std::min(left, kAbortCheckMs));
      continue;
    }
    break;
  }
  {
    std::lock_guard<std::mutex> lock(p.mutex);
    const auto sent = std::chrono::microseconds(static_cast<int64_t>(done) * comm::bitsPerChar(s) * 1000000 /
                                                std::max<uint32_t>(s.baud, 1));
    p.txDoneAt = Clock::now() + sent;
  }
  return done;
}

int32_t CommInputByte(uint8_t *buffer, int32_t waitMs) {
  Port &p = port();
  // A negative wait carries an exact count (COMM_WAIT_FOR_COUNT); anything else reads to the gap.
  int32_t want = kReplyCap;
  bool exact = false;
  if (waitMs < 0) {
    const int64_t packed = -static_cast<int64_t>(waitMs);
    const int64_t count = packed >> 16;
    if (count >= 1 && count <= kReplyCap) {
      want = static_cast<int32_t>(count);
      exact = true;
      waitMs = static_cast<int32_t>(packed & 0xFFFF);
    } else {
      waitMs = 0;
    }
  }
  int fd, wakeFd, gapMs;
  Clock::time_point firstByteDeadline;
  Clock::time_point restDeadline{};
  std::chrono::microseconds restLineTime{0};
  {
    std::lock_guard<std::mutex> lock(p.mutex);
    if (p.fd < 0 || !buffer || p.receiving || p.closing > 0)
      return 0;
    p.receiving = true;
    p.forceExit = false;
    // A wake left over from an earlier receive is not drained here (a read on every call): the
    // loop below drains it when poll reports it and goes on, as forceExit is false.
    fd = p.fd;
    wakeFd = p.wakeFd;
    gapMs = p.byteIntervalMs;
    firstByteDeadline =
        std::max(Clock::now(), p.txDoneAt) + std::chrono::milliseconds(std::max<int32_t>(waitMs, 0));
    if (exact)
      restLineTime = std::chrono::microseconds(static_cast<int64_t>(want) * comm::bitsPerChar(p.settings) *
                                               1000000 / std::max<uint32_t>(p.settings.baud, 1));
  }

  int32_t n = 0;
  bool forced = false;
  for (;;) {
    // Before the first byte: wait for the caller's time; after it: for the quiet gap, or for an
    // exact count until the caller's time plus the count's line time have passed.
    const int timeout = n == 0 ? msUntil(firstByteDeadline) : exact ? msUntil(restDeadline) : gapMs;
    pollfd pf[2] = {{fd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    int r = ::poll(pf, 2, timeout);
    if (r < 0) {
      if (errno == EINTR)
        continue;
      break;
    }
    if (pf[1].revents & POLLIN) {
      std::lock_guard<std::mutex> lock(p.mutex);
      drainWake(wakeFd);
      if (p.forceExit) {
        forced = true;
        break;
      }
    }
    if (r == 0)
      break; // the wait or the quiet gap ran out
    if (pf[0].revents & POLLNVAL)
      break;
    if (pf[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      // An exact count reads no further, so the bytes after it stay for the next call.
      ssize_t got = ::read(fd, buffer + n, static_cast<size_t>(want - n));
      if (got > 0) {
        if (n == 0 && exact)
          restDeadline = Clock::now() + std::chrono::milliseconds(waitMs) + restLineTime;
        n += static_cast<int32_t>(got);
        if (n >= want)
          break;
      } else if (got < 0 && (errno == EAGAIN || errno == EINTR)) {
        continue;
      } else {
        break; // line gone (hang-up or error): return what arrived
      }
    }
  }

  {
    std::lock_guard<std::mutex> lock(p.mutex);
    p.receiving = false;
    p.forceExit = false;
  }
  p.idle.notify_all();
  return forced ? 0 : n;
}

bool CommRecForceExit(void) {
  Port &p = port();
  std::lock_guard<std::mutex> lock(p.mutex);
  if (p.receiving && p.wakeFd >= 0) {
    p.forceExit = true;
    uint64_t one = 1;
    (void)!::write(p.wakeFd, &one, sizeof one);
  }
  return true;
}

uint32_t GetAppVersion(void) {
  return 0x01000000u;
}

} // extern "C"
