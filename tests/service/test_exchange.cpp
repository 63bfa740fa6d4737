// The one exchange of the service operations: the order of the opening's checks, the status
// texts in both languages, and what a binary or ASCII-hex exchange sends and accepts; the line
// path's checks before a receive, the same for every frame family, and the one reopen.
#include "FakeServiceHost.h"
#include "HDFrame.h"
#include "LinePath.h"
#include "ScriptedComm.h"
#include "ServiceExchange.h"
#include "SimBms.h"
#include "SimBoot.h"
#include "TtCodec.h"
#include "UpgradeFrame.h"

#include <functional>
#include <gtest/gtest.h>

TEST(ServiceExchange, OpeningChecksLibraryThenGateThenPort) {
  ScriptedComm line;
  FakeServiceHost host(&line);
  host.link.commApiOk = false;
  EXPECT_EQ(ServiceOpen(host), ServiceStatus::NoLibrary);
  EXPECT_EQ(host.gates, 0); // nothing of the library is touched before it is known to be there

  host.link.commApiOk = true;
  host.link.portConnected = false;
  EXPECT_EQ(ServiceOpen(host), ServiceStatus::NotConnected);
  EXPECT_EQ(host.gates, 1);

  host.link.portConnected = true;
  EXPECT_EQ(ServiceOpen(host), ServiceStatus::Ok);
  EXPECT_EQ(host.gates, 2);
}

TEST(ServiceExchange, StatusTextsInBothLanguages) {
  struct Case {
    ServiceStatus status;
    const char *en;
    const char *zh;
  } cases[] = {
      {ServiceStatus::NoLibrary, "\"Comm.dll\" doesn't exist or has problems!",
       "\"Comm.dll\" 不存在或有问题!"},
      {ServiceStatus::NotConnected, "Serial port not connected!", "串口未连接!"},
      {ServiceStatus::SendFailed, "Serial port sending data failed!", "串口发送数据失败!"},
      {ServiceStatus::Ok, "", ""},
      {ServiceStatus::NoReply, "", ""},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(ServiceStatusText(c.status, false), QString::fromUtf8(c.en));
    EXPECT_EQ(ServiceStatusText(c.status, true), QString::fromUtf8(c.zh));
  }
  ScriptedComm line;
  FakeServiceHost host(&line);
  EXPECT_FALSE(ServiceReportStatus(host, MsgPane::SetPar, ServiceStatus::NoReply, MsgKind::Red));
  EXPECT_TRUE(ServiceReportStatus(host, MsgPane::SetPar, ServiceStatus::SendFailed, MsgKind::Black));
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].pane, MsgPane::SetPar);
  EXPECT_EQ(host.messages[0].kind, MsgKind::Black);
}

TEST(ServiceExchange, BinaryExchangeSendsTheFrameAndReturnsTheReply) {
  ScriptedComm line;
  FakeServiceHost host(&line);
  line.replies.push_back(
      SimBms::binaryFrame(1, 0xDB, {0x04, 0x00, 0x20, 0x00, 0x6E})); // LEN, then the payload
  BinaryReply reply;
  EXPECT_EQ(BinaryExchange(host.link, 1, 0xDB, {0x03, 0x20, 0x00, 0x00}, 1000, reply), ServiceStatus::Ok);
  ASSERT_EQ(line.writes.size(), 1u);
  EXPECT_EQ(line.writes[0], SimBms::binaryFrame(1, 0xDB, {0x03, 0x20, 0x00, 0x00}));
  EXPECT_EQ(line.lastWait, 1000);
  EXPECT_TRUE(reply.echoes(1, 0xDB));
  EXPECT_FALSE(reply.echoes(2, 0xDB));
  EXPECT_EQ(reply.count, 4);
  EXPECT_TRUE(reply.holds(2, 2));
  EXPECT_FALSE(reply.holds(3, 2));
  EXPECT_EQ(reply.u16(2), 0x006E);

  EXPECT_EQ(BinaryExchange(host.link, 1, 0xDB, {0x00}, 1000, reply), ServiceStatus::NoReply);
  EXPECT_FALSE(reply.valid);
  line.shortBy = 1;
  EXPECT_EQ(BinaryExchange(host.link, 1, 0xDB, {0x00}, 1000, reply), ServiceStatus::SendFailed);
}

TEST(ServiceExchange, AsciiHexExchangeRefusesInfoBeyondCapacity) {
  ScriptedComm line;
  FakeServiceHost host(&line);
  const std::string ok = SimBms::asciiFrame(2, 0x4A, 0x00, {1, 2, 3});
  line.replies.emplace_back(ok.begin(), ok.end());
  TtReply reply;
  EXPECT_EQ(TtExchange(host.link, 2, 0x4D, {}, 1000, 3, reply), ServiceStatus::Ok);
  EXPECT_TRUE(reply.accepted(2));
  EXPECT_EQ(reply.info, (std::vector<uint8_t>{1, 2, 3}));

  line.replies.emplace_back(ok.begin(), ok.end());
  EXPECT_EQ(TtExchange(host.link, 2, 0x4D, {}, 1000, 2, reply), ServiceStatus::NoReply);
}

