// The four frame functions over a scripted line: what is sent, what replies are accepted,
// what is logged, and the flags of the link state.
#include "CommLink.h"
#include "DllLoad.h"
#include "ScriptedComm.h"
#include "SimBms.h"

#include <cstring>
#include <deque>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
// One frame-log entry as the sink produced it, held as a standard string so it compares with plain
// literals.
struct LogLine {
  std::string text;
  MsgKind kind;
};

// Every test starts with a bound library, a connected port and frame logging on, all aimed at the
// scripted line. A test clears one of these flags to see the refusal that flag causes.
class FrameLinkTest : public ::testing::Test {
protected:
  void SetUp() override {
    link.commApi = &line;
    link.commApiOk = true;
    link.portConnected = true;
    link.frameLogOn = true;
    // Entries are built with FrameLogText and FrameLogKind, so the tests compute the expected text
    // with the same functions instead of spelling each byte out.
    link.frameLogSink = [this](const uint8_t *b, int n, bool isTx) {
      log.push_back({FrameLogText(b, n, isTx).toStdString(), FrameLogKind(isTx)});
    };
  }
  ScriptedComm line;
  CommLink link;
  std::vector<LogLine> log;
};

std::vector<uint8_t> bytesOf(const std::string &s) {
  return std::vector<uint8_t>(s.begin(), s.end());
}

// "~" + body + CHKSUM + CR, the CHKSUM computed here over whatever body is given.
std::string ttWithChecksum(const std::string &body) {
  // Worked example: body "20014A420000" sums to 0x25E, and 0x10000 - 0x25E = 0xFDA2, the CHKSUM of
  // the analog request. A sum whose low 16 bits are 0 gives 0x10000, which is masked back to 0000.
  unsigned sum = 0;
  for (unsigned char c : body)
    sum += c;
  char chk[5];
  // chk has room for the four upper-case digits and the terminator snprintf adds.
  std::snprintf(chk, sizeof chk, "%04X", (0x10000u - (sum & 0xFFFFu)) & 0xFFFFu);
  return "~" + body + chk + "\r";
}
} // namespace

// The frame must reach the line in a single write, and it is logged once as transmitted.
TEST_F(FrameLinkTest, BinarySendWritesOneFrameAndLogsIt) {
  const uint8_t data[] = {0x00};
  ASSERT_TRUE(Rs485FrameSend(link, 1, 0x33, 1, data));
  ASSERT_EQ(line.writes.size(), 1u);
  EXPECT_EQ(line.writes[0], (std::vector<uint8_t>{0x7E, 0x01, 0x33, 0x00, 0xFE, 0x0D}));
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].text, "Tx->: 7E 01 33 00 FE 0D");
  EXPECT_EQ(log[0].kind, MsgKind::Blue);
}

TEST_F(FrameLinkTest, BinarySendFailures) {
  std::vector<uint8_t> data(300, 0x22);
  // A count above 250 cannot be framed: nothing is written or logged.
  EXPECT_FALSE(Rs485FrameSend(link, 1, 0x10, 251, data.data()));
  EXPECT_FALSE(Rs485FrameSend(link, 1, 0x10, -1, data.data()));
  EXPECT_TRUE(line.writes.empty());
  EXPECT_TRUE(log.empty());
  // 250 is the largest count that still frames, giving 250 + 5 = 255 bytes.
  EXPECT_TRUE(Rs485FrameSend(link, 1, 0x10, 250, data.data()));
  EXPECT_EQ(line.writes.back().size(), 255u);
  // The line taking fewer bytes than the frame has is a failed send.
  line.shortBy = 1;
  EXPECT_FALSE(Rs485FrameSend(link, 1, 0x10, 1, data.data()));
  // Without a bound library no entry is called.
  line.writes.clear();
  link.commApiOk = false;
  EXPECT_FALSE(Rs485FrameSend(link, 1, 0x10, 1, data.data()));
  EXPECT_TRUE(line.writes.empty());
}

