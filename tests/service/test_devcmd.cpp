// The device commands of the configuration page: what each sends for its inputs, which replies
// it accepts and what it then shows, the order of the failure messages, and the faults that
// must fail rather than send or show something else.
#include "../platform/QtGTestPrint.h"
#include "AnsiCodec.h"
#include "DevCmdRun.h"
#include "FakeServiceHost.h"
#include "ScriptedComm.h"
#include "ServiceExchange.h"
#include "SimBms.h"

#include <gtest/gtest.h>
#include <optional>

namespace {

using Bytes = std::vector<uint8_t>;

// Binary reply frame: LEN, then the payload.
Bytes bin(uint8_t adr, uint8_t cmd, const Bytes &payload) {
  // Prefixes the payload with its length byte and frames it. For example, bin(1, 0xC9, {0x00})
  // hands SimBms::binaryFrame address 1, command 0xC9 and the data {0x01, 0x00}.
  Bytes data(payload.size() + 1);
  data[0] = static_cast<uint8_t>(payload.size());
  std::copy(payload.begin(), payload.end(), data.begin() + 1);
  return SimBms::binaryFrame(adr, cmd, data);
}

// Builds an ASCII frame with the same 0x4A in every frame. The third argument is placed where a
// request carries its command or a reply its return code, which lets the same helper build both
// the expected requests and the scripted replies as raw bytes.
Bytes tt(uint8_t adr, uint8_t cid2OrRtn, const Bytes &info) {
  const std::string s = SimBms::asciiFrame(adr, 0x4A, cid2OrRtn, info);
  return Bytes(s.begin(), s.end());
}

// The page's controls as a map, starting from the controls' own defaults.
struct FakePage {
  // Each case's inputs overwrite entries here before the command runs. The BmsTime placeholder is
  // what a failed time read must leave in place, as in the "BMS time of 7 bytes" case.
  DevFields fields{
      {DevField::TargetAdr, "1"},
      {DevField::ParTargetAdr, "1"},
      {DevField::FullCap, "100000"},
      {DevField::RemainCap, "50000"},
      {DevField::NominalCap, "100000"},
      {DevField::SnCode, ""},
      {DevField::PcbBarCode, ""},
      {DevField::CurSampCoeff, "1.000"},
      {DevField::BmsTime, "YYYY-MM-DD hh:mm:ss"},
      {DevField::CellCntIdx, "0"},
      {DevField::ShuntScale, "10"},
      {DevField::ShuntVolt, "5000"},
      {DevField::HeatOnTemp, "25"},
      {DevField::HeatOffTemp, "30"},
      {DevField::PcsProt, "0"},
  };
  // Each warning box is recorded as "title|text", so CapacityWritesWarnFirstEveryTime can compare
  // both parts with one string.
  QStringList warnings;
  // Counts calls to clearDevMaInfo; the manufacturer test expects one for every read, including a
  // failed one.
  int paneClears = 0;
  // The code-page test replaces this with AnsiCodec(true), the Windows-1252 side, to check text it
  // cannot encode.
  AnsiCodec codec{false}; // GBK

  // Every callback captures this and the codec is a pointer into this object, so the page returned
  // must not be used after the FakePage is gone.
  DevCmdPage page() {
    DevCmdPage p;
    p.read = [this](DevField f) { return fields[f]; };
    p.write = [this](DevField f, const QString &t) { fields[f] = t; };
    p.warn = [this](const QString &title, const QString &text) { warnings << title + "|" + text; };
    p.clearDevMaInfo = [this] { ++paneClears; };
    p.codec = &codec;
    return p;
  }
};

// Walks the messages from newest to oldest and returns the last status-pane text. It returns a
// null QString if no status line was shown.
QString lastStatus(const FakeServiceHost &host) {
  for (auto it = host.messages.rbegin(); it != host.messages.rend(); ++it)
    if (it->pane == MsgPane::Status)
      return it->text;
  return QString();
}

// Status and shows are decoded from UTF-8. A nullptr for shows leaves it null, which the loop
// reads as "do not check a field".
struct Case {
  Case(const char *what_, DevCmd cmd_, DevFields inputs_, std::optional<Bytes> request_, Bytes reply_,
       const char *status_, DevField field_ = DevField::TargetAdr, const char *shows_ = nullptr)
      : what(what_), cmd(cmd_), inputs(std::move(inputs_)), request(std::move(request_)),
        reply(std::move(reply_)), status(QString::fromUtf8(status_)), field(field_),
        shows(shows_ ? QString::fromUtf8(shows_) : QString()) {}
  const char *what;
  DevCmd cmd;
  DevFields inputs;
  std::optional<Bytes> request; // DATA (binary) or INFO (ASCII-hex) sent to address 1; nullopt: nothing sent
  Bytes reply;                  // the reply frame; empty: none
  QString status;               // the status line afterwards
  // Only read when shows is not null; the default TargetAdr is never checked on its own.
  DevField field;
  QString shows; // the field's value afterwards (unchecked when null)
};

} // namespace

