// Parameter operations over a scripted line: the bytes sent, the lines logged and their kinds.
#include "../platform/QtGTestPrint.h"
#include "FakeServiceHost.h"
#include "ParOperations.h"
#include "ParRowNamed.h"
#include "ScriptedComm.h"
#include "SimBms.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using Bytes = std::vector<uint8_t>;

// A valid selection of the named row of a table; a default ParSelection stands for no parameter
// selected.
ParSelection selected(ParTable table, const char *nameEn) {
  ParSelection s;
  s.valid = true;
  s.page = table;
  s.tableRow = rowIndex(table, nameEn);
  return s;
}

// A reply frame from address 1 built by the peer's own codec: LEN, then the payload.
Bytes replyFrame(uint8_t command, const Bytes &payload, uint8_t address = 1) {
  // The length is a single byte, so this builds frames for payloads of up to 255 bytes only.
  Bytes data;
  data.reserve(payload.size() + 1);
  data.push_back(static_cast<uint8_t>(payload.size()));
  for (uint8_t b : payload)
    data.push_back(b);
  return SimBms::binaryFrame(address, command, data);
}

// Each test scripts replies into line and reads back what was written, while the host records the
// log lines and how often the gate was passed.
class ParOps : public ::testing::Test {
protected:
  ScriptedComm line;
  FakeServiceHost host{&line};

  // The DATA bytes of the n-th frame written.
  Bytes sentData(size_t n) const {
    // Drops the three leading bytes, the command being the third, and the two trailing bytes,
    // leaving the LEN byte followed by the payload.
    const Bytes &f = line.writes.at(n);
    return Bytes(f.begin() + 3, f.end() - 2);
  }
  uint8_t sentCommand(size_t n) const { return line.writes.at(n).at(2); }

  // Checks one log line: its text, its colour kind and that it went to the SetPar pane. The ASSERT
  // only ends this helper, and the test goes on.
  void expectLine(size_t n, const char *text, MsgKind kind) const {
    ASSERT_LT(n, host.messages.size()) << text;
    EXPECT_EQ(host.messages[n].text, QString::fromUtf8(text));
    EXPECT_EQ(int(host.messages[n].kind), int(kind)) << text;
    EXPECT_EQ(int(host.messages[n].pane), int(MsgPane::SetPar));
  }
};

TEST_F(ParOps, OpeningFailuresAreRedAndSendNothing) {
  // With the comm library unusable, the read stops before the gate, so gates stays 0 and the show
  // callback is never called.
  host.link.commApiOk = false;
  ParWholeRead(host, ParTable::Protect, 1, 1000, [](int, const QString &) { FAIL(); });
  expectLine(0, "\"Comm.dll\" doesn't exist or has problems!", MsgKind::Red);
  EXPECT_EQ(host.gates, 0);

  host.link.commApiOk = true;
  // A closed port is found after the gate, which now counts 1, and nothing is sent.
  host.link.portConnected = false;
  ParWholeWrite(host, ParTable::Alarm, 1, 1000, [](int) { return QStringLiteral("1"); });
  expectLine(1, "Serial port not connected!", MsgKind::Red);
  EXPECT_EQ(host.gates, 1);
  EXPECT_TRUE(line.writes.empty());

  // A selection that is no parameter ends the single operations silently, after the gate.
  host.link.portConnected = true;
  EXPECT_FALSE(ParSingleRead(host, 1, ParSelection{}, 1000));
  EXPECT_FALSE(ParSingleWrite(host, 1, ParSelection{}, QStringLiteral("1"), 1000));
  EXPECT_EQ(host.messages.size(), 2u);
  // Each single operation passes the gate before finding the empty selection, so the count rises
  // to 3 with no new line.
  EXPECT_EQ(host.gates, 3);
  EXPECT_TRUE(line.writes.empty());
}

