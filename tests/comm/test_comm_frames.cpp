// Both frames end to end: the frame functions over the bound Comm library, a pseudo-terminal
// and the simulated BMS, including each kind of misbehaviour the BMS can show.
#include "CommLink.h"
#include "SimBms.h"
#include "support_commline.h"

#include <vector>

namespace {
// Each test gets a pty answered by a simulated BMS with packs 1 and 2, a CommLink over the bound
// library, and a text log of every frame.
class FramesOverLineTest : public CommLineTest {
protected:
  void SetUp() override {
    CommLineTest::SetUp();
    ASSERT_TRUE(open(9600, 100)); // far above the 10 ms split pause, also on a loaded machine
    // These are set by hand, so the frame functions write and read through this test's library and
    // pty.
    link.commApi = &dll;
    link.commApiOk = true;
    link.portConnected = true;
    link.frameLogOn = true;
    // Each frame is kept as FrameLogText renders it, so the tests compare whole log lines.
    link.frameLogSink = [this](const uint8_t *b, int n, bool isTx) {
      log.push_back(FrameLogText(b, n, isTx));
    };
    bms.addPack(1, "BMS-1.0");
    bms.addPack(2, "BMS-2.0");
    ASSERT_TRUE(bms.start());
  }
  void TearDown() override {
    // The simulator stops before the base class closes the port and resets the port map.
    bms.stop();
    CommLineTest::TearDown();
  }
  // Declared after the base class, so the pty it answers on already exists.
  SimBms bms{pty};
  CommLink link;
  std::vector<QString> log;
};
} // namespace

TEST_F(FramesOverLineTest, VersionRequestAndReply) {
  const uint8_t data[] = {0x00};
  // The one data byte is the LEN field, 0 here, as the logged request shows.
  ASSERT_TRUE(Rs485FrameSend(link, 2, 0x33, 1, data));
  uint8_t adr = 0, cmd = 0, dest[256] = {};
  const uint16_t r = Rs485ReplyRead(link, adr, cmd, 1000, dest);
  // The top bit marks a valid reply and the low bits count the bytes copied to dest: seven for
  // "BMS-2.0".
  ASSERT_EQ(r, 0x8000 | 7);
  EXPECT_EQ(adr, 2);
  EXPECT_EQ(cmd, 0x33);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(dest), 7), "BMS-2.0");
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0], "Tx->: 7E 02 33 00 FC 0D");
  EXPECT_TRUE(log[1].startsWith("Rx<-: 7E 02 33 07 42 4D 53"));
}

TEST_F(FramesOverLineTest, AnalogAndAlarmRequests) {
  for (uint8_t cid2 : {0x42, 0x44}) {
    SCOPED_TRACE(cid2);
    ASSERT_TRUE(TtFrameSend(link, 1, cid2, 0, nullptr));
    uint8_t adr = 0, rtn = 0xFF;
    std::vector<uint8_t> info(4096);
    const uint16_t r = TtReplyRead(link, adr, rtn, 500, info.data(), 4096);
    const auto expected = cid2 == 0x42 ? SimBms::cannedAnalogInfo() : SimBms::cannedAlarmInfo();
    ASSERT_EQ(r, 0x8000 | expected.size());
    EXPECT_EQ(adr, 1);
    EXPECT_EQ(rtn, 0);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), info.begin()));
  }
  ASSERT_TRUE(bms.waitForRequests(2, 1000));
  // The first request, 0x42 to address 1, went out as ASCII characters between '~' and '\r'.
  EXPECT_EQ(bms.requests()[0].raw, std::vector<uint8_t>({'~', '2', '0', '0', '1', '4', 'A', '4', '2', '0',
                                                         '0', '0', '0', 'F', 'D', 'A', '2', '\r'}));
}

