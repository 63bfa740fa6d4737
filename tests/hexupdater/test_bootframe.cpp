// Frame codec: CRC, framing with escapes, hex text to bytes, and the reply matcher.
#include "BootFrame.h"
#include "PicBootSim.h"
#include "support_keltro.h"

#include <gtest/gtest.h>

using namespace bootframe;

namespace {
QByteArray bytesOf(const QString &text) {
  QByteArray out;
  stringToHex(text, out);
  return out;
}
QByteArray raw(std::initializer_list<int> v) {
  QByteArray out;
  for (int b : v)
    out.append(static_cast<char>(b));
  return out;
}
} // namespace

TEST(BootFrameCrc, XmodemCheckValueAndEmpty) {
  const QByteArray digits("123456789");
  EXPECT_EQ(calcCrc16(reinterpret_cast<const unsigned char *>(digits.constData()), 9), "31c3");
  EXPECT_EQ(calcCrc16(nullptr, 0), "0000");
}

TEST(BootFrameBuild, FramesByHand) {
  struct Case {
    const char *payload;
    const char *frame;
  } cases[] = {
      {"00", "0F0F00000004"},                         // same bytes as the stored info frame
      {"08", "0F0F08088104"},                         // same bytes as the stored run frame
      {"03C0FB000001", "0F0F03C0FB0000012b6c04"},     // entry-page erase, CRC pairs lower case
      {"034012000004", "0F0F03401200000504c36904"},   // row 0x12: page count 04 escaped
      {"03400F000004", "0F0F0340050F00000504e24b04"}, // row 0x0F: two payload escapes
      {"8C", "0F0F8C05045004"},                       // CRC 0x5004: low byte 04 escaped
      {"E1", "0F0FE1050fed04"},                       // CRC 0xED0F: low byte 0F escaped
  };
  for (const Case &c : cases)
    EXPECT_EQ(buildFrame(c.payload), c.frame) << c.payload;
}

TEST(BootFrameBuild, AgreesWithIndependentFramer) {
  // The simulated boot loader frames on its own; a long write payload must come out the same.
  QString payload = "04C00E00003B";
  std::vector<uint8_t> bytes{0x04, 0xC0, 0x0E, 0x00, 0x00, 0x3B};
  for (int i = 0; i < 3776; ++i) {
    const int b = (i * 37 + 5) & 0xFF;
    payload += QString::asprintf("%02X", b);
    bytes.push_back(static_cast<uint8_t>(b));
  }
  const std::vector<uint8_t> expected = PicBootSim::frame(bytes);
  const QByteArray got = bytesOf(buildFrame(payload));
  EXPECT_EQ(got,
            QByteArray(reinterpret_cast<const char *>(expected.data()), static_cast<int>(expected.size())));
}

TEST(BootFrameBuild, StoredFramesMatchBuiltOnes) {
  EXPECT_EQ(bytesOf(kBootloaderInfo), bytesOf(buildFrame("00")));
  EXPECT_EQ(bytesOf(kRunApplication), bytesOf(buildFrame("08")));
  EXPECT_EQ(bytesOf(kEraseEntryPage), bytesOf(buildFrame("03C0FB000001")));
  EXPECT_EQ(bytesOf(kReadFlash), bytesOf(buildFrame("01FEFF3F000200")));
  EXPECT_EQ(entryPagePayloadPrefix().size(), 132); // the 8 entry digits follow
}

TEST(BootFrameHex, StringToHexCases) {
  struct Case {
    const char *text;
    QByteArray bytes;
  } cases[] = {
      {"0F 0F 08 08 81 04", raw({0x0F, 0x0F, 0x08, 0x08, 0x81, 0x04})},
      {"0F0", raw({0x0F})}, // a lone last digit is dropped
      {"ZZ", raw({0x00})},  // non-hex digits count as 0
      {"ab Cd", raw({0xAB, 0xCD})},
      {"1 2", raw({0x10})}, // a blank in second position is the digit 0; the lone "2" is dropped
      {"", QByteArray()},
  };
  for (const Case &c : cases)
    EXPECT_EQ(bytesOf(c.text), c.bytes) << c.text;
  EXPECT_EQ(bytesOf(QString("4") + QChar(0x4E2D)), raw({0x40})); // a character above 255 counts as 0
  EXPECT_EQ(convertHexChar('f'), 15);
  EXPECT_EQ(convertHexChar('G'), 0);
}

TEST(BootFrameReply, MatchesWholeChunksOnly) {
  struct Case {
    QByteArray chunk;
    Reply reply;
  } cases[] = {
      {raw({0x0F, 0x0F, 0x05, 0x04, 0x84, 0x40, 0x04}), Reply::WriteAck},
      {raw({0x05, 0x04, 0x84, 0x40, 0x04}), Reply::WriteAck}, // without the leading 0F 0F
      {raw({0x0F, 0x0F, 0x05, 0x04, 0x84, 0x40, 0x04, 0x00}), Reply::None},
      {raw({0x0F, 0x0F, 0x03, 0x63, 0x30, 0x04}), Reply::EraseAck},
      {raw({0x03, 0x63, 0x30, 0x04}), Reply::EraseAck},
      {raw({0x0F, 0x0F, 0xD3, 0x52, 0xC3, 0x3A, 0x04}), Reply::DeviceId},
      {raw({0x0F, 0x0F, 0xD3, 0x53, 0xF3, 0x0D, 0x04}), Reply::None},       // another device
      {raw({0x0F, 0x0F, 0x0F, 0x0F, 0x03, 0x63, 0x30, 0x04}), Reply::None}, // only one 0F 0F removed
      {raw({0x55, 0x0F, 0x0F, 0x03, 0x63, 0x30, 0x04}), Reply::None},       // junk in front
      {raw({0x0F, 0x0F, 0x05, 0x04}), Reply::None},                         // half a reply
      {raw({0x0F, 0x0F, 0x03, 0x63, 0x30, 0x04, 0x0F, 0x0F, 0x03, 0x63, 0x30, 0x04}), Reply::None}, // two
  };
  for (const Case &c : cases)
    EXPECT_EQ(matchReply(c.chunk), c.reply) << c.chunk.toHex().constData();
  // The replies the simulated boot loader frames independently are the ones recognised.
  const auto ack = PicBootSim::frame({0x04});
  EXPECT_EQ(matchReply(QByteArray(reinterpret_cast<const char *>(ack.data()), static_cast<int>(ack.size()))),
            Reply::WriteAck);
}
