// The YMODEM engine against scripted peers: the sending stages, their limits and the
// edge cases of an empty file, repeats and wrap-around; then the receiving stages.
#include "support_scripted.h"

#include <gtest/gtest.h>
#include <numeric>

namespace {
constexpr uint8_t SOH = 0x01, STX = 0x02, EOT = 0x04, ACK = 0x06, NAK = 0x15, CAN = 0x18, C = 'C';

Bytes fileOf(size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i)
    b[i] = static_cast<uint8_t>((i * 7 + 3) & 0xFF);
  return b;
}

// Checks a packet with the test's own CRC and returns its data field.
Bytes dataOf(const Bytes &p, uint8_t expectBlock) {
  EXPECT_TRUE(p.size() == 133 || p.size() == 1029) << p.size();
  if (p.size() != 133 && p.size() != 1029)
    return {};
  const size_t field = p.size() - 5;
  EXPECT_EQ(p[0], field == 128 ? SOH : STX);
  EXPECT_EQ(p[1], expectBlock);
  EXPECT_EQ(p[2], static_cast<uint8_t>(255 - expectBlock));
  const uint16_t crc = testCrcXmodem(p.data() + 3, field);
  EXPECT_EQ(p[3 + field], crc >> 8);
  EXPECT_EQ(p[4 + field], crc & 0xFF);
  return Bytes(p.begin() + 3, p.begin() + 3 + static_cast<long>(field));
}

// Brings a sender to the transfer of the data with packet 1 sent.
void toTransferring(ScriptedEngine &e) {
  e.tx();
  e.tx({C});
  e.tx({ACK});
  e.tx({C});
}

// An idle sender's step only arms: it reads nothing and reports nothing, so a queued 'C'
// is still waiting. Every other stage reads the 'C'. Leaves the sender armed.
::testing::AssertionResult senderIsIdle(ScriptedEngine &e) {
  const size_t calls = e.statuses.size();
  const Bytes out = e.tx({C});
  if (!out.empty() || e.input.size() != 1 || e.statuses.size() != calls)
    return ::testing::AssertionFailure()
           << "the step wrote " << out.size() << " bytes, left " << e.input.size() << " queued and made "
           << e.statuses.size() - calls << " callbacks";
  return ::testing::AssertionSuccess();
}

// An idle receiver's step arms and writes its first 'C' without reading; every other
// stage reads the queued EOT. Leaves the receiver armed.
::testing::AssertionResult receiverIsIdle(ScriptedEngine &e) {
  const size_t calls = e.statuses.size();
  const Bytes out = e.rx({EOT});
  if (out != Bytes{C} || e.input.size() != 1 || e.statuses.size() != calls)
    return ::testing::AssertionFailure()
           << "the step wrote " << out.size() << " bytes, left " << e.input.size() << " queued and made "
           << e.statuses.size() - calls << " callbacks";
  return ::testing::AssertionSuccess();
}

