// The paced line used by the benchmark and the window tests: bytes pass unchanged and in
// order, never faster than the line (baud/10 bytes a second) and never before the delay.
#include "PacedLine.h"
#include "PtyPair.h"

#include <chrono>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

namespace {
using Clock = std::chrono::steady_clock;

std::vector<uint8_t> readCount(int fd, size_t count, int timeoutMs) {
  std::vector<uint8_t> got;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  uint8_t buf[4096];
  while (got.size() < count && Clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 20) > 0) {
      ssize_t n = ::read(fd, buf, sizeof buf);
      if (n > 0)
        got.insert(got.end(), buf, buf + n);
    }
  }
  return got;
}

long msSince(Clock::time_point t) {
  return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count());
}

TEST(PacedLine, PassesBytesInOrderNoFasterThanTheBaudRateAndAfterTheDelay) {
  PtyPair a, b;
  ASSERT_TRUE(a.ok() && b.ok());
  PacedLine line(a.masterFd(), b.masterFd(), 115200, 0, 60);
  ASSERT_TRUE(line.start());
  const int endA = ::open(a.slavePath().c_str(), O_RDWR | O_NOCTTY);
  const int endB = ::open(b.slavePath().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(endA, 0);
  ASSERT_GE(endB, 0);

  std::vector<uint8_t> data(2304); // 200 ms at 11520 bytes a second
  for (size_t i = 0; i < data.size(); ++i)
    data[i] = static_cast<uint8_t>(i * 31);
  auto start = Clock::now();
  ASSERT_EQ(::write(endA, data.data(), data.size()), static_cast<ssize_t>(data.size()));
  EXPECT_EQ(readCount(endB, data.size(), 5000), data);
  EXPECT_GE(msSince(start), 190);
  EXPECT_EQ(line.bytesAtoB(), data.size());

  start = Clock::now();
  const uint8_t one = 0x5A;
  ASSERT_EQ(::write(endB, &one, 1), 1);
  EXPECT_EQ(readCount(endA, 1, 5000), std::vector<uint8_t>{one});
  EXPECT_GE(msSince(start), 60);
  line.stop();
  ::close(endA);
  ::close(endB);
}

// Each frame's passage is recorded once its last byte is out: its bytes, when its last byte was
// due (its line time after its first byte came in) and when it went out.
TEST(PacedLine, RecordsEachFramesPassage) {
  PtyPair a, b;
  ASSERT_TRUE(a.ok() && b.ok());
  PacedLine line(a.masterFd(), b.masterFd(), 9600);
  line.recordBursts(true);
  ASSERT_TRUE(line.start());
  const int endA = ::open(a.slavePath().c_str(), O_RDWR | O_NOCTTY);
  const int endB = ::open(b.slavePath().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(endA, 0);
  ASSERT_GE(endB, 0);
  auto waitForBursts = [&](bool toB, size_t count) {
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (line.bursts(toB).size() < count && Clock::now() < deadline)
      ::poll(nullptr, 0, 1);
    return line.bursts(toB);
  };
  const int64_t byteNs = 10'000'000'000LL / 9600;

  const std::vector<uint8_t> request(20, 0x11), reply(7, 0x22);
  ASSERT_EQ(::write(endA, request.data(), request.size()), ssize_t(request.size()));
  EXPECT_EQ(readCount(endB, request.size(), 5000), request);
  ASSERT_EQ(::write(endB, reply.data(), reply.size()), ssize_t(reply.size()));
  EXPECT_EQ(readCount(endA, reply.size(), 5000), reply);
  const std::vector<PacedLine::Burst> toB = waitForBursts(true, 1), toA = waitForBursts(false, 1);
  ASSERT_EQ(toB.size(), 1u);
  ASSERT_EQ(toA.size(), 1u);
  EXPECT_EQ(toB[0].bytes, request.size());
  EXPECT_EQ(toB[0].lastDueNs - toB[0].firstInNs, int64_t(request.size()) * byteNs);
  EXPECT_GE(toB[0].lastOutNs, toB[0].lastDueNs);
  EXPECT_EQ(toA[0].bytes, reply.size());
  EXPECT_EQ(toA[0].lastDueNs - toA[0].firstInNs, int64_t(reply.size()) * byteNs);
  EXPECT_GE(toA[0].firstInNs, toB[0].lastOutNs); // the reply came after the request was through
  line.stop();
  ::close(endA);
  ::close(endB);
}
} // namespace