// A whole frame returns 0x8000 plus a payload count in the low byte. The count is the frame length
// minus six, not the LEN byte. "LEN disagrees" carries LEN 9 with one byte after it and gives
// 0x8001, and a 256-byte frame gives 0x8000 | 250. Any reject returns 0.
TEST_F(FrameLinkTest, BinaryReceiveRules) {
  const std::vector<uint8_t> max256 = SimBms::binaryFrame(0x41, 0x33, std::vector<uint8_t>(251, 0x41));
  std::vector<uint8_t> over257 = SimBms::binaryFrame(1, 0x33, std::vector<uint8_t>(252, 0x41));
  std::vector<uint8_t> badCheck = SimBms::binaryFrame(1, 0x33, {0x00});
  // Flipping one bit of the check byte, index 4 of the six-byte frame, leaves only the check
  // wrong.
  badCheck[4] ^= 1;
  std::vector<uint8_t> badSoi = SimBms::binaryFrame(1, 0x33, {0x00});
  badSoi[0] = 0x7F;
  std::vector<uint8_t> badEoi = SimBms::binaryFrame(1, 0x33, {0x00});
  badEoi.back() = 0x0A;

  const struct {
    const char *name;
    std::vector<uint8_t> reply;
    uint16_t result;
    uint8_t adr, cmd;
  } cases[] = {
      {"no payload", {0x7E, 0x01, 0x33, 0x00, 0xFE, 0x0D}, 0x8000, 1, 0x33},
      {"payload after LEN", SimBms::binaryFrame(2, 0xDB, {0x03, 0x00, 0x12, 0x34}), 0x8003, 2, 0xDB},
      {"LEN disagrees", SimBms::binaryFrame(3, 0x33, {0x09, 0xAA}), 0x8001, 3, 0x33},
      {"LEN below the payload", SimBms::binaryFrame(3, 0x33, {0x01, 0xAA, 0xBB}), 0x8002, 3, 0x33},
      {"256 bytes", max256, 0x8000 | 250, 0x41, 0x33},
      {"257 bytes", over257, 0, 0, 0},
      {"5 bytes", {0x7E, 0x01, 0x33, 0x00, 0x0D}, 0, 0, 0},
      {"wrong check byte", badCheck, 0, 0, 0},
      {"wrong first byte", badSoi, 0, 0, 0},
      {"wrong last byte", badEoi, 0, 0, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    log.clear();
    line.replies = {c.reply};
    // The 0xEE and 0xCC fill values show whether a read wrote to its outputs.
    uint8_t adr = 0xEE, cmd = 0xEE;
    std::vector<uint8_t> dest(250, 0xCC);
    EXPECT_EQ(Rs485ReplyRead(link, adr, cmd, 512, dest.data()), c.result);
    EXPECT_EQ(line.lastWait, 512); // the wait goes to the library unchanged
    // Every reply read is logged, the rejected ones too.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].kind, MsgKind::Green);
    EXPECT_EQ(log[0].text,
              FrameLogText(c.reply.data(), static_cast<int>(c.reply.size()), false).toStdString());
    if (c.result) {
      EXPECT_EQ(adr, c.adr);
      EXPECT_EQ(cmd, c.cmd);
      const size_t count = c.result & 0xFF;
      // The payload is copied from reply index 4, the byte after LEN.
      EXPECT_TRUE(std::equal(dest.begin(), dest.begin() + static_cast<long>(count), c.reply.begin() + 4));
      // dest holds 250 bytes, so a full payload is checked at its last byte. Otherwise the byte
      // just past the payload must still be 0xCC.
      EXPECT_EQ(dest[count == 250 ? 249 : count], count == 250 ? 0x41 : 0xCC); // nothing past the payload
    } else {
      EXPECT_EQ(adr, 0xEE); // outputs untouched
      EXPECT_EQ(cmd, 0xEE);
      EXPECT_EQ(dest[0], 0xCC);
    }
  }
  // The log is cleared before each case, so only the last case's single entry remains.
  EXPECT_EQ(log.size(), 1u);
  EXPECT_EQ(std::string("Rx<-: 7E 01 33 00 FE 0D"),
            FrameLogText(cases[0].reply.data(), 6, false).toStdString());
}

// With reads forbidden, both receivers return 0 before asking the line for input. A silent line
// also returns 0 and adds no log entry.
TEST_F(FrameLinkTest, ReceiversHonourForbidFlagAndSilence) {
  uint8_t a = 0, b = 0, buf[4096];
  link.readsForbidden = true;
  line.replies = {SimBms::binaryFrame(1, 0x33, {0})};
  EXPECT_EQ(Rs485ReplyRead(link, a, b, 500, buf), 0);
  EXPECT_EQ(TtReplyRead(link, a, b, 500, buf, sizeof buf), 0);
  EXPECT_EQ(line.inputCalls, 0); // the line is not even read
  link.readsForbidden = false;
  line.replies.clear();
  EXPECT_EQ(Rs485ReplyRead(link, a, b, 500, buf), 0); // nothing arrived: nothing logged
  EXPECT_TRUE(log.empty());
  link.commApiOk = false;
  EXPECT_EQ(Rs485ReplyRead(link, a, b, 500, buf), 0);
  // Only the silent read above reached the line. Without a bound library the read returns 0 before
  // asking again.
  EXPECT_EQ(line.inputCalls, 1);
}

TEST_F(FrameLinkTest, FrameLogOnlyWhileEnabled) {
  link.frameLogOn = false;
  const uint8_t data[] = {0x00};
  EXPECT_TRUE(Rs485FrameSend(link, 1, 0x33, 1, data));
  EXPECT_TRUE(TtFrameSend(link, 1, 0x42, 0, nullptr));
  EXPECT_TRUE(log.empty());
}

// The frame uses the link's ttCid1, whose default yields CID1 4A. The log shows each ASCII
// character as its byte value in hex.
TEST_F(FrameLinkTest, AsciiSendUsesLinkCid1AndLimit) {
  ASSERT_TRUE(TtFrameSend(link, 1, 0x42, 0, nullptr));
  EXPECT_EQ(line.writes.back(), bytesOf("~20014A420000FDA2\r"));
  EXPECT_EQ(log.back().text, "Tx->: 7E 32 30 30 31 34 41 34 32 30 30 30 30 46 44 41 32 0D");
  EXPECT_EQ(log.back().kind, MsgKind::Blue);

  link.ttCid1 = TtCid1ForBatType(1);
  ASSERT_TRUE(TtFrameSend(link, 1, 0x42, 0, nullptr));
  EXPECT_EQ(line.writes.back(), bytesOf("~20014E420000FD9E\r"));

  std::vector<uint8_t> info(200, 0x01);
  line.writes.clear();
  EXPECT_TRUE(TtFrameSend(link, 1, 0x45, 121, info.data()));
  // 121 info bytes become 18 + 242 = 260 characters. 122 is refused before any write, so writes
  // stays at one.
  EXPECT_EQ(line.writes.back().size(), 260u);
  EXPECT_FALSE(TtFrameSend(link, 1, 0x45, 122, info.data()));
  EXPECT_EQ(line.writes.size(), 1u);
  line.shortBy = 1;
  EXPECT_FALSE(TtFrameSend(link, 1, 0x42, 0, nullptr));
}

// Indexes 0 to 2 each pick their own CID1. Any other index, 3 or -1 included, falls back to 0x4A.
TEST_F(FrameLinkTest, BatteryTypeChoosesCid1) {
  const struct {
    int index;
    uint8_t cid1;
  } cases[] = {{0, 0x4A}, {1, 0x4E}, {2, 0x4F}, {3, 0x4A}, {-1, 0x4A}};
  for (auto c : cases)
    EXPECT_EQ(TtCid1ForBatType(c.index), c.cid1) << c.index;
}

TEST_F(FrameLinkTest, AsciiReceiveRules) {
  const std::string valid = SimBms::asciiFrame(1, 0x4A, 0x00, {});
  std::string lowerChk = SimBms::asciiFrame(1, 0x4A, 0x00, {0xAB}); // find one with a letter in CHKSUM
  // The loop tries one-byte INFO values until CHKSUM, the four characters before CR, contains a
  // hex letter, so lower-casing them really changes the frame.
  for (uint8_t v = 0; lowerChk.substr(lowerChk.size() - 5, 4).find_first_of("ABCDEF") == std::string::npos;
       ++v)
    lowerChk = SimBms::asciiFrame(1, 0x4A, 0x00, {v});
  for (size_t i = lowerChk.size() - 5; i < lowerChk.size() - 1; ++i)
    lowerChk[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(lowerChk[i])));
  std::vector<uint8_t> big(2039);
  for (size_t i = 0; i < big.size(); ++i)
    big[i] = static_cast<uint8_t>(i);
  const std::string longest = SimBms::asciiFrame(7, 0x4A, 0x00, big);
  std::string badSoi = valid;
  badSoi[0] = '!';
  std::string noCr = valid;
  noCr.back() = '\n';

  // The ttWithChecksum cases carry a correct CHKSUM, so only the named field is wrong. For
  // example, LENID "1004" is not the "C004" expected for length 4. INFO that would overflow
  // capacity (9 bytes into 8) is refused but still logged. A 17-character reply, one short of an
  // empty frame's 18, is refused and not logged.
  const struct {
    const char *name;
    std::string reply;
    uint16_t result;
    bool logged;
    int capacity;
  } cases[] = {
      {"empty INFO", valid, 0x8000, true, 256},
      {"RTN not 0 is still a frame", SimBms::asciiFrame(2, 0x4A, 0x04, {0x10, 0x20}), 0x8002, true, 256},
      {"longest reply", longest, 0x8000 | 2039, true, 4096},
      {"INFO fills the destination", SimBms::asciiFrame(1, 0x4A, 0, std::vector<uint8_t>(8, 1)), 0x8008, true,
       8},
      {"INFO exceeds the destination", SimBms::asciiFrame(1, 0x4A, 0, std::vector<uint8_t>(9, 1)), 0, true,
       8},
      {"17 characters", valid.substr(0, 16) + "\r", 0, false, 256},
      {"wrong LCHKSUM", ttWithChecksum("20014A001004ABCD"), 0, true, 256},
      {"odd LENID", ttWithChecksum("20014A00D003ABCD"), 0, true, 256},
      {"LENID longer than INFO", ttWithChecksum("20014A00C004AB"), 0, true, 256},
      {"lower-case CHKSUM", lowerChk, 0, true, 256},
      {"lower-case INFO digits", ttWithChecksum("20014A00E002ab"), 0, true, 256},
      {"another CID1", SimBms::asciiFrame(1, 0x4E, 0x00, {}), 0, true, 256},
      {"VER not 0x20", ttWithChecksum("21014A000000"), 0, true, 256},
      {"wrong SOI", badSoi, 0, true, 256},
      {"no CR", noCr, 0, true, 256},
      {"bad CHKSUM", valid.substr(0, 13) + "0000\r", 0, true, 256},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    log.clear();
    line.replies = {bytesOf(c.reply)};
    uint8_t adr = 0xEE, rtn = 0xEE;
    std::vector<uint8_t> info(4096, 0xCC);
    // A nonzero RTN is still a valid frame. The count in the result is the INFO byte count: 2039
    // bytes give 0x8000 | 2039.
    EXPECT_EQ(TtReplyRead(link, adr, rtn, 777, info.data(), c.capacity), c.result);
    EXPECT_EQ(line.lastWait, 777); // the wait goes to the library unchanged
    EXPECT_EQ(log.size(), c.logged ? 1u : 0u);
    if (c.logged && !log.empty()) {
      EXPECT_EQ(log[0].kind, MsgKind::Green);
      EXPECT_EQ(log[0].text,
                FrameLogText(bytesOf(c.reply).data(), static_cast<int>(c.reply.size()), false).toStdString());
    }
    // A refused reply leaves adr, rtn and the first INFO byte as they were filled.
    if (c.result == 0) {
      EXPECT_EQ(adr, 0xEE);
      EXPECT_EQ(rtn, 0xEE);
      EXPECT_EQ(info[0], 0xCC);
    }
  }
}

