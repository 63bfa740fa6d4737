// The boot frame's receive through the real serial library. A reply is read by its length field:
// a 1500-byte reply that takes longer than the 2000 ms reply wait to arrive is read whole, and so
// is one that pauses mid-frame for far longer than the byte interval; neither is cut by the
// line's quiet gap, so neither depends on how promptly the peer's thread runs.
#include "PtyCommLine.h"
#include "SimBoot.h"
#include "UpgradeFrame.h"

namespace {
UpgradeLine bootLine(CommLink &link) {
  UpgradeLine line;
  line.link = &link;
  line.devType = 10;
  line.devAdr = 1;
  return line;
}
} // namespace

TEST(UpgradeFrameLine, AWhole1500ByteReplyAt2400Baud) {
  PtyCommLine pty;
  // A 2 ms byte interval: every one of the peer's pauses is ten of them.
  ASSERT_TRUE(pty.open(2400, 2)) << "libComm.so beside the test program";
  UpgradeLine line = bootLine(pty.link);

  // The peer trickles the reply in over three seconds (ten bytes every 20 ms), starting when
  // the request has arrived. At 2400 baud the reply would need over six seconds on the line; it
  // is awaited for the 2000 ms wait plus that line time once its first byte is in.
  const std::vector<uint8_t> reply = SimBoot::frame(10, 1, 0xA3, std::vector<uint8_t>(1491, 0x33));
  ASSERT_EQ(reply.size(), 1500u);
  pty.peer = std::thread([&] {
    if (pty.pty.readExactly(9, 10000).size() != 9)
      return;
    for (size_t at = 0; at < reply.size(); at += 10) {
      pty.pty.write(std::vector<uint8_t>(reply.begin() + static_cast<long>(at),
                                         reply.begin() + static_cast<long>(std::min(at + 10, reply.size()))));
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  ASSERT_TRUE(UpgradeFrameSend(line, 0xA3, nullptr, 0));
  uint8_t received[kUpgradeFrameMax];
  int lengthPos = 0;
  const int count = UpgradeReplyRead(line, 0xA3, received, lengthPos);
  pty.peer.join();
  EXPECT_EQ(count, 1500);
  EXPECT_EQ(std::vector<uint8_t>(received, received + 1500), reply);
}

// Also when the wait for the first byte has breaks every 5 ms: the reply's rest is awaited for the
// whole wait, not for a part's.
TEST(UpgradeFrameLine, AReplySplitByAPauseIsReadWhole) {
  PtyCommLine pty;
  ASSERT_TRUE(pty.open(115200, 20));
  UpgradeLine line = bootLine(pty.link);
  const std::vector<uint8_t> reply = SimBoot::frame(10, 1, 0xA2, {7, 0, 0});
  LineWaitBreaks everyFiveMs;
  everyFiveMs.msUntil = [] { return 5; };
  everyFiveMs.run = [] {};
  for (const bool withBreaks : {false, true}) {
    for (size_t split : {size_t(1), size_t(6), reply.size() - 1}) {
      SCOPED_TRACE(split);
      SCOPED_TRACE(withBreaks);
      pty.answerSplit(9 + 3, reply, split, 150); // the request carries packet number 7 and one byte
      const uint8_t data[] = {7, 0, 0xAB};
      ASSERT_TRUE(UpgradeFrameSend(line, 0xA2, data, 3));
      uint8_t received[kUpgradeFrameMax];
      int lengthPos = 0;
      EXPECT_EQ(
          UpgradeReplyRead(line, 0xA2, received, lengthPos, withBreaks ? everyFiveMs : LineWaitBreaks()), 12);
      pty.peer.join();
    }
  }
}
