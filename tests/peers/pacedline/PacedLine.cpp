#include "PacedLine.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sys/prctl.h>
#include <unistd.h>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;
using Nanos = std::chrono::nanoseconds;

// One direction: bytes wait in arrival order; byte i of the queue leaves when the line
// has sent it (one byte time after the previous one, not before it arrived) plus the delay.
struct Direction {
  int from;
  int to;
  Nanos byteTime;
  Nanos delay;
  std::atomic<uint64_t> *counter;
  std::atomic<int64_t> *lastWrite;                         // may be null
  std::deque<std::pair<Clock::time_point, uint8_t>> queue; // due time, byte
  Clock::time_point lineFree{};
  // Frames' passages, recorded only when `bursts` is set; `burst` is the one on the line.
  struct Recording {
    std::vector<PacedLine::Burst> *bursts = nullptr;
    std::mutex *mutex = nullptr;
    PacedLine::Burst burst;
  } rec;

  void take(const uint8_t *bytes, size_t n, Clock::time_point now) {
    if (lineFree < now)
      lineFree = now;
    for (size_t i = 0; i < n; ++i) {
      lineFree += byteTime;
      queue.emplace_back(lineFree + delay, bytes[i]);
    }
    if (rec.bursts && n > 0) {
      if (rec.burst.bytes == 0)
        rec.burst.firstInNs = nanos(now);
      rec.burst.bytes += n;
      rec.burst.lastDueNs = nanos(queue.back().first);
    }
  }

  static int64_t nanos(Clock::time_point t) {
    return std::chrono::duration_cast<Nanos>(t.time_since_epoch()).count();
  }

  // Writes every byte that is due; returns false when the peer cannot take more now.
  bool deliver(Clock::time_point now) {
    std::vector<uint8_t> out;
    for (const auto &entry : queue) {
      if (entry.first > now)
        break;
      out.push_back(entry.second);
    }
    if (out.empty())
      return true;
    // Counted before the write: a reader may see the bytes the moment they are written, and
    // must then find them counted. What the write did not take is taken back.
    counter->fetch_add(out.size());
    ssize_t n = ::write(to, out.data(), out.size());
    const size_t taken = n > 0 ? static_cast<size_t>(n) : 0;
    if (taken > 0 && lastWrite)
      lastWrite->store(std::chrono::duration_cast<Nanos>(Clock::now().time_since_epoch()).count());
    counter->fetch_sub(out.size() - taken);
    for (size_t i = 0; i < taken; ++i)
      queue.pop_front();
    if (rec.bursts && taken > 0 && queue.empty()) {
      rec.burst.lastOutNs = nanos(Clock::now());
      std::lock_guard<std::mutex> lock(*rec.mutex);
      rec.bursts->push_back(rec.burst);
      rec.burst = PacedLine::Burst{};
    }
    if (n < 0)
      return errno != EAGAIN && errno != EINTR;
    return taken == out.size();
  }

  // When the relay next has to write: bytes go out in batches of up to a millisecond, but the
  // last byte queued goes out when it is due, so the end of a frame is not held back (a reply
  // that waits for the end of a request would otherwise pay up to a millisecond each way).
  bool nextWrite(Clock::time_point &at) const {
    if (queue.empty())
      return false;
    at = std::min(queue.front().first + std::chrono::milliseconds(1), queue.back().first);
    return true;
  }
};
} // namespace

PacedLine::PacedLine(int masterFdA, int masterFdB, int baud, int delayAtoBMs, int delayBtoAMs)
    : fdA_(masterFdA), fdB_(masterFdB), baud_(baud), delayAtoBMs_(delayAtoBMs), delayBtoAMs_(delayBtoAMs) {}

PacedLine::~PacedLine() {
  stop();
}

bool PacedLine::start() {
  if (running_.load())
    return true;
  if (::pipe2(wakeFds_, O_CLOEXEC | O_NONBLOCK) != 0)
    return false;
  for (int fd : {fdA_, fdB_})
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  running_ = true;
  thread_ = std::thread([this] { run(); });
  return true;
}

void PacedLine::stop() {
  if (!running_.exchange(false))
    return;
  char b = 0;
  (void)!::write(wakeFds_[1], &b, 1);
  if (thread_.joinable())
    thread_.join();
  ::close(wakeFds_[0]);
  ::close(wakeFds_[1]);
  wakeFds_[0] = wakeFds_[1] = -1;
}

std::vector<PacedLine::Burst> PacedLine::bursts(bool toB) const {
  std::lock_guard<std::mutex> lock(burstsMutex_);
  return bursts_[toB ? 0 : 1];
}

void PacedLine::run() {
  // Wake when a byte is due, not up to the default 50 us of timer slack later: at 115200 baud
  // that slack is half a byte time on every frame's end.
  ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
  const Nanos byteTime = baud_ > 0 ? Nanos(10'000'000'000LL / baud_) : Nanos(0);
  Direction dirs[2] = {
      {fdA_, fdB_, byteTime, std::chrono::milliseconds(delayAtoBMs_), &aToB_, nullptr, {}, {}, {}},
      {fdB_, fdA_, byteTime, std::chrono::milliseconds(delayBtoAMs_), &bToA_, &lastWriteA_, {}, {}, {}},
  };

  if (recordBursts_)
    for (int d = 0; d < 2; ++d) {
      dirs[d].rec.bursts = &bursts_[d];
      dirs[d].rec.mutex = &burstsMutex_;
    }
  uint8_t buffer[4096];
  while (running_.load()) {
    auto now = Clock::now();
    bool blocked[2] = {false, false};
    Clock::time_point wake = now + std::chrono::milliseconds(100);
    for (int d = 0; d < 2; ++d) {
      blocked[d] = !dirs[d].deliver(now);
      Clock::time_point next;
      if (!blocked[d] && dirs[d].nextWrite(next) && next < wake)
        wake = next;
    }
    const auto left = std::chrono::duration_cast<Nanos>(wake - now).count();
    const timespec timeout{static_cast<time_t>(std::max<int64_t>(left, 0) / 1000000000),
                           static_cast<long>(std::max<int64_t>(left, 0) % 1000000000)};
    // Direction 0 writes to B, direction 1 to A: a blocked writer waits for room.
    const short eventsA = static_cast<short>(POLLIN | (blocked[1] ? POLLOUT : 0));
    const short eventsB = static_cast<short>(POLLIN | (blocked[0] ? POLLOUT : 0));
    pollfd fds[3] = {{fdA_, eventsA, 0}, {fdB_, eventsB, 0}, {wakeFds_[0], POLLIN, 0}};
    int r = ::ppoll(fds, 3, &timeout, nullptr);
    if (r < 0 && errno != EINTR)
      break;
    if (r <= 0)
      continue;
    if (fds[2].revents & POLLIN)
      break;
    now = Clock::now();
    for (int d = 0; d < 2; ++d) {
      if (!(fds[d].revents & POLLIN))
        continue;
      ssize_t n = ::read(dirs[d].from, buffer, sizeof buffer);
      if (n > 0) {
        dirs[d].take(buffer, static_cast<size_t>(n), now);
        if (d == 1)
          lastReadB_.store(std::chrono::duration_cast<Nanos>(now.time_since_epoch()).count());
      }
    }
    // A master whose slave is not held open reads EIO (POLLHUP): avoid spinning on it.
    if ((fds[0].revents | fds[1].revents) & (POLLHUP | POLLERR))
      ::poll(nullptr, 0, 5);
  }
}
