// The simulated board for Brisel's demo: opens a pseudo-terminal and prints its path on the first
// line of stdout; each line read from stdin (Enter in the terminal) resets the board, a new board
// each time. After a reset it prints its boot prompt on the line and waits up to 3 s for the
// answer "1" (without one its application runs, and it waits for the next reset). Answered, its
// boot loader asks for the file with 'C' every 300 ms (unless the last one is still unread) until
// the sender starts, and lrzsz's rb receives it by YMODEM into <folder>/received/ (a file of the
// same name is replaced; rb's messages go to received/lrzsz.log). What happens is told on stderr.
// It runs until a signal ends it or its parent goes away.
//   simboard_demo <folder>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "LrzszProcess.h"
#include "PtyPair.h"

namespace {
using Clock = std::chrono::steady_clock;

// Brisel takes a chunk whose byte 8 places before its end is 'F' for the boot prompt.
const std::string kPrompt = "\r\nBMS boot loader (simulated board)\r\nNew firmware F[1]? \r\n";
constexpr auto kAnswerWait = std::chrono::seconds(3);
constexpr auto kRequestEvery = std::chrono::milliseconds(300);
constexpr auto kLastAckWait = std::chrono::milliseconds(300); // rb's last ACK still on its way
constexpr uint8_t kSoh = 0x01;

volatile std::sig_atomic_t g_stop = 0;
void onSignal(int) {
  g_stop = 1;
}

bool writeAll(int fd, const uint8_t *data, size_t n) {
  size_t done = 0;
  const auto deadline = Clock::now() + std::chrono::seconds(5);
  while (done < n && Clock::now() < deadline) {
    const ssize_t w = ::write(fd, data + done, n - done);
    if (w > 0) {
      done += static_cast<size_t>(w);
    } else if (w < 0 && errno != EAGAIN && errno != EINTR) {
      return false;
    } else {
      pollfd p{fd, POLLOUT, 0};
      ::poll(&p, 1, 10);
    }
  }
  return done == n;
}

std::vector<uint8_t> readSome(int fd) {
  uint8_t buf[4096];
  const ssize_t n = ::read(fd, buf, sizeof buf);
  return n > 0 ? std::vector<uint8_t>(buf, buf + n) : std::vector<uint8_t>();
}

class Board {
public:
  explicit Board(std::string receivedDir)
      : receivedDir_(std::move(receivedDir)),
        lineInput_(::open(line_.slavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)) {}
  ~Board() {
    if (lineInput_ >= 0)
      ::close(lineInput_);
  }
  bool ok() const { return line_.ok() && rbLine_.ok() && lineInput_ >= 0; }
  const std::string &path() const { return line_.slavePath(); }

  void run() {
    const pid_t parent = getppid();
    bool stdinOpen = true;
    while (!g_stop && getppid() == parent) {
      pollfd fds[3] = {{stdinOpen ? 0 : -1, POLLIN, 0},
                       {line_.masterFd(), POLLIN, 0},
                       {state_ == State::Receiving ? rbLine_.masterFd() : -1, POLLIN, 0}};
      ::poll(fds, 3, 20);
      if (fds[0].revents & (POLLIN | POLLHUP)) {
        const std::vector<uint8_t> typed = readSome(0);
        if (typed.empty())
          stdinOpen = false;
        for (uint8_t c : typed)
          if (c == '\n')
            reset();
      }
      if (fds[1].revents & POLLIN)
        fromLine(readSome(line_.masterFd()));
      if (fds[2].revents & POLLIN)
        fromReceiver(readSome(rbLine_.masterFd()));
      step();
    }
    rb_.kill();
  }

private:
  enum class State { Application, AwaitAnswer, Receiving };

  void say(const std::string &text) { std::fprintf(stderr, "Board %d: %s\n", board_, text.c_str()); }

  void reset() {
    if (state_ == State::Receiving && !rbEnded_)
      say("reset during the transfer");
    rb_.kill();
    ++board_;
    line_.drain(); // what came before the reset is no answer to this prompt
    writeAll(line_.masterFd(), reinterpret_cast<const uint8_t *>(kPrompt.data()), kPrompt.size());
    state_ = State::AwaitAnswer;
    answerBy_ = Clock::now() + kAnswerWait;
    say("reset; boot prompt sent, waiting for Brisel's answer");
  }

  bool startReceiver() {
    rbLine_.drain();
    return rb_.start("rb", {"--ymodem", "-y"}, rbLine_.slavePath(), receivedDir_);
  }

