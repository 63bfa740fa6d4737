// The Comm library's read of an exact count (a wait made by COMM_WAIT_FOR_COUNT): it stops at
// the count, leaves what follows on the line, bridges pauses longer than the byte interval, and
// gives up with what arrived once the wait and the count's line time have passed.
#include "../../comm/Comm.h"
#include "support_commline.h"

#include <thread>
#include <vector>

namespace {
const std::vector<uint8_t> kRequest = {0x7E, 0x01, 0x33, 0x00, 0xFE, 0x0D};

std::vector<uint8_t> receive(TDllLoad &dll, int32_t wait) {
  std::vector<uint8_t> buf(4096);
  const int32_t n = dll.CommInputByte(buf.data(), wait);
  buf.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return buf;
}
} // namespace

TEST(CommWaitForCount, TheBindingEncodesAsTheLibraryDecodes) {
  const struct { int32_t count, waitMs; } cases[] = {{1, 0}, {4, 500}, {4096, 2000}, {1500, 65535}};
  for (const auto &c : cases) {
    EXPECT_EQ(CommWaitForCount(c.count, c.waitMs), COMM_WAIT_FOR_COUNT(c.count, c.waitMs));
    int32_t count = 0, waitMs = 0;
    ASSERT_TRUE(CommCountOfWait(CommWaitForCount(c.count, c.waitMs), count, waitMs));
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(waitMs, c.waitMs);
  }
  int32_t count = 0, waitMs = 0;
  EXPECT_FALSE(CommCountOfWait(500, count, waitMs));
  EXPECT_FALSE(CommCountOfWait(-5, count, waitMs)); // no count in it
}

TEST_F(CommLineTest, AnExactCountStopsThereAndLeavesTheRest) {
  // A byte interval of a second: a read that waited for the quiet gap would take all ten bytes.
  ASSERT_TRUE(open(9600, 1000));
  ASSERT_EQ(dll.CommOutputByte(kRequest.data(), 6), 6);
  ASSERT_EQ(pty.readExactly(6, 2000), kRequest);
  ASSERT_TRUE(pty.write(std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(receive(dll, COMM_WAIT_FOR_COUNT(4, 5000)), (std::vector<uint8_t>{1, 2, 3, 4}));
  EXPECT_EQ(receive(dll, COMM_WAIT_FOR_COUNT(1, 5000)), (std::vector<uint8_t>{5}));
  EXPECT_EQ(receive(dll, COMM_WAIT_FOR_COUNT(5, 5000)), (std::vector<uint8_t>{6, 7, 8, 9, 10}));
}

TEST_F(CommLineTest, AnExactCountBridgesAPauseLongerThanTheByteInterval) {
  ASSERT_TRUE(open(9600, 2));
  ASSERT_EQ(dll.CommOutputByte(kRequest.data(), 6), 6);
  std::thread peer([&] {
    pty.readExactly(6, 2000);
    pty.write(std::vector<uint8_t>{1, 2, 3});
    std::this_thread::sleep_for(std::chrono::milliseconds(200)); // a hundred byte intervals
    pty.write(std::vector<uint8_t>{4, 5});
  });
  EXPECT_EQ(receive(dll, COMM_WAIT_FOR_COUNT(5, 10000)), (std::vector<uint8_t>{1, 2, 3, 4, 5}));
  peer.join();
}

TEST_F(CommLineTest, AnExactCountGivesUpWithWhatArrived) {
  ASSERT_TRUE(open(9600, 2));
  ASSERT_EQ(dll.CommOutputByte(kRequest.data(), 6), 6);
  ASSERT_EQ(pty.readExactly(6, 2000), kRequest);
  ASSERT_TRUE(pty.write(std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(receive(dll, COMM_WAIT_FOR_COUNT(10, 100)), (std::vector<uint8_t>{1, 2, 3}));
  // Nothing at all: none.
  EXPECT_TRUE(receive(dll, COMM_WAIT_FOR_COUNT(10, 50)).empty());
}