// Every case gets a new line, host and page, so no reply or field value carries over from the case
// before. ok1 is the one-byte status 0 that the binary commands accept as done.
TEST(DevCmd, EachCommandSendsItsBytesAndShowsItsReply) {
  const Bytes ok1 = {0x00};
  // The first byte is the text's length plus one (4 for "ABC", 31 here), followed by 0x01, the
  // characters and a closing '^'. A 31-character entry is sent with only its first 30.
  Bytes sn30Request{31, 0x01};
  sn30Request.insert(sn30Request.end(), 30, 'S');
  sn30Request.push_back('^');
  // 0x12 is 18: the six typed characters padded with twelve blanks. The reply carries the same 18
  // bytes without the length byte, and the read trims the blanks back to "PCB123".
  Bytes pcbRequest{0x12, 'P', 'C', 'B', '1', '2', '3'};
  pcbRequest.insert(pcbRequest.end(), 12, ' ');
  Bytes pcbReply{'P', 'C', 'B', '1', '2', '3'};
  pcbReply.insert(pcbReply.end(), 12, ' ');
  // The manufacturer read accepts exactly 46 INFO bytes, so the 45-, 47- and 300-byte replies
  // below must all fail. Bytes 42 to 45 are the digits that become "BMS model: 12" and "V3.4".
  Bytes info46(46, 'a');
  info46[42] = 1, info46[43] = 2, info46[44] = 3, info46[45] = 4;
  const Bytes info45(45, 'a'), info47(47, 'a'), info300(300, 'a');

  // clang-format off
  const Case cases[] = {
      // Capacities: the spin edits hold ten times the device's number.
      {"full 100000", DevCmd::WriteFullCap, {{DevField::FullCap, "100000"}}, Bytes{0x02, 0x27, 0x10},
       bin(1, 0xC9, ok1), "Write full Capacity successfully!"},
      {"full 655350", DevCmd::WriteFullCap, {{DevField::FullCap, "655350"}}, Bytes{0x02, 0xFF, 0xFF},
       bin(1, 0xC9, ok1), "Write full Capacity successfully!"},
      {"full refused by status", DevCmd::WriteFullCap, {}, Bytes{0x02, 0x27, 0x10}, bin(1, 0xC9, {0x01}),
       "Write full Capacity failed!"},
      {"remain 50 %", DevCmd::WriteRemainCap, {}, Bytes{0x02, 0x00, 0x32}, bin(1, 0xCA, ok1),
       "Write remain Capacity successfully!"},
      {"remain 150 % allowed", DevCmd::WriteRemainCap, {{DevField::RemainCap, "150000"}}, Bytes{0x02, 0x00, 0x96},
       bin(1, 0xCA, ok1), "Write remain Capacity successfully!"},
      {"remain percent beyond 16 bits", DevCmd::WriteRemainCap,
       {{DevField::RemainCap, "655350"}, {DevField::FullCap, "1"}}, std::nullopt, {},
       "Write remain Capacity failed!"},
      {"nominal read", DevCmd::ReadNominalCap, {{DevField::NominalCap, "1"}}, Bytes{0x03, 0x14, 0x00, 0x00},
       bin(1, 0xDB, {0x00, 0x14, 0x27, 0x10}), "Read nominal Capacity successfully!", DevField::NominalCap,
       "100000"},
      {"nominal read, other sub-index", DevCmd::ReadNominalCap, {{DevField::NominalCap, "1"}},
       Bytes{0x03, 0x14, 0x00, 0x00}, bin(1, 0xDB, {0x00, 0x13, 0x27, 0x10}), "Read nominal Capacity failed!",
       DevField::NominalCap, "1"},
      {"nominal read, status 1", DevCmd::ReadNominalCap, {{DevField::NominalCap, "1"}},
       Bytes{0x03, 0x14, 0x00, 0x00}, bin(1, 0xDB, {0x01, 0x14, 0x27, 0x10}), "Read nominal Capacity failed!",
       DevField::NominalCap, "1"},
      {"nominal read, reply one byte short", DevCmd::ReadNominalCap, {{DevField::NominalCap, "1"}},
       Bytes{0x03, 0x14, 0x00, 0x00}, bin(1, 0xDB, {0x00, 0x14, 0x27}), "Read nominal Capacity failed!",
       DevField::NominalCap, "1"},
      {"nominal write", DevCmd::WriteNominalCap, {}, Bytes{0x03, 0x13, 0x27, 0x10}, bin(1, 0xDB, {0x00, 0x13}),
       "Write nominal Capacity successfully!"},
      {"nominal write, echo missing", DevCmd::WriteNominalCap, {}, Bytes{0x03, 0x13, 0x27, 0x10},
       bin(1, 0xDB, {0x00}), "Write nominal Capacity failed!"},
      // Clock: the host's clock at the click is 2026-03-04 10:20:30.
      {"system time", DevCmd::WriteSysTime, {}, Bytes{0x06, 26, 3, 4, 10, 20, 30}, bin(1, 0xCF, ok1),
       "Write system time successfully!"},
      {"BMS time", DevCmd::ReadBmsTime, {}, Bytes{0x00}, bin(1, 0x45, {0x18, 0x05, 0x1F, 0x17, 0x3B, 0x00}),
       "Read BMS time successfully!", DevField::BmsTime, "2024-05-31 23:59:00"},
      {"BMS time of 7 bytes", DevCmd::ReadBmsTime, {}, Bytes{0x00},
       bin(1, 0x45, {0x18, 0x05, 0x1F, 0x17, 0x3B, 0x00, 0x00}), "Read BMS time failed!", DevField::BmsTime,
       "YYYY-MM-DD hh:mm:ss"},
      {"BMS time from another command", DevCmd::ReadBmsTime, {}, Bytes{0x00},
       bin(1, 0x46, {0x18, 0x05, 0x1F, 0x17, 0x3B, 0x00}), "Read BMS time failed!"},
      {"BMS time from another address", DevCmd::ReadBmsTime, {}, Bytes{0x00},
       bin(2, 0x45, {0x18, 0x05, 0x1F, 0x17, 0x3B, 0x00}), "Read BMS time failed!"},
      // Serial number and bar code.
      {"SN ABC", DevCmd::WriteSN, {{DevField::SnCode, "ABC"}}, Bytes{0x04, 0x01, 0x41, 0x42, 0x43, 0x5E},
       bin(1, 0xDC, ok1), "Write SN Code successfully!"},
      {"SN of 31 characters sends 30", DevCmd::WriteSN, {{DevField::SnCode, QString(31, QLatin1Char('S'))}},
       sn30Request, bin(1, 0xDC, ok1), "Write SN Code successfully!"},
      {"SN read", DevCmd::ReadSN, {}, Bytes{0x03, 0x06, 0x00, 0x00}, bin(1, 0xDC, {0x00, 0x06, 'A', 'B', '^', 'x'}),
       "Read SN Code successfully!", DevField::SnCode, "AB"},
      {"SN read without '^' ends with the reply", DevCmd::ReadSN, {}, Bytes{0x03, 0x06, 0x00, 0x00},
       bin(1, 0xDC, {0x00, 0x06, 'A', 'B'}), "Read SN Code successfully!", DevField::SnCode, "AB"},
      {"SN read, reply without the sub-index", DevCmd::ReadSN, {{DevField::SnCode, "old"}},
       Bytes{0x03, 0x06, 0x00, 0x00}, bin(1, 0xDC, {0x00}), "Read SN Code failed!", DevField::SnCode, "old"},
      {"bar code write pads with blanks", DevCmd::WritePcbBarCode, {{DevField::PcbBarCode, "PCB123"}}, pcbRequest,
       bin(1, 0xCE, ok1), "Write PCB Bar code successfully!"},
      {"bar code read trims blanks", DevCmd::ReadPcbBarCode, {}, Bytes{0x00}, bin(1, 0x42, pcbReply),
       "Read PCB Bar code successfully!", DevField::PcbBarCode, "PCB123"},
      // Switches.
      {"DMOS off", DevCmd::DMosOff, {}, Bytes{0x01, 0x04}, bin(1, 0xD3, ok1), "DMOS Off successfully!"},
      {"CMOS off", DevCmd::CMosOff, {}, Bytes{0x01, 0x02}, bin(1, 0xD3, ok1), "CMOS Off successfully!"},
      {"DMOS on", DevCmd::DMosOn, {}, Bytes{0x01, 0x03}, bin(1, 0xD3, ok1), "DMOS On successfully!"},
      {"CMOS on, reply two bytes", DevCmd::CMosOn, {}, Bytes{0x01, 0x01}, bin(1, 0xD3, {0x00, 0x00}),
       "CMOS On failed!"},
      {"buzzer on", DevCmd::EnableBuzz, {}, Bytes{0x02, 0x01, 0x01}, bin(1, 0xD1, ok1), "Enable Buzz successfully!"},
      {"buzzer off", DevCmd::DisableBuzz, {}, Bytes{0x02, 0x01, 0x00}, bin(1, 0xD1, ok1),
       "Disable Buzz successfully!"},
      {"sleep, no reply", DevCmd::Sleep, {}, Bytes{0x02, 0x00, 0x01}, {}, "Sleep failed!"},
      // Current-sampling factor.
      {"factor 1.23456", DevCmd::CurSampCoeffSet, {{DevField::CurSampCoeff, "1.23456"}}, Bytes{0x02, 0x04, 0xD3},
       bin(1, 0xF0, ok1), "Current sampling factor set successfully!"},
      {"factor 1.5", DevCmd::CurSampCoeffSet, {{DevField::CurSampCoeff, "1.5"}}, Bytes{0x02, 0x05, 0xDC},
       bin(1, 0xF0, ok1), "Current sampling factor set successfully!"},
      {"factor 0.5x", DevCmd::CurSampCoeffSet, {{DevField::CurSampCoeff, "0.5x"}}, Bytes{0x02, 0x01, 0xF4},
       bin(1, 0xF0, ok1), "Current sampling factor set successfully!"},
      {"factor 1.6", DevCmd::CurSampCoeffSet, {{DevField::CurSampCoeff, "1.6"}}, std::nullopt, {},
       "The current sampling factor must be in the range of 0.5-1.5!", DevField::CurSampCoeff, "1"},
      {"factor without a number", DevCmd::CurSampCoeffSet, {{DevField::CurSampCoeff, "x"}}, std::nullopt, {},
       "The current sampling factor must be in the range of 0.5-1.5!", DevField::CurSampCoeff, "1"},
      {"factor read", DevCmd::CurSampCoeffRead, {}, Bytes{0x00}, bin(1, 0xEF, {0x00, 0x00, 0x04, 0xD3}),
       "Current sampling factor read successfully!", DevField::CurSampCoeff, "1.235"},
      // Cells and shunt.
      {"cell item 24", DevCmd::CellCntSet, {{DevField::CellCntIdx, "12"}}, Bytes{0x02, 0x02, 0x18},
       bin(1, 0x92, ok1), "Cell count set successfully!"},
      {"shunt set", DevCmd::SetShuntPar, {}, Bytes{0x04, 0x00, 0x0A, 0x13, 0x88}, bin(1, 0x5E, ok1),
       "Shunt configuration parameters set successfully!"},
      {"shunt read", DevCmd::ReadShuntPar, {{DevField::ShuntScale, "0"}}, Bytes{0x00},
       bin(1, 0x5F, {0x00, 0xC8, 0x00, 0x4B}), "Shunt configuration parameters read successfully!",
       DevField::ShuntScale, "200"},
      {"shunt read, one byte long", DevCmd::ReadShuntPar, {{DevField::ShuntScale, "0"}}, Bytes{0x00},
       bin(1, 0x5F, {0x00, 0xC8, 0x00, 0x4B, 0x00}), "Shunt configuration parameters read failed!",
       DevField::ShuntScale, "0"},
      // Heating temperatures: degrees + 50, signed 16 bits.
      {"heat on -10", DevCmd::SetHeatOnTemp, {{DevField::HeatOnTemp, "-10"}}, Bytes{0x02, 0x00, 0x28},
       bin(1, 0xF2, ok1), "Heating on temperature set successfully!"},
      {"heat on read -10", DevCmd::ReadHeatOnTemp, {}, Bytes{0x00}, bin(1, 0xF1, {0x00, 0x00, 0x00, 0x28}),
       "Heating on temperature read successfully!", DevField::HeatOnTemp, "-10"},
      {"heat on, empty box", DevCmd::SetHeatOnTemp, {{DevField::HeatOnTemp, ""}}, std::nullopt, {},
       "Heating on temperature set failed!"},
      {"heat off 25abc", DevCmd::SetHeatOffTemp, {{DevField::HeatOffTemp, " 25abc"}}, Bytes{0x02, 0x00, 0x4B},
       bin(1, 0xF4, ok1), "Heating off temperature set successfully!"},
      {"heat off beyond 16 bits", DevCmd::SetHeatOffTemp, {{DevField::HeatOffTemp, "40000"}}, std::nullopt, {},
       "Heating off temperature set failed!"},
      {"heat off read -100", DevCmd::ReadHeatOffTemp, {}, Bytes{0x00}, bin(1, 0xF3, {0x00, 0x00, 0xFF, 0xCE}),
       "Heating off temperature read successfully!", DevField::HeatOffTemp, "-100"},
      {"heat off read, status 1", DevCmd::ReadHeatOffTemp, {{DevField::HeatOffTemp, "7"}}, Bytes{0x00},
       bin(1, 0xF3, {0x01, 0x00, 0x00, 0x28}), "Heating off temperature read failed!", DevField::HeatOffTemp, "7"},

      // ASCII-hex frame.
      {"heater on", DevCmd::HeaterOn, {}, Bytes{0x03, 0x0F}, tt(1, 0x00, {}), "Heater trun on successfully!"},
      {"heater on, RTN 1", DevCmd::HeaterOn, {}, Bytes{0x03, 0x0F}, tt(1, 0x01, {}), "Heater trun on failed!"},
      {"heater on, no reply", DevCmd::HeaterOn, {}, Bytes{0x03, 0x0F}, {}, "Heater trun on failed!"},
      {"heater off, other address", DevCmd::HeaterOff, {}, Bytes{0x03, 0x1F}, tt(2, 0x00, {}),
       "Heater trun off failed!"},
      {"zero statistics", DevCmd::ZeroSta, {}, Bytes{0xD1, 0x00, 0x00}, tt(1, 0x00, {}),
       "Zero Statistics successfully!"},
      {"zero statistics, one INFO byte", DevCmd::ZeroSta, {}, Bytes{0xD1, 0x00, 0x00}, tt(1, 0x00, {0x00}),
       "Zero Statistics failed!"},
      {"save data", DevCmd::SaveData, {}, Bytes{0xD2, 0x00, 0x00}, tt(1, 0x00, {}), "Data saved successfully!"},
      {"PCS protocol 3", DevCmd::SelPcsCommPro, {{DevField::PcsProt, "3"}}, Bytes{0xDE, 0x00, 0x03},
       tt(1, 0x00, {}), "PCS communication protocol set successfully!"},
      {"manufacturer, 46 bytes", DevCmd::ReadDevMaInfo, {}, Bytes{}, tt(1, 0x00, info46),
       "Succeeded in obtaining the device manufacturer information!"},
      {"manufacturer, 45 bytes", DevCmd::ReadDevMaInfo, {}, Bytes{}, tt(1, 0x00, info45),
       "Failed to obtain the device manufacturer information!"},
      {"manufacturer, 47 bytes", DevCmd::ReadDevMaInfo, {}, Bytes{}, tt(1, 0x00, info47),
       "Failed to obtain the device manufacturer information!"},
      {"manufacturer, beyond the receive buffer", DevCmd::ReadDevMaInfo, {}, Bytes{}, tt(1, 0x00, info300),
       "Failed to obtain the device manufacturer information!"},
      {"reboot counts as done when sent", DevCmd::SysReboot, {}, Bytes{0x06, 0x0F}, {},
       "The system reboot command was sent successfully!"},
  };
  // clang-format on
  for (const Case &c : cases) {
    // Traces name the failing case, because every case shares one loop body.
    SCOPED_TRACE(c.what);
    ScriptedComm line;
    FakeServiceHost host(&line);
    FakePage fake;
    // Overrides only the fields the case names; all other fields keep the page's defaults.
    for (const auto &in : c.inputs)
      fake.fields[in.first] = in.second;
    // An empty reply queues nothing, so the command's receive gets no bytes.
    if (!c.reply.empty())
      line.replies.push_back(c.reply);
    const bool done = DevCmdRun(host, c.cmd, fake.page());
    // The row supplies the frame kind and the command byte, so each case lists only DATA or INFO
    // and the expected frame is rebuilt here.
    const DevCmdRow &row = DevCmdRowOf(c.cmd);
    // A request means exactly one frame went to address 1. Binary rows are checked through
    // SimBms::binaryFrame and ASCII rows through tt, with the row's command in the command
    // position.
    if (c.request) {
      ASSERT_EQ(line.writes.size(), 1u);
      if (row.frame == DevFrame::Binary) {
        EXPECT_EQ(line.writes[0], SimBms::binaryFrame(1, row.command, *c.request));
      } else {
        EXPECT_EQ(line.writes[0], tt(1, row.command, *c.request));
      }
    } else {
      // Input checks that fail, such as a factor of 1.6 or a heat-off value of 40000, must stop
      // before anything is written.
      EXPECT_TRUE(line.writes.empty());
    }
    // The status line is checked on failure as well as success, so each failure path must show its
    // own text.
    EXPECT_EQ(lastStatus(host), c.status);
    // Green for a command that succeeded and red for one that failed, judged by the last message
    // whichever pane it went to.
    EXPECT_EQ(host.messages.back().kind, done ? MsgKind::Green : MsgKind::Red);
    // Ties the return value to the wording: true exactly when the status says "successfully" or
    // begins with "Succeeded".
    EXPECT_EQ(done, c.status.contains("successfully") || c.status.startsWith("Succeeded"));
    if (!c.shows.isNull()) {
      EXPECT_EQ(fake.fields[c.field], c.shows);
    }
  }
}

