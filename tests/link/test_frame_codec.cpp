// Both frame codecs as pure functions, checked against hand-worked frames and the simulated
// BMS's own codec.
#include "Rs485Codec.h"
#include "SimBms.h"
#include "TtCodec.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
std::vector<uint8_t> buildRs485(uint8_t adr, uint8_t cmd, const std::vector<uint8_t> &data) {
  std::vector<uint8_t> out(data.size() + 5);
  out.resize(
      static_cast<size_t>(Rs485BuildFrame(adr, cmd, static_cast<int>(data.size()), data.data(), out.data())));
  return out;
}

std::string buildTt(uint8_t adr, uint8_t cid1, uint8_t cid2, const std::vector<uint8_t> &info) {
  uint8_t out[kTtSendBuffer];
  int n = TtBuildFrame(adr, cid1, cid2, static_cast<int>(info.size()), info.data(), out);
  return std::string(reinterpret_cast<char *>(out), static_cast<size_t>(n));
}
} // namespace

// A one-byte payload makes a six-byte frame, and the check byte covers the four bytes before it.
TEST(Rs485Codec, VersionRequestExample) {
  EXPECT_EQ(buildRs485(1, 0x33, {0x00}), (std::vector<uint8_t>{0x7E, 0x01, 0x33, 0x00, 0xFE, 0x0D}));
  const uint8_t head[] = {0x7E, 0x01, 0x33, 0x00};
  EXPECT_EQ(Rs485CheckSum(head, 4), 0xFE); // sum 0xB2 XOR exclusive-or 0x4C
}

// The payloads cover no data at all, a 0x7E equal to the first frame byte inside the data, and 250
// bytes, the largest count the builder takes.
TEST(Rs485Codec, AgreesWithPeerCodec) {
  std::vector<uint8_t> big(250);
  for (size_t i = 0; i < big.size(); ++i)
    big[i] = static_cast<uint8_t>(i * 7 + 3);
  const std::vector<std::vector<uint8_t>> datas = {{}, {0xE0}, {0x04, 0x00, 0xFF, 0x80, 0x7E}, big};
  for (const auto &d : datas)
    EXPECT_EQ(buildRs485(0x10, 0xDB, d), SimBms::binaryFrame(0x10, 0xDB, d)) << d.size();
}

// The out buffer of 300 bytes is larger than any frame. 250 data bytes give 250 + 5 = 255 bytes,
// while 251, a negative count, and a null data pointer with a nonzero count all return 0.
TEST(Rs485Codec, BuildRefusesCountsThatDoNotFit) {
  std::vector<uint8_t> data(260, 0x11), out(300);
  EXPECT_EQ(Rs485BuildFrame(1, 2, 250, data.data(), out.data()), 255);
  EXPECT_EQ(Rs485BuildFrame(1, 2, 251, data.data(), out.data()), 0);
  EXPECT_EQ(Rs485BuildFrame(1, 2, -1, data.data(), out.data()), 0);
  EXPECT_EQ(Rs485BuildFrame(1, 2, 3, nullptr, out.data()), 0);
}

// CID1 "4A" becomes "4E", so the character sum grows by 4 and the two's-complement CHKSUM falls by
// 4, from 0xFDA2 to 0xFD9E.
TEST(TtCodec, AnalogRequestExample) {
  EXPECT_EQ(buildTt(1, 0x4A, 0x42, {}), "~20014A420000FDA2\r");
  // Another battery type changes CID1 and with it the CHKSUM.
  EXPECT_EQ(buildTt(1, 0x4E, 0x42, {}), "~20014E420000FD9E\r");
}

// The output is four upper-case hex characters. The last three are lenid itself (4 gives 004,
// 0x0FFF gives FFF) and the first one changes with them. out[4] keeps the zero it was given.
TEST(TtCodec, LengthField) {
  const struct {
    uint16_t lenid;
    const char *text;
  } cases[] = {{0, "0000"}, {4, "C004"}, {18, "D012"}, {2, "E002"}, {0x0FFF, "3FFF"}, {242, "F0F2"}};
  for (auto c : cases) {
    char out[5] = {};
    TtLengthEncode(c.lenid, out);
    EXPECT_STREQ(out, c.text) << c.lenid;
  }
}

// A lower-case digit, a non-hex character or an odd length returns 0. Otherwise the result is half
// the character count.
TEST(TtCodec, HexDigitsAreUpperCaseOnly) {
  uint8_t out[8] = {};
  EXPECT_EQ(HexAsciiToBytes("00FFa0", out, 6), 0); // lower case
  EXPECT_EQ(HexAsciiToBytes("0G", out, 2), 0);
  EXPECT_EQ(HexAsciiToBytes("ABC", out, 3), 0); // odd length
  ASSERT_EQ(HexAsciiToBytes("00FF7E09", out, 8), 4);
  EXPECT_EQ(out[0], 0x00);
  EXPECT_EQ(out[1], 0xFF);
  EXPECT_EQ(out[2], 0x7E);
  EXPECT_EQ(out[3], 0x09);
  // ByteToHexAscii writes exactly two characters with no terminator, so the string is built with
  // an explicit length.
  char two[2];
  ByteToHexAscii(0xAB, two);
  EXPECT_EQ(std::string(two, 2), "AB");
}

// 121 info bytes are the most that fit. The length rule is 18 + 2n, so two bytes give 22
// characters.
TEST(TtCodec, AgreesWithPeerCodec) {
  std::vector<uint8_t> info(121);
  for (size_t i = 0; i < info.size(); ++i)
    info[i] = static_cast<uint8_t>(255 - i * 3);
  EXPECT_EQ(buildTt(0x0F, 0x4F, 0x44, info), SimBms::asciiFrame(0x0F, 0x4F, 0x44, info));
  EXPECT_EQ(buildTt(0x02, 0x4A, 0x45, {0x01, 0x02}), SimBms::asciiFrame(0x02, 0x4A, 0x45, {0x01, 0x02}));
  EXPECT_EQ(buildTt(0x02, 0x4A, 0x45, {0x01, 0x02}).size(), 22u); // 18 + 2n characters
}

// 121 bytes give 18 + 242 = 260 characters. 122 would give 262, so that call and 1024 return 0.
// The 1100-byte source keeps every read in range.
TEST(TtCodec, RequestMustFit260Characters) {
  std::vector<uint8_t> info(1100, 0x55);
  uint8_t out[kTtSendBuffer];
  EXPECT_EQ(TtBuildFrame(1, 0x4A, 0x42, 121, info.data(), out), 260);
  EXPECT_EQ(TtBuildFrame(1, 0x4A, 0x42, 122, info.data(), out), 0);
  EXPECT_EQ(TtBuildFrame(1, 0x4A, 0x42, 1024, info.data(), out), 0);
}
