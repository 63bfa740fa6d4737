/*
 * Simulates boards on their own thread. start() ends any earlier run and launches run(), which
 * pauses, makes board<n>, calls runBoard() and appends its Result under mutex_, stopping after a
 * board that got no answer or whose rb did not finish. runBoard() speaks on boardFd_, which is the
 * window line's master directly or the paced line's board side. It prints the prompt, waits for
 * "1", then relays bytes between that side and rb's master. The destructor joins the thread before
 * stopping the pacer.
 */
#include "support_board.h"

#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
using Clock = std::chrono::steady_clock;

void sleepMs(int ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Bytes that arrive on fd within ms.
std::vector<uint8_t> readFor(int fd, int ms) {
  // At least one poll and read always runs, even with ms 0, so readFor(fd, 0) returns whatever was
  // already pending.
  std::vector<uint8_t> got;
  const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  uint8_t buf[4096];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, left > 0 ? static_cast<int>(left) : 0) > 0) {
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n > 0)
        got.insert(got.end(), buf, buf + n);
    }
    if (left <= 0)
      return got;
  }
}

bool writeAll(int fd, const uint8_t *data, size_t n) {
  size_t done = 0;
  // A write that returns 0 or fails, such as on a full pty buffer, is retried after 1 ms; after 5
  // s the short count shows as false.
  const auto deadline = Clock::now() + std::chrono::seconds(5);
  while (done < n && Clock::now() < deadline) {
    ssize_t w = ::write(fd, data + done, n - done);
    if (w > 0)
      done += static_cast<size_t>(w);
    else
      sleepMs(1);
  }
  return done == n;
}
} // namespace

SimBoard::SimBoard(Options options) : options_(std::move(options)) {
  if (options_.lineBaud <= 0) {
    // With no pacing the board uses the window master itself; boardFd_ is then not owned and is
    // not closed by the destructor.
    boardFd_ = windowLine.masterFd();
    return;
  }
  paced_ = std::make_unique<PacedLine>(windowLine.masterFd(), boardLine.masterFd(), options_.lineBaud);
  // boardFd_ stays -1 when the pacer cannot start, so ok() reports false.
  if (boardLine.ok() && paced_->start())
    boardFd_ = ::open(boardLine.slavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
}

SimBoard::~SimBoard() {
  // The board thread reads boardFd_, so it is joined before the paced line stops and before the
  // descriptor is closed.
  stop();
  if (paced_)
    paced_->stop();
  if (options_.lineBaud > 0 && boardFd_ >= 0)
    ::close(boardFd_);
}

void SimBoard::start(int boards, const std::string &folder, int resetPauseMs) {
  stop();
  stop_ = false;
  done_ = false;
  boardsDone_ = 0;
  results_.clear();
  // The thread gets copies of the arguments, so the caller's folder string may go away.
  thread_ = std::thread([=] { run(boards, folder, resetPauseMs); });
}

void SimBoard::stop() {
  stop_ = true;
  if (thread_.joinable())
    thread_.join();
}

void SimBoard::run(int boards, std::string folder, int resetPauseMs) {
  for (int n = 1; n <= boards && !stop_; ++n) {
    sleepMs(resetPauseMs);
    const std::string dir = folder + "/board" + std::to_string(n);
    ::mkdir(dir.c_str(), 0755);
    Result r = runBoard(dir);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      results_.push_back(r);
    }
    ++boardsDone_;
    // A failed board ends the run, and later boards are not tried; done_ is still set.
    if (!r.answered || !r.rbFinished)
      break;
  }
  done_ = true;
}

SimBoard::Result SimBoard::runBoard(const std::string &dir) {
  Result r;
  const int win = boardFd_;
  const int rbm = rbLine.masterFd();
  // Whatever came before the reset is not an answer to this prompt.
  for (uint8_t b : readFor(win, 0))
    r.answersBeforePrompt += b == '1' ? 1 : 0;
  rbLine.drain();
  const std::string p = prompt();
  writeAll(win, reinterpret_cast<const uint8_t *>(p.data()), p.size());

  // Wait for the answer "1".
  const auto answerDeadline = Clock::now() + std::chrono::seconds(5);
  // The answer is looked for in 50 ms slices so that stop() is noticed within about that time.
  while (!stop_ && !r.answered && Clock::now() < answerDeadline) {
    for (uint8_t b : readFor(win, 50))
      if (b == '1')
        r.answered = true;
  }
  if (!r.answered)
    return r;
  if (!options_.afterAnswer.empty())
    writeAll(win, reinterpret_cast<const uint8_t *>(options_.afterAnswer.data()),
             options_.afterAnswer.size());

  LrzszProcess rb;
  if (!rb.start("rb", {"--ymodem", "-y"}, rbLine.slavePath(), dir))
    return r;

  // Relay both ways; once rb has asked, repeat 'C' until the sender speaks.
  bool rbAsked = false, senderSpoke = false;
  auto nextC = Clock::now();
  auto hardDeadline = Clock::now() + std::chrono::seconds(60);
  Clock::time_point endAt{};
  bool ended = false;
  uint8_t buf[4096];
  while (!stop_ && Clock::now() < hardDeadline) {
    if (!ended && rb.finished()) {
      ended = true;
      endAt = Clock::now() + std::chrono::milliseconds(300); // let the last ACK through
    }
    if (ended && Clock::now() >= endAt)
      break;
    pollfd fds[2] = {{win, POLLIN, 0}, {rbm, POLLIN, 0}};
    ::poll(fds, 2, 20);
    if (fds[0].revents & POLLIN) {
      ssize_t n = ::read(win, buf, sizeof buf);
      if (n > 0) {
        if (rbAsked)
          senderSpoke = true;
        writeAll(rbm, buf, static_cast<size_t>(n));
      }
    }
    if (fds[1].revents & POLLIN) {
      ssize_t n = ::read(rbm, buf, sizeof buf);
      if (n > 0) {
        // rb's own first request is relayed as is; the repeated 'C' starts 300 ms after it.
        if (!rbAsked)
          nextC = Clock::now() + std::chrono::milliseconds(300);
        rbAsked = true;
        writeAll(win, buf, static_cast<size_t>(n));
      }
    }
    if (rbAsked && !senderSpoke && Clock::now() >= nextC) {
      const uint8_t c = 'C';
      writeAll(win, &c, 1);
      nextC = Clock::now() + std::chrono::milliseconds(300);
    }
  }
  // The result is false when the 60 s deadline or stop() ended the relay first; rb is then killed
  // before its exit code is read.
  r.rbFinished = ended;
  if (!ended)
    rb.kill();
  r.rbExitCode = rb.exitCode();
  r.rbLog = rb.log();
  return r;
}