TEST(YmodemCrc, MatchesTheXmodemCheckValue) {
  const Bytes check{'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  EXPECT_EQ(Ymodem::crc16(check.data(), 9), 0x31C3);
  EXPECT_EQ(testCrcXmodem(check.data(), 9), 0x31C3);
  const Bytes zeros(128, 0);
  EXPECT_EQ(Ymodem::crc16(zeros.data(), 128), 0);
}

class SenderSizes : public ::testing::TestWithParam<size_t> {};

// A whole transfer as lrzsz's rb drives it; the data fields rebuild the file plus its
// zero padding, and every packet's framing and CRC are right.
TEST_P(SenderSizes, SendsEveryBlockThenEndsCleanly) {
  ScriptedEngine e;
  e.file = fileOf(GetParam());
  EXPECT_TRUE(e.tx().empty()); // arms only
  EXPECT_TRUE(e.statuses.empty());

  // Only an armed sender answers the first 'C' with block 0, asking for the header.
  Bytes header = dataOf(e.tx({C}), 0);
  EXPECT_EQ(e.statuses, std::vector<Ymodem::Status>{Ymodem::StatusEstablish});
  const std::string expectHeader = "f.bin" + std::string(1, '\0') + std::to_string(GetParam());
  EXPECT_EQ(std::string(header.begin(), header.begin() + static_cast<long>(expectHeader.size())),
            expectHeader);
  EXPECT_TRUE(std::all_of(header.begin() + static_cast<long>(expectHeader.size()), header.end(),
                          [](uint8_t b) { return b == 0; }));

  EXPECT_TRUE(e.tx({ACK}).empty()); // packet 1 prepared, held for the 'C'
  Bytes received;
  Bytes p = e.tx({C});
  uint8_t block = 1;
  while (p.size() > 1) {
    Bytes d = dataOf(p, block++);
    received.insert(received.end(), d.begin(), d.end());
    p = e.tx({ACK});
  }
  ASSERT_EQ(p, Bytes{EOT});
  EXPECT_EQ(e.tx({NAK}), Bytes{EOT});
  EXPECT_TRUE(e.tx({ACK}).empty());
  const Bytes end = e.tx({C});
  EXPECT_EQ(dataOf(end, 0), Bytes(128, 0));
  EXPECT_TRUE(e.tx({ACK}).empty());
  EXPECT_TRUE(e.ended(Ymodem::StatusFinish));
  EXPECT_TRUE(senderIsIdle(e));

  const size_t n = GetParam();
  ASSERT_GE(received.size(), n);
  EXPECT_EQ(Bytes(received.begin(), received.begin() + static_cast<long>(n)), e.file);
  EXPECT_TRUE(
      std::all_of(received.begin() + static_cast<long>(n), received.end(), [](uint8_t b) { return b == 0; }));
}
INSTANTIATE_TEST_SUITE_P(Sizes, SenderSizes, ::testing::Values(1, 128, 129, 1024, 1100, 3000),
                         [](const auto &paramInfo) { return std::to_string(paramInfo.param) + "Bytes"; });

TEST(YmodemSender, EmptyFileEotWaitsForTheReceiversC) {
  ScriptedEngine e;
  e.tx();
  dataOf(e.tx({C}), 0);
  EXPECT_TRUE(e.tx({ACK}).empty()) << "EOT must wait for 'C' like packet 1";
  EXPECT_EQ(e.tx({C}), Bytes{EOT});
  // Finishing: an ACK is ignored, a NAK gets the EOT again and a 'C' the end block.
  EXPECT_TRUE(e.tx({ACK}).empty());
  EXPECT_EQ(e.tx({NAK}), Bytes{EOT});
  EXPECT_EQ(dataOf(e.tx({C}), 0), Bytes(128, 0));
  e.tx({ACK});
  EXPECT_TRUE(e.ended(Ymodem::StatusFinish));
  EXPECT_EQ(e.transmitRequests, 1);
}

// A 'C' before block 0's ACK repeats block 0 and keeps the stage; such repeats are
// limited like NAKs.
TEST(YmodemSender, CBeforeAckRepeatsBlockZeroUpToTheLimit) {
  ScriptedEngine e;
  e.setMaxErrors(3);
  e.tx();
  const Bytes block0 = e.tx({C});
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(e.tx({C}), block0) << i;
    // A repeat: the header is not asked for again, as a new start would.
    EXPECT_EQ(e.count(Ymodem::StatusEstablish), 1) << i;
  }
  EXPECT_EQ(e.tx({C}), FiveCan);
  EXPECT_TRUE(e.ended(Ymodem::StatusError));
  EXPECT_TRUE(senderIsIdle(e));
}