TEST_F(FrameLinkTest, AsciiReceiveWritesOutputs) {
  line.replies = {bytesOf(SimBms::asciiFrame(9, 0x4A, 0x02, {0xDE, 0xAD, 0x7E}))};
  uint8_t adr = 0, rtn = 0, info[16] = {};
  ASSERT_EQ(TtReplyRead(link, adr, rtn, 500, info, sizeof info), 0x8003);
  EXPECT_EQ(adr, 9);
  EXPECT_EQ(rtn, 2);
  EXPECT_EQ(info[0], 0xDE);
  EXPECT_EQ(info[1], 0xAD);
  EXPECT_EQ(info[2], 0x7E);
  // Only the three decoded INFO bytes are written, so the fourth keeps its zero.
  EXPECT_EQ(info[3], 0);
  // After a battery type change the same CID1 is no longer accepted.
  link.ttCid1 = 0x4F;
  line.replies = {bytesOf(SimBms::asciiFrame(9, 0x4A, 0x00, {}))};
  EXPECT_EQ(TtReplyRead(link, adr, rtn, 500, info, sizeof info), 0);
  line.replies = {bytesOf(SimBms::asciiFrame(9, 0x4F, 0x00, {}))};
  EXPECT_EQ(TtReplyRead(link, adr, rtn, 500, info, sizeof info), 0x8000);
}