TEST_F(ParOps, SingleReadTakesTheValueOrLogsTheFailure) {
  const ParSelection envOt = selected(ParTable::Protect, "ENV_OT_Start");
  line.replies.push_back(replyFrame(0xDB, {0x00, 0x02, 0x00, 40})); // 40 - 50
  line.replies.push_back(replyFrame(0xDB, {0x00, 0x02, 0x00}));     // value cut short
  // The same reply, but from address 2, which a read for address 1 refuses.
  line.replies.push_back(replyFrame(0xDB, {0x00, 0x02, 0x00, 40}, 2));
  // No reply at all; each of the three broken replies costs one read and logs one red line.
  line.replies.push_back({});
  EXPECT_EQ(ParSingleRead(host, 1, envOt, 321), QStringLiteral("-10"));
  // The timeout given to the call is what the line is told to wait.
  EXPECT_EQ(line.waits.back(), 321);
  EXPECT_FALSE(ParSingleRead(host, 1, envOt, 321));
  EXPECT_FALSE(ParSingleRead(host, 1, envOt, 321));
  EXPECT_FALSE(ParSingleRead(host, 1, envOt, 321));
  EXPECT_EQ(sentCommand(0), 0xDB);
  EXPECT_EQ(sentData(0), (Bytes{0x03, 0x20, 0x00, 0x00}));
  expectLine(0, "Read ENV_OT_Start OK!", MsgKind::Green);
  for (size_t i = 1; i <= 3; ++i)
    expectLine(i, "Read ENV_OT_Start failed!", MsgKind::Red);

  host.chinese = true;
  // 0x0ED8 is 3800, and dividing by the row's 1000 gives 3.800; with chinese set, the log line
  // uses the row's Chinese name.
  line.replies.push_back(replyFrame(0x06, {0x00, 0x02, 0x0E, 0xD8}));
  EXPECT_EQ(ParSingleRead(host, 1, selected(ParTable::Protect, "CELL_OV_Start"), 1000),
            QStringLiteral("3.800"));
  expectLine(4, "读 单体过充开启 完成!", MsgKind::Green);
}

TEST_F(ParOps, SingleWriteSendsTheTruncatedValueAndTakesStatusZeroOrOne) {
  const ParSelection cellOv = selected(ParTable::Protect, "CELL_OV_Start");
  // Status 0 and 1 count as written; status 2 and an empty reply count as failed.
  line.replies.push_back(replyFrame(0x65, {0x00}));
  line.replies.push_back(replyFrame(0x65, {0x01}));
  line.replies.push_back(replyFrame(0x65, {0x02}));
  line.replies.push_back(replyFrame(0x65, {}));
  EXPECT_TRUE(ParSingleWrite(host, 1, cellOv, QStringLiteral("3.800"), 1000));
  // 3.8005 times 1000 is 3800.5, truncated to 3800, so both writes send the same 0x0ED8.
  EXPECT_TRUE(ParSingleWrite(host, 1, cellOv, QStringLiteral("3.8005"), 1000));
  EXPECT_FALSE(ParSingleWrite(host, 1, cellOv, QStringLiteral("3.8"), 1000));
  EXPECT_FALSE(ParSingleWrite(host, 1, cellOv, QStringLiteral("3.8"), 1000));
  EXPECT_EQ(sentCommand(0), 0x65);
  EXPECT_EQ(sentData(0), (Bytes{0x02, 0x0E, 0xD8}));
  EXPECT_EQ(sentData(1), (Bytes{0x02, 0x0E, 0xD8})) << "truncated, not rounded";
  expectLine(0, "Write CELL_OV_Start OK!", MsgKind::Green);
  expectLine(1, "Write CELL_OV_Start OK!", MsgKind::Green);
  expectLine(2, "Write CELL_OV_Start failed!", MsgKind::Red);
  expectLine(3, "Write CELL_OV_Start failed!", MsgKind::Red);

  // 0.29 on a scale-100 row is 29, and 40.30 is 4030.
  const ParSelection packOv = selected(ParTable::Protect, "PACK_OV_Start");
  line.replies.push_back(replyFrame(0x88, {0x00}));
  line.replies.push_back(replyFrame(0x88, {0x00}));
  // Both products fall just under the integer in double arithmetic (28.999... and 4029.999...),
  // yet 29 and 4030 are expected, so these exact decimals must not come out one short.
  ParSingleWrite(host, 1, packOv, QStringLiteral("0.29"), 1000);
  ParSingleWrite(host, 1, packOv, QStringLiteral("40.30"), 1000);
  EXPECT_EQ(sentData(4), (Bytes{0x02, 0x00, 29}));
  EXPECT_EQ(sentData(5), (Bytes{0x02, 0x0F, 0xBE}));

  // The alarm row on command 0x9B.
  line.replies.push_back(replyFrame(0x9B, {0x00}));
  EXPECT_TRUE(
      ParSingleWrite(host, 1, selected(ParTable::Alarm, "CELL_OV_Delay"), QStringLiteral("2500"), 1000));
  EXPECT_EQ(sentCommand(6), 0x9B);
  // 0x09C4 is 2500; the alarm frame carries two more data bytes before the value than the protect
  // frame.
  EXPECT_EQ(sentData(6), (Bytes{0x04, 0x01, 0x02, 0x09, 0xC4}));
}