// NAKs after packet 1 is prepared repeat it; the 'C' that would send it is one more
// request and, past the limit, gives up like any other.
TEST(YmodemSender, CAfterNaksForPacketOneCountsTowardTheLimit) {
  for (uint32_t naks : {2u, 3u}) {
    ScriptedEngine e;
    e.setMaxErrors(3);
    e.file = fileOf(10);
    e.tx();
    e.tx({C});
    e.tx({ACK});
    for (uint32_t i = 0; i < naks; ++i)
      EXPECT_EQ(dataOf(e.tx({NAK}), 1).size(), 128u) << i;
    const Bytes out = e.tx({C});
    if (naks < 3) {
      EXPECT_EQ(dataOf(out, 1).size(), 128u);
      EXPECT_EQ(e.tx({ACK}), Bytes{EOT}); // transferring: the ACK asks for more data
    } else {
      EXPECT_EQ(out, FiveCan);
      EXPECT_TRUE(e.ended(Ymodem::StatusError));
    }
  }
}

TEST(YmodemSender, AckAndCTogetherTakeTwoSteps) {
  ScriptedEngine e;
  e.file = fileOf(10);
  e.tx();
  e.tx({C});
  EXPECT_TRUE(e.tx({ACK, C}).empty());
  EXPECT_EQ(dataOf(e.tx(), 1).size(), 128u);
  EXPECT_EQ(e.tx({ACK}), Bytes{EOT}); // transferring: the ACK asks for more data
}

TEST(YmodemSender, PreparedPacketOneGoesOutAtTheNextRepeatWithoutC) {
  ScriptedEngine e;
  e.setPeriodLength(4); // a period of 5 steps
  e.file = fileOf(10);
  e.tx();
  e.tx({C});
  e.tx({ACK});
  for (int i = 1; i < 5; ++i)
    EXPECT_TRUE(e.tx().empty()) << i;
  EXPECT_EQ(dataOf(e.tx(), 1).size(), 128u);
  // Still waiting for the 'C': an ACK is ignored and the 'C' sends packet 1.
  EXPECT_TRUE(e.tx({ACK}).empty());
  EXPECT_EQ(e.transmitRequests, 1);
  EXPECT_EQ(dataOf(e.tx({C}), 1).size(), 128u);
}

// A repeated ACK must not ask for another block: packet 1 would be replaced by packet 2's
// data and the file would lose its first block.
TEST(YmodemSender, RepeatedAckAfterPacketOneIsPreparedIsIgnored) {
  ScriptedEngine e;
  e.file = fileOf(3000);
  e.tx();
  e.tx({C});
  e.tx({ACK});
  EXPECT_TRUE(e.tx({ACK}).empty());
  EXPECT_EQ(e.transmitRequests, 1);
  const Bytes d = dataOf(e.tx({C}), 1);
  EXPECT_EQ(Bytes(d.begin(), d.begin() + 1024), Bytes(e.file.begin(), e.file.begin() + 1024));
}

struct IgnoredCase {
  const char *name;
  int setupSteps; // 1 Establishing, 2 Transferring, 3 Finishing
  uint8_t byte;
  // A byte whose answer only the stage gives, and that answer's callback, if any.
  uint8_t probe;
  Bytes answer;
  std::vector<Ymodem::Status> probeCalls;
};

class SenderIgnores : public ::testing::TestWithParam<IgnoredCase> {};

TEST_P(SenderIgnores, ByteIsASilentStep) {
  ScriptedEngine e;
  e.file = fileOf(10);
  e.tx();
  if (GetParam().setupSteps >= 2)
    toTransferring(e);
  if (GetParam().setupSteps >= 3) {
    ASSERT_EQ(e.tx({ACK}), Bytes{EOT});
  }
  std::vector<Ymodem::Status> calls = e.statuses;
  EXPECT_TRUE(e.tx({GetParam().byte}).empty());
  EXPECT_EQ(e.statuses, calls);
  // The stage is unchanged: the probe gets the answer only that stage gives.
  EXPECT_EQ(e.tx({GetParam().probe}), GetParam().answer);
  calls.insert(calls.end(), GetParam().probeCalls.begin(), GetParam().probeCalls.end());
  EXPECT_EQ(e.statuses, calls);
}
INSTANTIATE_TEST_SUITE_P(
    Cases, SenderIgnores,
    ::testing::Values(
        IgnoredCase{
            "AckWhileEstablishing", 1, ACK, C, headerPacket("f.bin", "10"), {Ymodem::StatusEstablish}},
        IgnoredCase{
            "NakWhileEstablishing", 1, NAK, C, headerPacket("f.bin", "10"), {Ymodem::StatusEstablish}},
        IgnoredCase{"CWhileTransferring", 2, C, ACK, Bytes{EOT}, {Ymodem::StatusTransmit}},
        IgnoredCase{"AckWhileFinishing", 3, ACK, C, packet(0, {}), {}}),
    [](const auto &paramInfo) { return std::string(paramInfo.param.name); });