// Row i must describe command i, so DevCmdRowOf can index the table by the enum's value. A row out
// of place fails here.
TEST(DevCmd, TableRowsFollowTheCommandOrder) {
  for (int i = 0; i < kDevCmdCount; ++i)
    EXPECT_EQ(static_cast<int>(DevCmdRowOf(static_cast<DevCmd>(i)).cmd), i);
}

// With no library only its line shows and nothing else happens; with the port closed (after the
// gate) only the port line: no warning box, no pane clearing, nothing sent.
TEST(DevCmd, OpeningFailuresShowOnlyTheirLine) {
  // Every command, in both languages, is run twice: first with no library, then with the library
  // but the port disconnected.
  for (int i = 0; i < kDevCmdCount; ++i) {
    const DevCmd cmd = static_cast<DevCmd>(i);
    SCOPED_TRACE(i);
    for (bool chinese : {false, true}) {
      ScriptedComm line;
      FakeServiceHost host(&line);
      host.chinese = chinese;
      FakePage fake;
      host.link.commApiOk = false;
      EXPECT_FALSE(DevCmdRun(host, cmd, fake.page()));
      host.link.commApiOk = true;
      host.link.portConnected = false;
      EXPECT_FALSE(DevCmdRun(host, cmd, fake.page()));
      // Exactly these two lines in this order. No send, warning or pane line may slip in before
      // either check stops the command.
      EXPECT_EQ(host.texts(), QStringList({ServiceStatusText(ServiceStatus::NoLibrary, chinese),
                                           ServiceStatusText(ServiceStatus::NotConnected, chinese)}));
      // One gate in total, so the no-library failure returns before the gate and only the
      // disconnected run reaches it.
      EXPECT_EQ(host.gates, 1);
      EXPECT_TRUE(line.writes.empty());
      // No receive is attempted when nothing was sent.
      EXPECT_EQ(line.inputCalls, 0);
      EXPECT_TRUE(fake.warnings.isEmpty());
      EXPECT_EQ(fake.paneClears, 0);
    }
  }
}

