// The serial library used from several threads at once: a close or reopen never pulls the
// descriptor from under a write in progress nor waits behind a thread that loops on receives,
// and receive, forced exit, write, close and reopen running side by side neither hang nor crash
// (ThreadSanitizer watches this one).
#include "support_commline.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <csignal>
#include <filesystem>
#include <future>
#include <pthread.h>
#include <set>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
constexpr int kOtherCom = 6; // COM6 -> port index 5

// Holds a thread in a signal handler until the test lets it go: a thread stopped in the middle
// of a library call, for as long as the test likes.
int gateFds[2] = {-1, -1};
std::atomic<bool> heldInHandler{false};
void holdUntilReleased(int) {
  heldInHandler = true;
  char c;
  while (::read(gateFds[0], &c, 1) < 0 && errno == EINTR) {
  }
}

// The descriptors of this process open on `path`.
std::set<int> descriptorsOn(const std::string &path) {
  std::set<int> fds;
  for (const auto &entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    if (std::filesystem::read_symlink(entry.path(), error) == path)
      fds.insert(std::stoi(entry.path().filename().string()));
  }
  return fds;
}

// A thread that loops on receives with long waits, as a poll loop does, counting them and those
// that brought bytes. Ended by closing the port, which it leaves closed.
class ReceiveLoop {
public:
  ReceiveLoop(TDllLoad &dll, int32_t waitMs) : dll_(dll), thread_([this, waitMs] { run(waitMs); }) {
    while (threadId == 0)
      std::this_thread::yield();
  }
  ~ReceiveLoop() {
    stop_ = true;
    dll_.CloseComm();
    thread_.join();
  }
  std::atomic<pid_t> threadId{0};
  std::atomic<int> receives{0}, nonEmpty{0};
  // Waits until `done` holds after a receive returned, at most `ms`.
  template <typename Done> bool waitFor(Done done, int ms) {
    std::unique_lock<std::mutex> lock(mutex_);
    return returned_.wait_for(lock, std::chrono::milliseconds(ms), done);
  }

private:
  void run(int32_t waitMs) {
    threadId = currentThreadId();
    uint8_t buffer[4096];
    while (!stop_) {
      const bool got = dll_.CommInputByte(buffer, waitMs) != 0;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        nonEmpty += got ? 1 : 0;
        ++receives;
      }
      returned_.notify_all();
    }
  }
  TDllLoad &dll_;
  std::mutex mutex_;
  std::condition_variable returned_;
  std::atomic<bool> stop_{false};
  std::thread thread_; // last: starts once the rest is there
};

class CommThreads : public CommLineTest {
protected:
  void SetUp() override {
    CommLineTest::SetUp();
    ASSERT_TRUE(other.ok());
    PortMap::setPort(kOtherCom, other.slavePath());
  }
  bool openOther() { return dll.OpenAndSetComm(kOtherCom - 1, 115200, 3, 0, 0, 20); }
  PtyPair other;
};

// A write blocked on a full line while another thread closes the port and opens another
// device: not one byte of it may reach the other device.
TEST_F(CommThreads, CloseDuringAWriteNeverSendsItToTheNextPort) {
  ASSERT_TRUE(open(115200));
  const std::vector<uint8_t> big(256 * 1024, 0x5A); // far more than the line buffers hold
  std::atomic<int32_t> written{-1};
  std::atomic<pid_t> writerId{0};
  std::thread writer([&] {
    writerId = currentThreadId();
    written = dll.CommOutputByte(big.data(), static_cast<int32_t>(big.size()));
  });
  while (writerId == 0)
    std::this_thread::yield();
  EXPECT_TRUE(waitUntilPolling(writerId)) << "the write never waited for room";

  const auto closeStart = std::chrono::steady_clock::now();
  dll.CloseComm();
  EXPECT_LT(msSince(closeStart), 1000) << "a close waits only for the write to notice";
  ASSERT_TRUE(openOther());
  pty.drain(); // room on the first line again
  writer.join();
  EXPECT_LT(written.load(), static_cast<int32_t>(big.size()));
  EXPECT_TRUE(other.read(300).empty()) << "bytes of the cut write reached the other device";

  // The other port works as usual afterwards.
  const std::vector<uint8_t> frame{1, 2, 3};
  EXPECT_EQ(dll.CommOutputByte(frame.data(), 3), 3);
  EXPECT_EQ(other.readExactly(3, 1000), frame);
}