TEST(LinePath, EveryFamilyReadsNothingWithoutLibraryPortOrWhileForbidden) {
  // The same checks before every receive: the library loaded, receiving not forbidden (the close
  // confirmation is pending), the port open. Nothing of the line is read otherwise.
  const std::vector<std::pair<const char *, std::function<bool(CommLink &)>>> families = {
      {"binary",
       [](CommLink &link) {
         uint8_t a = 0, c = 0, out[256];
         return Rs485ReplyRead(link, a, c, 500, out) != 0;
       }},
      {"ASCII-hex",
       [](CommLink &link) {
         uint8_t a = 0, r = 0, out[256];
         return TtReplyRead(link, a, r, 500, out, sizeof out) != 0;
       }},
      {"boot loader",
       [](CommLink &link) {
         UpgradeLine line;
         line.link = &link;
         uint8_t out[kUpgradeFrameMax];
         int pos = 0;
         return UpgradeReplyRead(line, 0xA1, out, pos) != 0;
       }},
      {"history",
       [](CommLink &link) {
         HDLine line{link, {false, 1}, 1000, false};
         return HDReplyRead(line).valid;
       }},
  };
  for (const auto &family : families) {
    SCOPED_TRACE(family.first);
    for (int refusal = 0; refusal < 3; ++refusal) {
      ScriptedComm line;
      FakeServiceHost host(&line);
      line.replies.push_back(SimBms::binaryFrame(1, 0x33, {0}));
      host.link.commApiOk = refusal != 0;
      host.link.readsForbidden = refusal == 1;
      host.link.portConnected = refusal != 2;
      EXPECT_FALSE(family.second(host.link));
      EXPECT_EQ(line.inputCalls, 0) << "refusal " << refusal;
    }
  }
}

TEST(LinePath, TheReopenClosesAnOpenPortAndOpensWithTheStoredSettings) {
  ScriptedComm line;
  FakeServiceHost host(&line);
  host.link.serialSettings.appBaudRate = 9600;
  EXPECT_TRUE(LineReopen(host.link, 115200));
  EXPECT_EQ(line.closes, 1);
  EXPECT_EQ(line.openBauds, (std::vector<uint32_t>{115200}));
  host.link.portConnected = false;
  line.openResult = false;
  EXPECT_FALSE(LineReopen(host.link, 9600));
  EXPECT_EQ(line.closes, 1); // a closed port is only opened
  EXPECT_FALSE(host.link.portConnected);
  host.link.commApiOk = false;
  EXPECT_FALSE(LineReopen(host.link, 9600));
  EXPECT_EQ(line.opens, 2); // without the library nothing is called
}

TEST(LinePath, LengthRulesFindEachFrameWholeAndReadOnlyWhatArrived) {
  // Each rule is asked as the line path asks it: with exactly the bytes that arrived (a buffer
  // of that size, so a checking build catches a read past them). A valid frame is whole at its
  // own length; any other bytes never make a rule name fewer bytes than have arrived.
  const std::vector<std::pair<const char *, FrameLengthRule>> rules = {
      {"binary", Rs485ReplyLength},
      {"ASCII-hex", TtReplyLength},
      {"boot loader", [](const uint8_t *b, int n) { return UpgradeReplyLength(true, b, n); }},
      {"history",
       [](const uint8_t *b, int n) {
         return HDReplyLength({false, 1}, b, n);
       }},
  };
  const std::string tt = SimBms::asciiFrame(1, 0x4A, 0x00, std::vector<uint8_t>(40, 0x5A));
  const std::vector<uint8_t> hdData(8, 0x11);
  const std::vector<std::vector<uint8_t>> frames = {
      SimBms::binaryFrame(1, 0x33, {5, 'V', '2', '.', '3', '1'}),
      std::vector<uint8_t>(tt.begin(), tt.end()),
      SimBoot::frame(10, 1, 0xA2, {1, 0, 0}),
      HDFrameBuild({false, 1}, 0xA4, hdData.data(), 8),
  };
  // Where the path stops on `bytes`: at a whole frame (returns its length) or -1.
  auto walk = [](const FrameLengthRule &rule, const std::vector<uint8_t> &bytes) {
    int n = 0;
    for (int step = 0; step < 8; ++step) {
      const std::vector<uint8_t> arrived(bytes.begin(), bytes.begin() + n);
      const int whole = rule(arrived.data(), n);
      EXPECT_TRUE(whole == -1 || whole >= n) << "asked for " << whole << " after " << n;
      if (whole == n && n > 0)
        return n;
      if (whole <= n || whole > static_cast<int>(bytes.size()))
        return -1;
      n = whole;
    }
    ADD_FAILURE() << "no end after eight reads";
    return -1;
  };
  uint32_t x = 2026;
  for (size_t f = 0; f < rules.size(); ++f) {
    SCOPED_TRACE(rules[f].first);
    EXPECT_EQ(walk(rules[f].second, frames[f]), static_cast<int>(frames[f].size()));
    // A frame with more bytes behind it is whole at its own length too.
    std::vector<uint8_t> trailing = frames[f];
    trailing.insert(trailing.end(), {0x0D, 0x7E, 0x5A});
    EXPECT_EQ(walk(rules[f].second, trailing), static_cast<int>(frames[f].size()));
    // Corrupted frames and noise: the walk ends, reading only what arrived.
    for (int i = 0; i < 3000; ++i) {
      std::vector<uint8_t> bytes = frames[f];
      x = x * 1103515245u + 12345u;
      bytes[(x >> 8) % bytes.size()] ^= static_cast<uint8_t>(1 + (x >> 24) % 255);
      x = x * 1103515245u + 12345u;
      bytes.resize((x >> 8) % (bytes.size() + 1));
      walk(rules[f].second, bytes);
    }
  }
}