// Each row names a fault that pack 1 shows, and whether the binary read and the ASCII read still
// count the reply as valid, with the ADR and RTN then expected. Both requests use a 300 ms wait.
TEST_F(FramesOverLineTest, MisbehavingPeer) {
  const struct {
    const char *name;
    SimBms::Fault fault;
    int pauseMs;
    bool binaryValid, asciiValid;
    uint8_t adr, rtn;
  } cases[] = {
      {"silence", SimBms::Fault::Silence, 0, false, false, 0, 0},
      {"another address", SimBms::Fault::OtherAddress, 0, true, true, 2, 0}, // callers compare ADR
      {"bad check", SimBms::Fault::BadCheck, 0, false, false, 0, 0},
      {"RTN not 0", SimBms::Fault::RtnNotZero, 0, true, true, 1, 2},
      {"truncated", SimBms::Fault::Truncated, 0, false, false, 0, 0},
      {"split by a short pause", SimBms::Fault::SplitByPause, 10, true, true, 1, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    bms.setFault(1, c.fault, c.pauseMs);
    const uint8_t data[] = {0x00};
    ASSERT_TRUE(Rs485FrameSend(link, 1, 0x33, 1, data));
    uint8_t adr = 0, cmd = 0, dest[256] = {};
    const uint16_t rb = Rs485ReplyRead(link, adr, cmd, 300, dest);
    EXPECT_EQ((rb & 0x8000) != 0, c.binaryValid);
    // Checked whenever anything came back; rows with no valid reply expect the 0 that adr started
    // at.
    if (rb) {
      EXPECT_EQ(adr, c.adr);
    }

    ASSERT_TRUE(TtFrameSend(link, 1, 0x42, 0, nullptr));
    // 0xEE is an RTN no row expects, so the check below shows whether the read wrote it.
    uint8_t rtn = 0xEE;
    std::vector<uint8_t> info(4096);
    const uint16_t ra = TtReplyRead(link, adr, rtn, 300, info.data(), 4096);
    EXPECT_EQ((ra & 0x8000) != 0, c.asciiValid);
    if (ra) {
      EXPECT_EQ(adr, c.adr);
      EXPECT_EQ(rtn, c.rtn);
    }
  }
}

TEST_F(FramesOverLineTest, ReplyOfAnotherBatteryTypeIsNoReply) {
  bms.setCid1(0x4E);
  ASSERT_TRUE(TtFrameSend(link, 1, 0x42, 0, nullptr));
  uint8_t adr = 0, rtn = 0;
  std::vector<uint8_t> info(4096);
  // A reply whose CID1 differs from the one the link expects reads as no reply at all.
  EXPECT_EQ(TtReplyRead(link, adr, rtn, 500, info.data(), 4096), 0);
  EXPECT_EQ(log.size(), 2u); // still shown in the frame log
  // Once the link expects the CID1 of battery type 1, the same reply is accepted.
  link.ttCid1 = TtCid1ForBatType(1);
  ASSERT_TRUE(TtFrameSend(link, 1, 0x42, 0, nullptr));
  EXPECT_NE(TtReplyRead(link, adr, rtn, 500, info.data(), 4096), 0);
}

TEST_F(FramesOverLineTest, ResponderSuppliesContentPerAddressAndCommand) {
  bms.setResponder([](const SimBms::Request &req) -> std::optional<SimBms::Reply> {
    if (req.kind == SimBms::FrameKind::Binary && req.address == 5 && req.command == 0xDB) {
      SimBms::Reply r;
      r.data = {0x03, 0x00, 0x27, 0x10}; // LEN, status 0, value 10000
      return r;
    }
    return std::nullopt; // everything else: built-in replies
  });
  const uint8_t data[] = {0x00};
  ASSERT_TRUE(Rs485FrameSend(link, 5, 0xDB, 1, data));
  uint8_t adr = 0, cmd = 0, dest[256] = {};
  // LEN 3 gives 0x8003. dest holds the status byte, then the value high byte first: 0x2710 is
  // 10000.
  ASSERT_EQ(Rs485ReplyRead(link, adr, cmd, 1000, dest), 0x8003);
  EXPECT_EQ(dest[0], 0x00);
  EXPECT_EQ(dest[1] << 8 | dest[2], 10000);
  ASSERT_TRUE(Rs485FrameSend(link, 1, 0x33, 1, data));
  EXPECT_EQ(Rs485ReplyRead(link, adr, cmd, 1000, dest), 0x8000 | 7);
}

TEST_F(FramesOverLineTest, APauseLongerThanTheByteIntervalDoesNotCutAFrame) {
  // The reply's second half follows four byte intervals later, well within the receive's wait:
  // a frame that has begun is awaited by its length, not ended by the quiet gap.
  bms.setFault(1, SimBms::Fault::SplitByPause, 400);
  const uint8_t data[] = {0x00};
  ASSERT_TRUE(Rs485FrameSend(link, 1, 0x33, 1, data));
  uint8_t adr = 0, cmd = 0, dest[256] = {};
  // A 5 s wait covers the 400 ms pause, so only the frame's length ends the read.
  EXPECT_EQ(Rs485ReplyRead(link, adr, cmd, 5000, dest), 0x8000 | 7);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(dest), 7), "BMS-1.0");

  ASSERT_TRUE(TtFrameSend(link, 1, 0x42, 0, nullptr));
  uint8_t rtn = 0xEE;
  std::vector<uint8_t> info(4096);
  const auto expected = SimBms::cannedAnalogInfo();
  EXPECT_EQ(TtReplyRead(link, adr, rtn, 5000, info.data(), 4096), 0x8000 | expected.size());
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), info.begin()));
  // Each whole reply is logged once, as one line.
  ASSERT_EQ(log.size(), 4u);
  // Entry 1 is the binary reply and entry 3 the ASCII reply, each one whole.
  EXPECT_TRUE(log[1].startsWith("Rx<-: 7E 01 33 07"));
  EXPECT_TRUE(log[3].endsWith(" 0D"));
}
