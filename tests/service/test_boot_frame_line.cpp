// The boot frame's receive through the real serial library: a whole 1500-byte reply that takes
// longer than the 2000 ms reply wait to arrive (at 2400 baud it takes over six seconds) is read
// whole, because the wait is for its first byte only.
#include "CommLink.h"
#include "DllLoad.h"
#include "PortMap.h"
#include "PtyPair.h"
#include "SimBoot.h"
#include "UpgradeFrame.h"

#include <QTemporaryDir>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

TEST(UpgradeFrameLine, AWhole1500ByteReplyAt2400Baud) {
  PtyPair pty;
  QTemporaryDir configDir;
  ASSERT_TRUE(pty.ok());
  PortMap::reset();
  PortMap::setConfigDir(configDir.path().toStdString());
  PortMap::setDiscoveryEnabled(false);
  PortMap::setPort(5, pty.slavePath());
  TDllLoad dll;
  ASSERT_TRUE(dll.LoadDll()) << "libComm.so beside the test program";
  ASSERT_TRUE(dll.OpenAndSetComm(4, 2400, 3, 0, 0, 250)); // a quiet gap that load cannot fake

  CommLink link;
  link.CommDll = &dll;
  link.CommDllOk = true;
  link.CommConnected = true;
  UpgradeLine line;
  line.link = &link;
  line.devType = 10;
  line.devAdr = 1;

  // The peer trickles the reply in over three seconds: ten bytes every 20 ms.
  const std::vector<uint8_t> reply = SimBoot::frame(10, 1, 0xA3, std::vector<uint8_t>(1491, 0x33));
  ASSERT_EQ(reply.size(), 1500u);
  std::thread peer([&] {
    for (size_t at = 0; at < reply.size(); at += 10) {
      pty.write(std::vector<uint8_t>(reply.begin() + static_cast<long>(at),
                                     reply.begin() + static_cast<long>(std::min(at + 10, reply.size()))));
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  uint8_t received[kUpgradeFrameMax];
  int lengthPos = 0;
  const int count = Upgrade_RS485FormatReceive(line, 0xA3, received, lengthPos);
  peer.join();
  EXPECT_EQ(count, 1500);
  EXPECT_EQ(std::vector<uint8_t>(received, received + 1500), reply);
  dll.CloseComm();
  PortMap::reset();
}