// shortBy = 1 makes the write come up short. Every command then shows only the send-failure line
// and never reads. The page's defaults must therefore pass every command's own input checks, or
// some command would stop before sending.
TEST(DevCmd, SendFailureShowsTheSendLineAndReadsNothing) {
  for (int i = 0; i < kDevCmdCount; ++i) {
    SCOPED_TRACE(i);
    for (bool chinese : {false, true}) {
      ScriptedComm line;
      line.shortBy = 1;
      FakeServiceHost host(&line);
      host.chinese = chinese;
      FakePage fake;
      EXPECT_FALSE(DevCmdRun(host, static_cast<DevCmd>(i), fake.page()));
      EXPECT_EQ(host.texts(), QStringList{ServiceStatusText(ServiceStatus::SendFailed, chinese)});
      EXPECT_EQ(line.inputCalls, 0);
    }
  }
  // One command checked in Chinese, with the protocol field set to 3 as in the table's PCS case,
  // so the command gets as far as the send.
  ScriptedComm line;
  line.shortBy = 1;
  FakeServiceHost host(&line);
  host.chinese = true;
  FakePage fake;
  fake.fields[DevField::PcsProt] = "3";
  DevCmdRun(host, DevCmd::SelPcsCommPro, fake.page());
  EXPECT_EQ(host.texts(), QStringList{QString::fromUtf8("串口发送数据失败!")});
}