TEST(YmodemSender, BlockNumbersWrapAfter255) {
  ScriptedEngine e;
  e.file = fileOf(257 * 1024);
  toTransferring(e);
  Bytes p;
  for (int n = 2; n <= 256; ++n)
    p = e.tx({ACK});
  ASSERT_EQ(p.size(), 1029u);
  EXPECT_EQ(p[1], 0x00);
  EXPECT_EQ(p[2], 0xFF);
  const Bytes d = dataOf(p, 0);
  EXPECT_EQ(Bytes(d.begin(), d.end()), Bytes(e.file.begin() + 255 * 1024, e.file.begin() + 256 * 1024));
}

TEST(YmodemSender, TheThousandthNakGivesUp) {
  ScriptedEngine e;
  e.file = fileOf(2000);
  toTransferring(e);
  const Bytes packet1 = packet(1, Bytes(e.file.begin(), e.file.begin() + 1024), true);
  for (int i = 1; i <= 999; ++i)
    ASSERT_EQ(e.tx({NAK}), packet1) << i;
  EXPECT_EQ(e.tx({NAK}), FiveCan);
  EXPECT_TRUE(e.ended(Ymodem::StatusError));
}

TEST(YmodemSender, NaksAfterTheFirstEotAreLimited) {
  ScriptedEngine e;
  e.setMaxErrors(5);
  e.file = fileOf(10);
  toTransferring(e);
  ASSERT_EQ(e.tx({ACK}), Bytes{EOT});
  for (int i = 0; i < 5; ++i)
    ASSERT_EQ(e.tx({NAK}), Bytes{EOT}) << i;
  EXPECT_EQ(e.tx({NAK}), FiveCan);
  EXPECT_TRUE(e.ended(Ymodem::StatusError));
}

// One step takes at most one packet; a packet in pieces takes several steps; what follows
// it waits in the port.
TEST(YmodemSender, ReceivedPacketIsOneSilentStepAndTheRestWaits) {
  for (size_t perRead : {size_t(1000), size_t(50)}) {
    ScriptedEngine e;
    e.file = fileOf(2000);
    toTransferring(e);
    e.maxPerRead = perRead;
    e.feed(packet(9, Bytes(10, 1)));
    e.feed(ACK);
    int steps = 0;
    Bytes out;
    while (out.empty() && steps < 10) {
      out = e.tx();
      ++steps;
    }
    EXPECT_EQ(steps, perRead >= 132 ? 2 : 4) << perRead;
    dataOf(out, 2);
  }
}

struct SilenceCase {
  const char *name;
  bool established;
  Ymodem::Status giveUp;
  int repeats;
};

class SenderSilence : public ::testing::TestWithParam<SilenceCase> {};

