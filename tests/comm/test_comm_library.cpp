// The Comm library, bound by name, over a pseudo-terminal: reply framing, waits, the forced
// exit, stale input, the 4096-byte cap and the port map.
#include "SimBms.h"
#include "support_commline.h"

#include <QFile>
#include <atomic>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
const std::vector<uint8_t> kVersionRequest = {0x7E, 0x01, 0x33, 0x00, 0xFE, 0x0D};

std::vector<uint8_t> receive(TDllLoad &dll, int waitMs) {
  std::vector<uint8_t> buf(4096);
  int32_t n = dll.CommInputByte(buf.data(), waitMs);
  buf.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return buf;
}
} // namespace

TEST_F(CommLineTest, RequestAndReplyWithSimulatedBms) {
  SimBms bms(pty);
  bms.addPack(1, "V2.31");
  ASSERT_TRUE(bms.start());
  ASSERT_TRUE(open());
  ASSERT_EQ(dll.CommOutputByte(kVersionRequest.data(), 6), 6);
  EXPECT_EQ(receive(dll, 1000), SimBms::binaryFrame(1, 0x33, {5, 'V', '2', '.', '3', '1'}));
  ASSERT_TRUE(bms.waitForRequests(1, 1000));
  EXPECT_EQ(bms.requests()[0].raw, kVersionRequest);
}

TEST_F(CommLineTest, SilentPeerGivesNothingAfterTheWait) {
  ASSERT_TRUE(open());
  ASSERT_EQ(dll.CommOutputByte(kVersionRequest.data(), 6), 6);
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_TRUE(receive(dll, 300).empty());
  const long long elapsed = msSince(t0);
  EXPECT_GE(elapsed, 280);
  EXPECT_LT(elapsed, 3000);
  EXPECT_EQ(pty.readExactly(6, 1000), kVersionRequest);
}

TEST_F(CommLineTest, QuietGapEndsTheReply) {
  // A pause shorter than the byte interval stays inside one reply.
  {
    SimBms bms(pty);
    bms.addPack(1, "LONGER-VERSION-TEXT");
    bms.setFault(1, SimBms::Fault::SplitByPause, 15);
    ASSERT_TRUE(bms.start());
    ASSERT_TRUE(open(9600, 150));
    ASSERT_EQ(dll.CommOutputByte(kVersionRequest.data(), 6), 6);
    const auto whole = SimBms::binaryFrame(1, 0x33, {19,  'L', 'O', 'N', 'G', 'E', 'R', '-', 'V', 'E',
                                                     'R', 'S', 'I', 'O', 'N', '-', 'T', 'E', 'X', 'T'});
    EXPECT_EQ(receive(dll, 1000), whole);
  }
  // A pause longer than the byte interval ends it: the rest is the next reply.
  pty.drain();
  ASSERT_TRUE(open(9600, 20));
  ASSERT_EQ(dll.CommOutputByte(kVersionRequest.data(), 6), 6);
  std::thread peer([&] {
    pty.readExactly(6, 1000);
    pty.write(std::vector<uint8_t>{1, 2, 3});
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    pty.write(std::vector<uint8_t>{4, 5});
  });
  EXPECT_EQ(receive(dll, 1000), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(receive(dll, 1000), (std::vector<uint8_t>{4, 5}));
  peer.join();
}

TEST_F(CommLineTest, WaitStartsWhenTheRequestHasLeftTheLine) {
  // 240 bytes at 2400 baud, 8N1, need 1 s on the wire: the caller's 300 ms count from then, so a
  // BMS answering 600 ms after the write call is still heard.
  ASSERT_TRUE(open(2400, 20));
  const std::vector<uint8_t> request(240, 0x55);
  std::thread peer([&] {
    pty.readExactly(request.size(), 2000);
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    pty.write(std::vector<uint8_t>{0x7E, 0x0D});
  });
  ASSERT_EQ(dll.CommOutputByte(request.data(), static_cast<int32_t>(request.size())), 240);
  EXPECT_EQ(receive(dll, 300), (std::vector<uint8_t>{0x7E, 0x0D}));
  peer.join();
}

TEST_F(CommLineTest, ForcedExitEndsAPendingReceiveAtOnce) {
  ASSERT_TRUE(open());
  // Harmless when nothing is pending: the next receive still waits normally.
  dll.CommRecForceExit();
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_TRUE(receive(dll, 200).empty());
  EXPECT_GE(msSince(t0), 180);

  // A receive with a 10 s wait pending on another thread ends within a second of `end`.
  auto pendingReceiveEndsBy = [&](const char *what, const std::function<void()> &end) {
    SCOPED_TRACE(what);
    std::atomic<int32_t> result{-1};
    std::atomic<pid_t> receiverId{0};
    std::chrono::steady_clock::time_point returned;
    std::thread receiver([&] {
      std::vector<uint8_t> buf(4096);
      receiverId = currentThreadId();
      result = dll.CommInputByte(buf.data(), 10000);
      returned = std::chrono::steady_clock::now();
    });
    while (receiverId == 0)
      std::this_thread::yield();
    EXPECT_TRUE(waitUntilPolling(receiverId)) << "the receive never started waiting";
    const auto endedAt = std::chrono::steady_clock::now();
    end();
    receiver.join();
    EXPECT_EQ(result.load(), 0);
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(returned - endedAt).count(), 1000);
  };
  pendingReceiveEndsBy("forced exit", [&] { dll.CommRecForceExit(); });
  pendingReceiveEndsBy("closing the port", [&] { dll.CloseComm(); });
  ASSERT_TRUE(open());

  // Later receives wait and read normally again.
  std::thread peer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    pty.write(std::vector<uint8_t>{0xAA, 0x55});
  });
  EXPECT_EQ(receive(dll, 2000), (std::vector<uint8_t>{0xAA, 0x55}));
  peer.join();
}