// Only the two capacity writes warn, once on each run, and they warn before sending, since no
// reply is queued. The remain write and the nominal read run between them and add no warning.
TEST(DevCmd, CapacityWritesWarnFirstEveryTime) {
  ScriptedComm line;
  FakeServiceHost host(&line);
  FakePage fake;
  for (DevCmd cmd :
       {DevCmd::WriteFullCap, DevCmd::WriteNominalCap, DevCmd::WriteRemainCap, DevCmd::ReadNominalCap})
    DevCmdRun(host, cmd, fake.page());
  const QString warning = "Warning|It is best to set the total capacity and nominal capacity to be the same!";
  EXPECT_EQ(fake.warnings, QStringList({warning, warning}));
  host.chinese = true;
  DevCmdRun(host, DevCmd::WriteFullCap, fake.page());
  EXPECT_EQ(fake.warnings.last(), QString::fromUtf8("警告|总容量和标称容量最好设成一样!"));
}

// The line records the wait of each receive. With no reply each command reads once: 1000 ms for
// the nominal read, 500 ms for the full-capacity write and the heater, and the page's 20 ms cap
// for the SN read.
TEST(DevCmd, WaitsAreTheCommandsOwnUnlessCapped) {
  ScriptedComm line;
  FakeServiceHost host(&line);
  FakePage fake;
  DevCmdPage page = fake.page();
  DevCmdRun(host, DevCmd::ReadNominalCap, page);
  DevCmdRun(host, DevCmd::WriteFullCap, page);
  DevCmdRun(host, DevCmd::HeaterOn, page);
  page.waitCapMs = 20;
  DevCmdRun(host, DevCmd::ReadSN, page);
  EXPECT_EQ(line.waits, (std::vector<int32_t>{1000, 500, 500, 20}));
}