TEST_F(FrameLinkTest, AReplyEndsWhenItsFrameIsWholeNotAtTheQuietGap) {
  // Each receive reads the first byte, the fixed part up to the length field, then exactly the
  // rest; no read waits for the line to fall quiet. Bytes that form no frame end at the gap.
  using Reads = std::vector<std::pair<int32_t, int32_t>>; // count asked (0: to the quiet gap), got
  // The lambda hands back this case's reads and clears them, so the next case starts from none.
  auto reads = [this] {
    Reads r;
    for (const auto &x : line.reads)
      r.emplace_back(x.count, x.got);
    line.reads.clear();
    return r;
  };
  const std::string tt = SimBms::asciiFrame(1, 0x4A, 0x00, {1, 2, 3});
  std::vector<uint8_t> ttNoCr = bytesOf(tt);
  ttNoCr.back() = '\n';
  // Binary worked example: the 11-byte frame reads 1 for SOI, then 3 for ADR, CMD and LEN, then
  // LEN 5 plus check and EOI, which is 7. The 24-character ASCII frame reads 1, then 12 for VER
  // through LENGTH, then 6 INFO, 4 CHKSUM and CR, which is 11. LEN 1 under two payload bytes asks
  // for 3, and a final read to the gap gets the last byte, yet the frame is still accepted.
  const struct {
    const char *name;
    bool binary;
    std::vector<uint8_t> reply;
    bool valid;
    Reads expected;
  } cases[] = {
      {"binary frame",
       true,
       SimBms::binaryFrame(1, 0x33, {5, 'V', '2', '.', '3', '1'}),
       true,
       {{1, 1}, {3, 3}, {7, 7}}},
      {"binary frame without payload",
       true,
       {0x7E, 0x01, 0x33, 0x00, 0xFE, 0x0D},
       true,
       {{1, 1}, {3, 3}, {2, 2}}},
      {"ASCII-hex frame", false, bytesOf(tt), true, {{1, 1}, {12, 12}, {11, 11}}},
      {"binary, no SOI", true, {0x55, 0x01, 0x02}, false, {{1, 1}, {0, 2}}},
      {"binary, LEN below the payload",
       true,
       SimBms::binaryFrame(3, 0x33, {0x01, 0xAA, 0xBB}),
       true,
       {{1, 1}, {3, 3}, {3, 3}, {0, 1}}},
      {"ASCII-hex, no CR where LENGTH ends it", false, ttNoCr, false, {{1, 1}, {12, 12}, {11, 11}, {0, 0}}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    line.replies = {c.reply};
    uint8_t adr = 0, sub = 0;
    std::vector<uint8_t> out(4096);
    const uint16_t r = c.binary ? Rs485ReplyRead(link, adr, sub, 500, out.data())
                                : TtReplyRead(link, adr, sub, 500, out.data(), 4096);
    EXPECT_EQ((r & 0x8000) != 0, c.valid);
    EXPECT_EQ(reads(), c.expected);
    // The caller's wait of 500 reaches every read, including the read that runs to the quiet gap.
    EXPECT_EQ(line.waits.back(), 500); // every read of it waits as the caller asked
  }
}