TEST_P(SenderSilence, RepeatsEachPeriodThenGivesUp) {
  ScriptedEngine e;
  e.setPeriodLength(4);
  e.setMaxPeriods(2);
  e.file = fileOf(10);
  e.tx();
  Bytes last;
  if (GetParam().established) {
    toTransferring(e);
    last = packet(1, e.file);
  }
  int repeats = 0;
  for (int step = 1; step < 15; ++step) {
    Bytes out = e.tx();
    if (!out.empty()) {
      EXPECT_EQ(out, last) << step;
      EXPECT_EQ(step % 5, 0) << step;
      ++repeats;
    }
  }
  EXPECT_TRUE(e.statuses.empty() || !e.ended(GetParam().giveUp));
  EXPECT_EQ(e.tx(), FiveCan);
  EXPECT_TRUE(e.ended(GetParam().giveUp));
  EXPECT_EQ(repeats, GetParam().repeats);
}
INSTANTIATE_TEST_SUITE_P(Cases, SenderSilence,
                         ::testing::Values(SilenceCase{"NoReceiver", false, Ymodem::StatusTimeout, 0},
                                           SilenceCase{"ReceiverGoesQuiet", true, Ymodem::StatusError, 2}),
                         [](const auto &paramInfo) { return std::string(paramInfo.param.name); });

class SenderCancel : public ::testing::TestWithParam<std::tuple<int, uint8_t>> {};

TEST_P(SenderCancel, PeerCancelAbortsSilently) {
  ScriptedEngine e;
  e.file = fileOf(10);
  const int stage = std::get<0>(GetParam());
  // Each step's answer is the one that enters the next stage.
  ASSERT_TRUE(e.tx().empty()); // 1: armed, waiting for the 'C'
  if (stage >= 2) {
    ASSERT_EQ(e.tx({C}), headerPacket("f.bin", "10")); // 2: block 0 out
  }
  if (stage >= 3) {
    ASSERT_TRUE(e.tx({ACK}).empty());
    ASSERT_EQ(e.tx({C}), packet(1, e.file)); // 3: transferring
  }
  if (stage >= 4) {
    ASSERT_EQ(e.tx({ACK}), Bytes{EOT}); // 4: finishing
  }
  if (stage >= 5) {
    ASSERT_EQ(e.tx({C}), packet(0, {})); // 5: the end block out
  }
  ASSERT_EQ(e.count(Ymodem::StatusAbort), 0);
  EXPECT_TRUE(e.tx({std::get<1>(GetParam())}).empty());
  EXPECT_TRUE(e.ended(Ymodem::StatusAbort));
  EXPECT_TRUE(senderIsIdle(e));
}
INSTANTIATE_TEST_SUITE_P(StagesAndBytes, SenderCancel,
                         ::testing::Combine(::testing::Values(1, 2, 3, 4, 5),
                                            ::testing::Values(CAN, 'A', 'a')),
                         [](const auto &paramInfo) {
                           const uint8_t byte = std::get<1>(paramInfo.param);
                           return "Stage" + std::to_string(std::get<0>(paramInfo.param)) +
                                  (byte == CAN ? std::string("Can") : std::string("Letter") + char(byte));
                         });

TEST(YmodemSender, RefusedHeaderSendsFiveCanWithoutCallbackAndTheEngineIsReusable) {
  ScriptedEngine e;
  e.establishAnswer = CAN;
  e.tx();
  EXPECT_EQ(e.tx({C}), FiveCan);
  EXPECT_EQ(e.statuses, std::vector<Ymodem::Status>{Ymodem::StatusEstablish});

  e.establishAnswer = ACK;
  EXPECT_TRUE(senderIsIdle(e));
  EXPECT_EQ(e.tx().size(), 133u); // the 'C' left waiting by the arming step
}

TEST(YmodemSender, AbortSendsFiveCanAndReturnsToIdle) {
  ScriptedEngine e;
  e.file = fileOf(10);
  toTransferring(e);
  e.abort();
  EXPECT_EQ(e.take(), FiveCan);
  EXPECT_EQ(e.count(Ymodem::StatusAbort), 0);
  EXPECT_TRUE(senderIsIdle(e));
}

// ---- receiving side ----