// A receive held up between its poll() and its return keeps the descriptor: a close waits until
// the receive has let go of it, however long that takes, so that a later open cannot hand the
// same number to another device under the receive.
TEST_F(CommThreads, CloseWaitsUntilAPendingReceiveHasLetGoOfTheDescriptor) {
  ASSERT_TRUE(open(115200));
  ASSERT_EQ(::pipe(gateFds), 0);
  struct sigaction hold {
  }, previous{};
  hold.sa_handler = holdUntilReleased; // no SA_RESTART: the poll() comes back with EINTR
  ::sigemptyset(&hold.sa_mask);
  ASSERT_EQ(::sigaction(SIGUSR1, &hold, &previous), 0);

  std::atomic<int32_t> result{-1};
  std::atomic<pid_t> receiverId{0};
  std::thread receiver([&] {
    std::vector<uint8_t> buffer(4096);
    receiverId = currentThreadId();
    result = dll.CommInputByte(buffer.data(), 20000);
  });
  while (receiverId == 0)
    std::this_thread::yield();
  EXPECT_TRUE(waitUntilPolling(receiverId));
  heldInHandler = false;
  ::pthread_kill(receiver.native_handle(), SIGUSR1);
  const auto held = std::chrono::steady_clock::now();
  while (!heldInHandler && msSince(held) < 10000)
    std::this_thread::yield();
  EXPECT_TRUE(heldInHandler);

  std::promise<void> closing;
  std::future<void> closed = closing.get_future();
  std::thread closer([&] {
    dll.CloseComm();
    closing.set_value();
  });
  // Longer than any fixed bound a close might put on its wait for the receive.
  EXPECT_EQ(closed.wait_for(std::chrono::seconds(3)), std::future_status::timeout)
      << "the port was closed while a receive still held its descriptor";

  const char go = 1;
  ASSERT_EQ(::write(gateFds[1], &go, 1), 1);
  receiver.join();
  closer.join();
  EXPECT_EQ(closed.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  EXPECT_EQ(result.load(), 0); // the close made the receive give up
  ::sigaction(SIGUSR1, &previous, nullptr);
  ::close(gateFds[0]);
  ::close(gateFds[1]);

  // The port opens and works as usual afterwards.
  ASSERT_TRUE(open(115200));
  const std::vector<uint8_t> frame{4, 5, 6};
  EXPECT_EQ(dll.CommOutputByte(frame.data(), 3), 3);
  EXPECT_EQ(pty.readExactly(3, 1000), frame);
}

TEST_F(CommThreads, ReceiveForcedExitWriteCloseAndReopenSideBySide) {
  ASSERT_TRUE(open(115200));
  std::atomic<bool> stop{false};
  std::atomic<int> receives{0}, writes{0}, reopens{0};
  std::vector<std::thread> threads;
  threads.emplace_back([&] {
    uint8_t buffer[4096];
    while (!stop) {
      dll.CommInputByte(buffer, 5);
      ++receives;
    }
  });
  threads.emplace_back([&] {
    while (!stop) {
      dll.CommRecForceExit();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  threads.emplace_back([&] {
    const std::vector<uint8_t> frame(64, 0x33);
    while (!stop) {
      dll.CommOutputByte(frame.data(), static_cast<int32_t>(frame.size()));
      ++writes;
    }
  });
  threads.emplace_back([&] {
    for (int i = 0; !stop; ++i) {
      dll.CloseComm();
      if (i % 2 ? openOther() : open(115200))
        ++reopens;
      std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
  });
  // Both far ends read what arrives and answer now and then.
  threads.emplace_back([&] {
    const std::vector<uint8_t> reply{0x7E, 0x01, 0x0D};
    while (!stop) {
      if (!pty.read(5).empty())
        pty.write(reply);
      other.read(5);
    }
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  stop = true;
  for (std::thread &t : threads)
    t.join();
  EXPECT_GT(receives.load(), 0);
  EXPECT_GT(writes.load(), 0);
  EXPECT_GT(reopens.load(), 10);

  // Still one sound port afterwards.
  ASSERT_TRUE(open(115200));
  pty.drain();
  const std::vector<uint8_t> frame{9, 8, 7};
  EXPECT_EQ(dll.CommOutputByte(frame.data(), 3), 3);
  EXPECT_EQ(pty.readExactly(3, 1000), frame);
}
// A close while another thread loops on receives: the loop takes the lock back before the close
// most of the time, yet the close is not held up by the loop's next receive, every receive from
// then on returns at once as on a closed port, and none reads the descriptor number the close
// freed, which the test hands to a pipe holding bytes right after the close. Several rounds, as
// the loop wins that race only most of the time.
TEST_F(CommThreads, ACloseIsNotHeldUpByAThreadLoopingOnReceives) {
  constexpr int kReceiveWaitMs = 2000;
  ReceiveLoop loop(dll, kReceiveWaitMs);
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    std::set<int> portFds = descriptorsOn(pty.slavePath());
    const size_t before = portFds.size();
    ASSERT_TRUE(open(115200));
    for (int fd : descriptorsOn(pty.slavePath()))
      portFds.insert(fd);
    ASSERT_EQ(portFds.size(), before + 1);
    const int portFd = *std::prev(portFds.end()); // the library's: the one added by the open
    ASSERT_TRUE(waitUntilPolling(loop.threadId)) << "the loop never started a receive";

    const auto closeStart = std::chrono::steady_clock::now();
    dll.CloseComm();
    const long long closeMs = msSince(closeStart);
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    ASSERT_NE(pipeFds[1], portFd);
    if (pipeFds[0] != portFd) {
      ASSERT_EQ(::dup2(pipeFds[0], portFd), portFd);
      ::close(pipeFds[0]);
    }
    ASSERT_EQ(::write(pipeFds[1], "stale", 5), 5);
    // Bounded by one receive wait: this checks that no receive waits, it sets no speed.
    EXPECT_LT(closeMs, kReceiveWaitMs) << "the close waited behind a receive started after it";

    const int receivesAtClose = loop.receives;
    loop.waitFor([&] { return loop.receives >= receivesAtClose + 3; }, kReceiveWaitMs);
    EXPECT_GE(loop.receives.load(), receivesAtClose + 3) << "a receive after the close waited";
    int unread = 0;
    EXPECT_EQ(::ioctl(portFd, FIONREAD, &unread), 0);
    EXPECT_EQ(unread, 5) << "a receive read the file that took the closed port's descriptor";
    EXPECT_EQ(loop.nonEmpty.load(), 0);
    ::close(portFd);
    ::close(pipeFds[1]);
  }
}

// An open that closes the port first is not held up by such a loop either, and the loop's next
// receive hears the new port.
TEST_F(CommThreads, AReopenIsNotHeldUpByAThreadLoopingOnReceives) {
  constexpr int kReceiveWaitMs = 2000;
  ASSERT_TRUE(open(115200));
  ReceiveLoop loop(dll, kReceiveWaitMs);
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(waitUntilPolling(loop.threadId)) << "the loop never started a receive";
    const auto reopenStart = std::chrono::steady_clock::now();
    ASSERT_TRUE(round % 2 ? open(115200) : openOther());
    EXPECT_LT(msSince(reopenStart), kReceiveWaitMs) << "the open waited behind a receive started after it";
  }
  ASSERT_TRUE(other.write(std::vector<uint8_t>{1, 2, 3})); // the last round opened the other port
  loop.waitFor([&] { return loop.nonEmpty > 0; }, 10000);
  EXPECT_EQ(loop.nonEmpty.load(), 1);
}
} // namespace
