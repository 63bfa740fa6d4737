/*
 * Implements the pseudo-terminal pair. The constructor opens both ends, puts the slave into raw
 * mode and makes the master non-blocking. The read and write helpers work only on the master and
 * wait with poll, so every wait ends at a deadline. read collects bytes until a total timeout or a
 * byte limit, readReply reads until the line goes quiet after a first byte, and readExactly
 * repeats read until a count has arrived. hangUp closes only the master; the slave descriptor
 * stays open until destruction.
 */
#include "PtyPair.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace {
using Clock = std::chrono::steady_clock;

// Clamped at zero, so a deadline that has passed gives poll an immediate check instead of a
// negative, and therefore endless, wait.
int msLeft(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Waits for input on fd; true when readable.
bool waitReadable(int fd, int timeoutMs) {
  pollfd p{fd, POLLIN, 0};
  for (;;) {
    int r = ::poll(&p, 1, timeoutMs);
    // A signal that interrupts poll restarts the wait with the full timeout again, not with what
    // was left of it.
    if (r < 0 && errno == EINTR)
      continue;
    return r > 0 && (p.revents & POLLIN);
  }
}
} // namespace

PtyPair::PtyPair() {
  int m = -1, s = -1;
  char name[256] = {};
  // If openpty fails, both descriptors stay -1 and ok() reports false.
  if (::openpty(&m, &s, name, nullptr, nullptr) != 0)
    return;
  // Raw on both ends: the line carries bytes, never a terminal discipline.
  termios t{};
  if (::tcgetattr(s, &t) == 0) {
    ::cfmakeraw(&t);
    ::tcsetattr(s, TCSANOW, &t);
  }
  ::fcntl(m, F_SETFL, ::fcntl(m, F_GETFL) | O_NONBLOCK);
  ::fcntl(m, F_SETFD, FD_CLOEXEC);
  ::fcntl(s, F_SETFD, FD_CLOEXEC);
  masterFd_ = m;
  slaveFd_ = s;
  slavePath_ = name;
}

PtyPair::~PtyPair() {
  if (masterFd_ >= 0)
    ::close(masterFd_);
  if (slaveFd_ >= 0)
    ::close(slaveFd_);
}

bool PtyPair::write(const std::vector<uint8_t> &bytes) {
  size_t done = 0;
  // Partial writes are resumed from `done`. On a full buffer the loop polls for up to 10 ms at a
  // time and gives up after 10 s in all. A zero-byte write or any other error returns false.
  auto deadline = Clock::now() + std::chrono::seconds(10);
  while (done < bytes.size()) {
    ssize_t n = ::write(masterFd_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      if (Clock::now() > deadline)
        return false;
      pollfd p{masterFd_, POLLOUT, 0};
      ::poll(&p, 1, 10);
    } else {
      return false;
    }
  }
  return true;
}

bool PtyPair::write(const std::string &text) {
  return write(std::vector<uint8_t>(text.begin(), text.end()));
}

std::vector<uint8_t> PtyPair::read(int timeoutMs, size_t maxBytes) {
  std::vector<uint8_t> out;
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  uint8_t buf[4096];
  while (out.size() < maxBytes) {
    int left = msLeft(deadline);
    if (!waitReadable(masterFd_, left))
      break;
    // Each read asks for no more than the bytes still allowed, so the result never grows past
    // maxBytes.
    ssize_t n = ::read(masterFd_, buf, std::min(sizeof buf, maxBytes - out.size()));
    if (n > 0)
      out.insert(out.end(), buf, buf + n);
    else if (n < 0 && (errno == EAGAIN || errno == EINTR))
      continue;
    else
      break;
    // With no time left, the loop takes what was already pending in one read and stops.
    if (left == 0)
      break;
  }
  return out;
}

std::vector<uint8_t> PtyPair::readReply(int firstByteMs, int quietMs, int maxTotalMs) {
  std::vector<uint8_t> out;
  auto end = Clock::now() + std::chrono::milliseconds(maxTotalMs);
  // The first wait is the shorter of firstByteMs and the overall budget; if nothing arrives in
  // that time, the reply is empty.
  if (!waitReadable(masterFd_, std::min(firstByteMs, msLeft(end))))
    return out;
  uint8_t buf[4096];
  for (;;) {
    ssize_t n = ::read(masterFd_, buf, sizeof buf);
    if (n > 0)
      out.insert(out.end(), buf, buf + n);
    else if (!(n < 0 && (errno == EAGAIN || errno == EINTR)))
      break;
    // After each read the loop waits at most quietMs for more, and never past the overall end. For
    // example, with quietMs 5 and bursts arriving 2 ms apart, reading goes on until a 5 ms gap.
    if (msLeft(end) == 0 || !waitReadable(masterFd_, std::min(quietMs, msLeft(end))))
      break;
  }
  return out;
}

std::vector<uint8_t> PtyPair::readExactly(size_t count, int timeoutMs) {
  std::vector<uint8_t> out;
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (out.size() < count) {
    // Every pass shares one deadline; an empty part ends the loop, so fewer than count bytes can
    // come back.
    auto part = read(msLeft(deadline), count - out.size());
    if (part.empty())
      break;
    out.insert(out.end(), part.begin(), part.end());
  }
  return out;
}

void PtyPair::drain() {
  uint8_t buf[4096];
  // Loops until the non-blocking master has nothing left to give (EAGAIN) or reports an error.
  while (::read(masterFd_, buf, sizeof buf) > 0) {
  }
}

void PtyPair::hangUp() {
  if (masterFd_ >= 0)
    ::close(masterFd_);
  // Setting -1 makes a second hangUp and the destructor skip the master.
  masterFd_ = -1;
}