TEST_F(CommLineTest, StaleInputIsDroppedBeforeEachWrite) {
  ASSERT_TRUE(open());
  pty.write(std::vector<uint8_t>{0x7E, 0x09, 0x09}); // left over from an earlier exchange
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_EQ(dll.CommOutputByte(kVersionRequest.data(), 6), 6);
  ASSERT_EQ(pty.readExactly(6, 1000), kVersionRequest);
  pty.write(std::vector<uint8_t>{0x11, 0x22});
  EXPECT_EQ(receive(dll, 1000), (std::vector<uint8_t>{0x11, 0x22}));
}

TEST_F(CommLineTest, ReplyIsCappedAt4096Bytes) {
  ASSERT_TRUE(open(115200, 100));
  std::vector<uint8_t> flood(5000);
  for (size_t i = 0; i < flood.size(); ++i)
    flood[i] = static_cast<uint8_t>(i);
  ASSERT_TRUE(pty.write(flood));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const auto first = receive(dll, 1000);
  ASSERT_EQ(first.size(), 4096u);
  EXPECT_TRUE(std::equal(first.begin(), first.end(), flood.begin()));
  const auto rest = receive(dll, 1000); // the bytes beyond the cap are the next reply, not lost
  EXPECT_EQ(rest.size(), 904u);
}

TEST_F(CommLineTest, OpensOnlyMappedNamesAndRefusesUnsupportedSettings) {
  const struct {
    const char *name;
    uint8_t port;
    uint32_t baud;
    uint8_t dataBits, parity, stopBits;
    int32_t byteInterval;
  } refused[] = {
      {"unmapped COM6", kTestCom, 9600, 3, 0, 0, 20},
      {"1.5 stop bits", kTestCom - 1, 9600, 3, 0, 1, 20},
      {"2 stop bits with 5 data bits", kTestCom - 1, 9600, 0, 0, 2, 20},
      {"stop-bits index 3", kTestCom - 1, 9600, 3, 0, 3, 20},
      {"data-bits index 4", kTestCom - 1, 9600, 4, 0, 0, 20},
      {"parity index 3", kTestCom - 1, 9600, 3, 3, 0, 20},
      {"baud 0", kTestCom - 1, 0, 3, 0, 0, 20},
      {"byte interval 1", kTestCom - 1, 9600, 3, 0, 0, 1},
      {"byte interval 1001", kTestCom - 1, 9600, 3, 0, 0, 1001},
  };
  for (const auto &c : refused) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(open()); // a refused open also leaves no earlier port open
    EXPECT_FALSE(dll.OpenAndSetComm(c.port, c.baud, c.dataBits, c.parity, c.stopBits, c.byteInterval));
    EXPECT_EQ(dll.CommOutputByte(kVersionRequest.data(), 6), 0);
  }
  EXPECT_TRUE(dll.OpenAndSetComm(kTestCom - 1, 9600, 3, 0, 2, 2));
  EXPECT_TRUE(dll.OpenAndSetComm(kTestCom - 1, 9600, 0, 2, 0, 1000));
}

TEST_F(CommLineTest, APortHeldElsewhereDoesNotOpen) {
  const int other = ::open(pty.slavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0); // another program holds the port
  EXPECT_FALSE(open());
  ::flock(other, LOCK_UN);
  ASSERT_TRUE(open());
  EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0); // and now this one holds it
  dll.CloseComm();
  EXPECT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
  ::close(other);
}

TEST_F(CommLineTest, ComPortsIniPointsANameAtADevice) {
  PortMap::setPort(kTestCom, ""); // only the file maps now
  EXPECT_FALSE(open());
  QFile ini(configDir.filePath("ComPorts.ini"));
  ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
  ini.write(QByteArray("[Ports]\r\nCOM5=") + QByteArray::fromStdString(pty.slavePath()) + "\r\n");
  ini.close();
  ASSERT_TRUE(open());
  ASSERT_EQ(dll.CommOutputByte(kVersionRequest.data(), 6), 6);
  EXPECT_EQ(pty.readExactly(6, 1000), kVersionRequest);
}

TEST_F(CommLineTest, ClosedPortReadsAndWritesNothingAndReopens) {
  EXPECT_EQ(dll.CommOutputByte(kVersionRequest.data(), 6), 0);
  EXPECT_TRUE(receive(dll, 50).empty());
  ASSERT_TRUE(open());
  dll.CloseComm();
  dll.CloseComm(); // twice is harmless
  EXPECT_EQ(dll.CommOutputByte(kVersionRequest.data(), 6), 0);
  ASSERT_TRUE(open());
  EXPECT_EQ(dll.CommOutputByte(kVersionRequest.data(), 6), 6);
}