// The factory reset is destructive: it goes to the pack shown beside its own button.
TEST(DevCmd, FactoryResetGoesToTheParameterPagesAddress) {
  // The parameter page's address (5) differs from the configuration page's (1), so a request sent
  // to the wrong one is caught.
  ScriptedComm line;
  FakeServiceHost host(&line);
  FakePage fake;
  fake.fields[DevField::TargetAdr] = "1";
  fake.fields[DevField::ParTargetAdr] = "5";
  line.replies.push_back(tt(5, 0x00, {}));
  EXPECT_TRUE(DevCmdRun(host, DevCmd::ResFacSet, fake.page()));
  ASSERT_EQ(line.writes.size(), 1u);
  EXPECT_EQ(line.writes[0], tt(5, 0x45, {0x05, 0x0F}));
  EXPECT_EQ(lastStatus(host), "Factory settings restored successfully!");

  // A reply from address 1 fails: the reply's address must match the address the reset went to.
  line.replies.push_back(tt(1, 0x00, {})); // a reply from the configuration page's pack
  EXPECT_FALSE(DevCmdRun(host, DevCmd::ResFacSet, fake.page()));
  EXPECT_EQ(lastStatus(host), "Factory settings restored failed!");
}

// INFO layout as filled here: bytes 0 to 19 are the maker, 20 and 21 the battery model, 22 onward
// the BMS maker, 42 and 43 the model digits, and 44 and 45 the version digits. The zeros after
// "BMS Co" end that text early.
TEST(DevCmd, ManufacturerInformationFillsFiveLines) {
  Bytes info(46, 0);
  const std::string maker(20, 'M'); // no zero byte: all 20 letters
  std::copy(maker.begin(), maker.end(), info.begin());
  info[20] = 'L', info[21] = 'F';
  const std::string bms = "BMS Co";
  std::copy(bms.begin(), bms.end(), info.begin() + 22);
  info[42] = 1, info[43] = 2, info[44] = 3, info[45] = 4;

  ScriptedComm line;
  FakeServiceHost host(&line);
  FakePage fake;
  line.replies.push_back(tt(1, 0x00, info));
  EXPECT_TRUE(DevCmdRun(host, DevCmd::ReadDevMaInfo, fake.page()));
  // The pane is cleared once, before its lines are added.
  EXPECT_EQ(fake.paneClears, 1);
  // Keeps the manufacturer pane's lines in the order shown; their colours alternate green and
  // blue.
  std::vector<std::pair<QString, MsgKind>> pane;
  for (const ServiceMessage &m : host.messages)
    if (m.pane == MsgPane::DevMaInfo)
      pane.emplace_back(m.text, m.kind);
  const std::vector<std::pair<QString, MsgKind>> expected = {
      {"Battery manufacturer information: " + QString::fromStdString(maker), MsgKind::Green},
      {"Battery model: LF", MsgKind::Blue},
      {"BMS Manufacturer: BMS Co", MsgKind::Green},
      {"BMS model: 12", MsgKind::Blue},
      {"BMS Communication software version number: V3.4", MsgKind::Green},
  };
  EXPECT_EQ(pane, expected);
  EXPECT_EQ(host.messages.back().pane, MsgPane::Status); // the status line comes last

  // Chinese prefixes; a failed read leaves the pane emptied and adds nothing.
  host.messages.clear();
  // After the clear, the five pane lines are the first messages, so index 1 is the model line and
  // index 4 the version line.
  host.chinese = true;
  line.replies.push_back(tt(1, 0x00, info));
  DevCmdRun(host, DevCmd::ReadDevMaInfo, fake.page());
  EXPECT_EQ(host.messages[1].text, QString::fromUtf8("电池型号: LF"));
  EXPECT_EQ(host.messages[4].text, QString::fromUtf8("BMS通信软件版本号: V3.4"));
  host.messages.clear();
  // A 45-byte reply still clears the pane, which is the third clear over three reads. Only the
  // Chinese failure status is then shown.
  line.replies.push_back(tt(1, 0x00, Bytes(45, 'a')));
  DevCmdRun(host, DevCmd::ReadDevMaInfo, fake.page());
  EXPECT_EQ(fake.paneClears, 3);
  EXPECT_EQ(host.texts(), QStringList{QString::fromUtf8("获取设备厂商信息失败!")});
}