TEST_F(ParOps, ValuesThePackCannotHoldAreNotSent) {
  struct Case {
    const char *row;
    const char *text;
  };
  // None of these reaches the line: each is refused before sending and logs its own red failure
  // line.
  const Case cases[] = {
      {"PACK_OV_Start", "700"}, // 70000: the low 16 bits would write 44.64 V
      {"CELL_OV_Delay", ""},    // no number would write 0
      {"CHG_OT_Start", "abc"},  // no number would write 50 = 0 degrees
      {"CHG_OT_Start", "-60"},
  };
  // -60 would need a raw value of -10 under the offset of 50, and it is refused like the 16-bit
  // overflow of 70000.
  for (const Case &c : cases)
    EXPECT_FALSE(
        ParSingleWrite(host, 1, selected(ParTable::Protect, c.row), QString::fromLatin1(c.text), 1000))
        << c.row << " " << c.text;
  EXPECT_TRUE(line.writes.empty());
  ASSERT_EQ(host.messages.size(), 4u);
  expectLine(0, "Write PACK_OV_Start failed!", MsgKind::Red);
  expectLine(3, "Write CHG_OT_Start failed!", MsgKind::Red);
}

TEST_F(ParOps, SendFailureEndsTheOperationInItsKind) {
  // With shortBy set each send fails; the single read logs it in red, and both whole operations
  // log it in black.
  line.shortBy = 1;
  EXPECT_FALSE(ParSingleRead(host, 1, selected(ParTable::Protect, "CELL_OV_Start"), 1000));
  ParWholeRead(host, ParTable::Alarm, 1, 1000, [](int, const QString &) {});
  ParWholeWrite(host, ParTable::Protect, 1, 1000, [](int) { return QStringLiteral("1"); });
  expectLine(0, "Serial port sending data failed!", MsgKind::Red);
  expectLine(1, "Serial port sending data failed!", MsgKind::Black);
  expectLine(2, "Serial port sending data failed!", MsgKind::Black);
  EXPECT_EQ(host.messages.size(), 3u);
  EXPECT_EQ(line.writes.size(), 3u) << "the whole write stops at its first row";
  // No operation waits for a reply after its send failed.
  EXPECT_EQ(line.inputCalls, 0);
}

// Records [id, 2, hi, lo] for ids first..last with raw = 100 + id.
Bytes records(int first, int last) {
  // Four bytes per record; ids up to 155 keep 100 + id within one byte.
  Bytes b;
  for (int id = first; id <= last; ++id)
    b.insert(b.end(), {static_cast<uint8_t>(id), 2, 0, static_cast<uint8_t>(100 + id)});
  return b;
}

TEST_F(ParOps, WholeReadShowsEachValueAndColoursByTable) {
  std::map<int, QString> shown;
  auto show = [&](int tableRow, const QString &text) { shown[tableRow] = text; };

  // Protect ids 0 to 50 give 51 values; ids and table rows differ, with id 0 landing on row 1 and
  // id 46 on row 51.
  line.replies.push_back(replyFrame(0x43, records(0, 50)));
  ParWholeRead(host, ParTable::Protect, 1, 1000, show);
  EXPECT_EQ(sentCommand(0), 0x43);
  // The whole read asks with 0xE0 for the protect table and with 0x00 for the alarm table.
  EXPECT_EQ(sentData(0), (Bytes{0xE0}));
  EXPECT_EQ(shown.size(), 51u);
  EXPECT_EQ(shown[1], "0.100"); // CELL_OV_Start, id 0, scale 1000
  EXPECT_EQ(shown[26], "72");   // CHG_OT_Start, id 22: 122 - 50
  EXPECT_EQ(shown[51], "1460"); // ShortCircuit_Delay, id 46: 146 / 0.1
  ASSERT_EQ(host.messages.size(), 51u);
  // One line per value shown: red for protect, orange for alarm.
  expectLine(0, "Read CELL_OV_Start OK!", MsgKind::Red);
  expectLine(50, "Read Sleep_Time OK!", MsgKind::Red);

  host.messages.clear();
  shown.clear();
  line.replies.push_back(replyFrame(0x43, records(0, 37)));
  // Of 38 alarm records, 37 values are shown, then one black line reports the read as failed.
  ParWholeRead(host, ParTable::Alarm, 1, 1000, show);
  EXPECT_EQ(sentData(1), (Bytes{0x00}));
  EXPECT_EQ(shown.size(), 37u);
  ASSERT_EQ(host.messages.size(), 38u);
  expectLine(0, "Read CELL_OV_Start OK!", MsgKind::Orange);
  expectLine(37, "Read Alarm parameters failed!", MsgKind::Black);
}