TEST(YmodemReceiver, TakesHeaderBlocksDuplicatesEotsAndTheEndBlock) {
  ScriptedEngine e;
  e.receiving = true;
  EXPECT_EQ(e.rx(), Bytes{C});
  EXPECT_EQ(e.rx(headerPacket("a.bin", "1100")), (Bytes{ACK, C}));
  ASSERT_EQ(e.blocks.size(), 1u);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(e.blocks[0].data())), "a.bin");
  EXPECT_EQ(e.rx(headerPacket("a.bin", "1100")), (Bytes{ACK, C})); // header again: answered only
  EXPECT_EQ(e.rx(packet(0, {}, true)), Bytes{NAK});                // block 0 as STX is no header
  EXPECT_EQ(e.blocks.size(), 1u);

  const Bytes d1 = fileOf(1024), d2 = fileOf(76);
  EXPECT_EQ(e.rx(packet(1, d1, true)), Bytes{ACK});
  EXPECT_EQ(e.rx(packet(1, d1, true)), Bytes{ACK}); // duplicate: acknowledged only
  EXPECT_EQ(e.rx(packet(2, d2)), Bytes{ACK});
  ASSERT_EQ(e.blocks.size(), 3u);
  EXPECT_EQ(e.blocks[1].size(), 1024u);
  EXPECT_EQ(e.blocks[2].size(), 128u);

  EXPECT_EQ(e.rx({EOT}), Bytes{NAK});
  EXPECT_EQ(e.rx({EOT}), (Bytes{ACK, C}));
  EXPECT_EQ(e.rx(packet(0, {})), Bytes{ACK});
  EXPECT_TRUE(e.ended(Ymodem::StatusFinish));
  EXPECT_TRUE(receiverIsIdle(e));
}

TEST(YmodemReceiver, DamagedPacketsAreRequestedAgain) {
  ScriptedEngine e;
  e.receiving = true;
  e.rx();
  Bytes bad = headerPacket("a", "1");
  bad[10] ^= 0xFF;
  EXPECT_EQ(e.rx(bad), Bytes{C});
  EXPECT_EQ(e.rx(headerPacket("a", "300")), (Bytes{ACK, C}));
  EXPECT_EQ(e.rx(packet(1, fileOf(128))), Bytes{ACK});

  Bytes wrongComplement = packet(2, fileOf(128));
  wrongComplement[2] = 0;
  EXPECT_EQ(e.rx(wrongComplement), Bytes{NAK});
  EXPECT_EQ(e.rx(packet(5, fileOf(128))), Bytes{NAK});
  EXPECT_EQ(e.blocks.size(), 2u);
}

TEST(YmodemReceiver, PacketInPiecesIsAssembledOverSteps) {
  ScriptedEngine e;
  e.receiving = true;
  e.maxPerRead = 60;
  e.rx();
  e.feed(headerPacket("a", "1")); // 133 bytes: 1 + 60, then 60, then the last 12
  EXPECT_TRUE(e.rx().empty());
  EXPECT_TRUE(e.rx().empty());
  EXPECT_EQ(e.rx(), (Bytes{ACK, C}));
}

TEST(YmodemReceiver, SilenceBeforeTheHeaderTimesOutAfterRepeatedCs) {
  ScriptedEngine e;
  e.receiving = true;
  e.setPeriodLength(2);
  e.setMaxPeriods(1);
  e.rx();
  Bytes all;
  for (int i = 0; i < 5; ++i) {
    Bytes out = e.rx();
    all.insert(all.end(), out.begin(), out.end());
  }
  EXPECT_EQ(all, Bytes{C});
  EXPECT_EQ(e.rx(), FiveCan);
  EXPECT_TRUE(e.ended(Ymodem::StatusTimeout));
}

TEST(YmodemReceiver, RefusedHeaderCancels) {
  ScriptedEngine e;
  e.receiving = true;
  e.receiveAnswer = CAN;
  e.rx();
  EXPECT_EQ(e.rx(headerPacket("a", "1")), FiveCan);
  EXPECT_TRUE(receiverIsIdle(e));
}
} // namespace