  void fromLine(const std::vector<uint8_t> &bytes) {
    switch (state_) {
    case State::Application:
      return; // the application does not listen
    case State::AwaitAnswer:
      for (uint8_t b : bytes)
        if (b == '1') {
          state_ = State::Receiving;
          senderSpoke_ = false;
          rbEnded_ = false;
          header_.clear();
          nextRequest_ = Clock::now();
          if (!startReceiver()) {
            say("rb did not start; the application runs");
            state_ = State::Application;
            return;
          }
          say("answered; the boot loader asks for the file (YMODEM)");
          return;
        }
      return;
    case State::Receiving:
      if (rbEnded_)
        return;
      senderSpoke_ = true;
      if (header_.size() < 3 + 128)
        header_.insert(header_.end(), bytes.begin(), bytes.end());
      writeAll(rbLine_.masterFd(), bytes.data(), bytes.size());
      return;
    }
  }

  // Until the sender starts, the board asks for the file itself and rb's own requests stay
  // off the line; from then on both ways are relayed.
  void fromReceiver(const std::vector<uint8_t> &bytes) {
    if (senderSpoke_)
      writeAll(line_.masterFd(), bytes.data(), bytes.size());
  }

  void step() {
    const auto now = Clock::now();
    if (state_ == State::AwaitAnswer && now >= answerBy_) {
      say("no answer within 3 s (is Brisel's port open?); the application runs. Press Enter to reset it "
          "again.");
      state_ = State::Application;
      return;
    }
    if (state_ != State::Receiving)
      return;
    if (!rbEnded_ && rb_.finished()) {
      if (!senderSpoke_) { // rb gave up waiting: the boot loader goes on asking
        startReceiver();
        return;
      }
      rbEnded_ = true;
      endAt_ = now + kLastAckWait;
    }
    if (rbEnded_ && now >= endAt_) {
      report();
      state_ = State::Application;
      return;
    }
    if (!senderSpoke_ && now >= nextRequest_) {
      // A request nobody has read yet is not repeated: a closed serial port drops what arrives,
      // but a pseudo-terminal keeps it for the next reader, and a sender that found a pile of
      // requests would send its header once for each.
      int unread = 0;
      if (::ioctl(lineInput_, FIONREAD, &unread) == 0 && unread == 0) {
        const uint8_t c = 'C';
        writeAll(line_.masterFd(), &c, 1);
      }
      nextRequest_ = now + kRequestEvery;
    }
  }

  // Block 0 of the transfer: SOH 00 FF, the name, 0x00, the size in decimal.
  void report() {
    std::string name, size;
    if (header_.size() >= 3 + 128 && header_[0] == kSoh && header_[1] == 0x00) {
      size_t i = 3;
      for (; i < 3 + 128 && header_[i] != 0; ++i)
        name += static_cast<char>(header_[i]);
      for (++i; i < 3 + 128 && header_[i] >= '0' && header_[i] <= '9'; ++i)
        size += static_cast<char>(header_[i]);
    }
    if (rb_.exitCode() == 0)
      say("received " + name + " (" + size + " bytes) in " + receivedDir_ +
          "/. Press Enter to reset it again.");
    else
      say("the transfer failed (rb's exit code " + std::to_string(rb_.exitCode()) + ", see " + receivedDir_ +
          "/lrzsz.log). Press Enter to reset it again.");
  }

  std::string receivedDir_;
  PtyPair line_;   // Brisel's port is its slave
  PtyPair rbLine_; // rb's terminal is its slave
  int lineInput_;  // the slave once more, never read: tells what waits there unread
  LrzszProcess rb_;
  State state_ = State::Application;
  int board_ = 0;
  Clock::time_point answerBy_{}, nextRequest_{}, endAt_{};
  bool senderSpoke_ = false;
  bool rbEnded_ = false;
  std::vector<uint8_t> header_;
};
} // namespace

int main(int argc, char **argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: simboard_demo <folder>\n");
    return 2;
  }
  const std::string received = std::string(argv[1]) + "/received";
  ::mkdir(received.c_str(), 0755);
  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);
  std::signal(SIGHUP, onSignal);
  std::signal(SIGPIPE, SIG_IGN);

  Board board(received);
  if (!board.ok()) {
    std::fprintf(stderr, "simboard_demo: no pseudo-terminal\n");
    return 1;
  }
  std::printf("%s\n", board.path().c_str());
  std::fflush(stdout);
  std::fprintf(stderr, "Simulated board on %s: press Enter here to reset it (each reset is a new board).\n",
               board.path().c_str());
  board.run();
  return 0;
}