// Windows-1252 has no code for Chinese characters: the text would go out as "??A1" and be reported
// as written. Such a text is refused with the command's failure text and nothing is sent; in GBK
// the same text goes out as typed.
TEST(DevCmd, TextTheCodePageCannotHoldIsNotSent) {
  // Each text command is run under both code pages with the same text.
  struct TextCase {
    DevCmd cmd;
    DevField field;
    const char *failed;
  };
  const TextCase cases[] = {{DevCmd::WriteSN, DevField::SnCode, "Write SN Code failed!"},
                            {DevCmd::WritePcbBarCode, DevField::PcbBarCode, "Write PCB Bar code failed!"}};
  for (const TextCase &c : cases) {
    SCOPED_TRACE(c.failed);
    ScriptedComm line;
    FakeServiceHost host(&line);
    FakePage fake;
    // The Windows-1252 codec replaces the page's GBK one for this run.
    fake.codec = AnsiCodec(true);
    fake.fields[c.field] = QString::fromUtf8("电池A1");
    // Refused before sending, with the command's own failure text in red.
    EXPECT_FALSE(DevCmdRun(host, c.cmd, fake.page()));
    EXPECT_TRUE(line.writes.empty());
    EXPECT_EQ(lastStatus(host), c.failed);
    EXPECT_EQ(host.messages.back().kind, MsgKind::Red);

    // GBK run on a separate line and host, so its write count starts from zero.
    ScriptedComm gbkLine;
    FakeServiceHost gbkHost(&gbkLine);
    FakePage gbk;
    gbk.fields[c.field] = QString::fromUtf8("电池A1");
    DevCmdRun(gbkHost, c.cmd, gbk.page());
    ASSERT_EQ(gbkLine.writes.size(), 1u);
    const QByteArray sent(reinterpret_cast<const char *>(gbkLine.writes[0].data()),
                          int(gbkLine.writes[0].size()));
    // Only checks that the encoded text appears somewhere in the frame. The length byte, padding
    // and frame bytes around it are not checked.
    EXPECT_TRUE(sent.contains(gbk.codec.encode(QString::fromUtf8("电池A1"))));
  }
}