TEST_F(ParOps, WholeReadFailuresAndSilentBreaks) {
  int shown = 0;
  auto show = [&](int, const QString &) { ++shown; };
  Bytes gap = records(0, 1);
  gap.insert(gap.end(), {3, 2, 0, 1});
  // No reply, an empty payload and the wrong command each log one black failure line and show
  // nothing.
  line.replies.push_back({});                              // no reply
  line.replies.push_back(replyFrame(0x43, {}));            // empty
  line.replies.push_back(replyFrame(0x44, records(0, 3))); // other command
  // With a gap, the read shows ids 0 and 1 with their OK lines and stops at the missing 2 without
  // a failure line; a list starting at id 1 shows nothing and logs nothing.
  line.replies.push_back(replyFrame(0x43, gap));           // ids 0, 1, 3
  line.replies.push_back(replyFrame(0x43, records(1, 3))); // first id 1
  for (int i = 0; i < 5; ++i)
    ParWholeRead(host, ParTable::Protect, 1, 1000, show);
  EXPECT_EQ(shown, 2);
  ASSERT_EQ(host.messages.size(), 5u);
  for (size_t i = 0; i < 3; ++i)
    expectLine(i, "Read Protection parameters failed!", MsgKind::Black);
  expectLine(3, "Read CELL_OV_Start OK!", MsgKind::Red);
  expectLine(4, "Read CELL_OV_Delay OK!", MsgKind::Red);
}

TEST_F(ParOps, WholeWriteTriesEachRowFiveTimesAndTakesOnlyStatusZeroOrOne) {
  // Alarm rows: CELL_OV_Start is refused every time, CELL_OV_Delay never answered,
  // CELL_OV_Stop answered on its third try, PACK_OV_Start holds no number; the rest take it.
  std::map<int, QString> values;
  // Every alarm row starts from its default text; only PACK_OV_Start is given something that is
  // not a number.
  for (int i = 0; i < kAlarmParaCount; ++i)
    values[i] = ParDefaultText(kAlarmParaTab[i]);
  values[rowIndex(ParTable::Alarm, "PACK_OV_Start")] = QStringLiteral("x");
  for (int i = 0; i < 5; ++i)
    line.replies.push_back(replyFrame(0x9B, {0x02}));
  for (int i = 0; i < 5; ++i)
    line.replies.push_back({});
  // CELL_OV_Stop's first try is answered from address 2 and its second on command 0x9A; its third
  // gets status 1, which counts as written.
  line.replies.push_back(replyFrame(0x9B, {0x00}, 2));
  line.replies.push_back(replyFrame(0x9A, {0x00}));
  line.replies.push_back(replyFrame(0x9B, {0x01}));
  for (int i = 0; i < 33; ++i)
    line.replies.push_back(replyFrame(0x9B, {0x00}));

  ParWholeWrite(host, ParTable::Alarm, 1, 1000, [&](int row) { return values[row]; });

  EXPECT_EQ(sentData(0), (Bytes{0x04, 0x00, 0x02, 0x0E, 0x10}));  // 3.600
  EXPECT_EQ(sentData(10), (Bytes{0x04, 0x02, 0x02, 0x0D, 0x48})); // 3.400
  // Five tries for each of the first two rows, three for CELL_OV_Stop, one for each of the 33 rows
  // after and none for PACK_OV_Start, so every scripted reply is used.
  EXPECT_EQ(line.writes.size(), 5u + 5u + 3u + 33u);
  EXPECT_TRUE(line.replies.empty());
  size_t n = 0;
  // Each failed try logs a numbered black line; after the fifth, the write moves on to the next
  // row.
  for (int k = 1; k <= 5; ++k)
    expectLine(n++, QString("Write CELL_OV_Start failed %1!").arg(k).toUtf8().constData(), MsgKind::Black);
  for (int k = 1; k <= 5; ++k)
    expectLine(n++, QString("Write CELL_OV_Delay failed %1!").arg(k).toUtf8().constData(), MsgKind::Black);
  expectLine(n++, "Write CELL_OV_Stop failed 1!", MsgKind::Black); // from address 2
  expectLine(n++, "Write CELL_OV_Stop failed 2!", MsgKind::Black); // command 0x9A
  expectLine(n++, "Write CELL_OV_Stop OK!", MsgKind::Orange);
  expectLine(n++, "Write CELL_UV_Start OK!", MsgKind::Orange);
  n = 16; // after CELL_UV_Delay, CELL_UV_Stop
  expectLine(n++, "Write PACK_OV_Start failed!", MsgKind::Black);
  expectLine(n++, "Write PACK_OV_Delay OK!", MsgKind::Orange);
  // 13 lines for the first three rows, then one for each of the 34 rows after, counting
  // PACK_OV_Start.
  EXPECT_EQ(host.messages.size(), 13u + 34u); // one line for each further row, no summary line

  host.chinese = true;
  host.messages.clear();
  // In the protect table, the first try of CELL_OV_Start gets no reply and the second succeeds,
  // logged in red.
  line.replies.push_back({});
  line.replies.push_back(replyFrame(0x65, {0x00}));
  ParWholeWrite(host, ParTable::Protect, 1, 1000, [](int) { return QStringLiteral("1"); });
  expectLine(0, "写 单体过充开启 失败第 1 次!", MsgKind::Black);
  expectLine(1, "写 单体过充开启 完成!", MsgKind::Red);
}

} // namespace
