// Connection: the automatic connect to a saved port over a pseudo-terminal with the real serial
// library, Connect/Disconnect, port indexes, and the command gate.
#include "window_fixture.h"

#include "PtyPair.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <gtest/gtest.h>

// Port 3 is mapped to the pseudo-terminal and port 5 to /dev/null, so the list holds two names.
// The saved settings are written with CRLF line ends. The test expects AppBaudrate=4 to show as
// 19200 and ByteInterval=18 to be stored as a 20 ms byte gap.
TEST(WindowConnect, SavedPortOnPseudoTerminalConnectsByItselfAfterStart) {
  PtyPair pty;
  ASSERT_TRUE(pty.ok());
  WindowEnv env;
  PortMap::setPort(3, pty.slavePath());
  PortMap::setPort(5, "/dev/null");
  env.writeFile("Config.zvini", "[SystemPar]\r\nPortNum=COM3\r\nAppBaudrate=4\r\nByteInterval=18\r\n");
  // The timer starts before the window is built, so the elapsed time covers the whole wait from
  // construction to the automatic connect.
  QElapsedTimer t;
  t.start();
  auto w = env.window();
  ASSERT_TRUE(w->Context->Link.commApiOk) << "the serial library is beside the test program";
  EXPECT_EQ(w->Page_Config->CBox_Port->count(), 2);
  EXPECT_EQ(w->Page_Config->CBox_Port->currentText(), "COM3");
  EXPECT_EQ(w->Page_Config->CBox_Baud->currentText(), "19200");
  EXPECT_FALSE(w->Context->Link.portConnected) << "nothing opens before the window runs";
  EXPECT_TRUE(w->Page_Config->Timer_Start->isActive());
  EXPECT_EQ(w->Page_Config->Timer_Start->interval(), 100);

  // qWaitFor runs the event loop, and that is what lets Timer_Start fire; without it the port
  // would never open.
  ASSERT_TRUE(QTest::qWaitFor([&] { return w->Context->Link.portConnected; }, 3000));
  // The bound sits a little under the 100 ms interval.
  EXPECT_GE(t.elapsed(), 95) << "about 100 ms after start";
  EXPECT_FALSE(w->Page_Config->Timer_Start->isActive());
  EXPECT_EQ(hintWithoutStamp(*w), "Status: Port opened successfully!");
  EXPECT_EQ(labelColor(w->Label_Hint), QColor(0, 128, 0));
  EXPECT_EQ(w->Page_Config->But_Connect->text(), "Disconnect");
  EXPECT_EQ(w->Context->PortNum, "COM3");
  // The index is the name's number minus one: COM3 gives 2.
  EXPECT_EQ(w->Context->Link.serialSettings.comIndex, 2);
  EXPECT_EQ(w->Context->Link.serialSettings.appBaudRate, 19200u);
  EXPECT_EQ(w->Context->Link.serialSettings.byteGapMs, 20);

  // The line really is open: a frame written by the link reaches the peer.
  const uint8_t probe[] = {0x7E, 0x01, 0x33, 0x01, 0x00};
  // This writes straight through the library, bypassing the frame code; a full write returns the
  // byte count, 5.
  ASSERT_EQ(w->Context->Link.commApi->CommOutputByte(probe, 5), 5);
  EXPECT_EQ(pty.readExactly(5, 2000), std::vector<uint8_t>(probe, probe + 5));

  // The gate closes and reopens the line without a message; the line still carries bytes.
  const QString hintBefore = w->Label_Hint->text();
  // The monitor is started first so the gate has something to stop.
  w->Context->Monitor->start();
  w->Context->StopBatInfoReopenComm();
  EXPECT_TRUE(w->Context->Link.portConnected);
  EXPECT_TRUE(w->Context->Monitor->stopped());
  EXPECT_FALSE(w->Context->Monitor->active());
  EXPECT_EQ(w->Label_Hint->text(), hintBefore);
  ASSERT_EQ(w->Context->Link.commApi->CommOutputByte(probe, 5), 5);
  EXPECT_EQ(pty.readExactly(5, 2000), std::vector<uint8_t>(probe, probe + 5));

  // Frames sent through the link reach the frame log only while it is switched on.
  const uint8_t payload[] = {0x00};
  // With the frame log still off, this first frame goes out unlogged.
  ASSERT_TRUE(Rs485FrameSend(w->Context->Link, 0x01, 0x33, 1, payload));
  EXPECT_TRUE(w->REdit_CommFrame->toPlainText().isEmpty());
  w->Page_Config->CBox_ShowCommFrame->click();
  ASSERT_TRUE(Rs485FrameSend(w->Context->Link, 0x01, 0x33, 1, payload));
  const QString logged = w->REdit_CommFrame->toPlainText();
  EXPECT_TRUE(logged.startsWith("[2026-03-04 10:20:30:123]-Tx->: 7E 01 33 00 ")) << logged.toStdString();
  // No newline means the log holds exactly one line, the second frame.
  EXPECT_EQ(logged.count('\n'), 0) << "one frame logged";
  // Each frame with one payload byte takes 6 bytes on the line, so both frames together give 12
  // bytes at the peer.
  EXPECT_EQ(pty.readReply(2000, 100).size(), 2 * 6u) << "both frames were sent";

  // Disconnect.
  w->Page_Config->But_Connect->click();
  EXPECT_FALSE(w->Context->Link.portConnected);
  EXPECT_EQ(hintWithoutStamp(*w), "Status: Port disconnected!");
  EXPECT_EQ(labelColor(w->Label_Hint), QColor(255, 0, 0));
  EXPECT_EQ(w->Page_Config->But_Connect->text(), "Connect");
}

// Only COM4 is listed, so the saved COM3 is not found. The start timer stays off and the baud box
// keeps index 2 instead of the saved value.
TEST(WindowConnect, SavedPortThatIsNotListedDoesNotConnect) {
  WindowEnv env;
  PortMap::setPort(4, "/dev/null");
  env.writeFile("Config.zvini", "[SystemPar]\nPortNum=COM3\nAppBaudrate=5\n");
  auto w = env.window();
  EXPECT_FALSE(w->Page_Config->Timer_Start->isActive());
  EXPECT_EQ(w->Page_Config->CBox_Baud->currentIndex(), 2) << "saved settings apply only with the saved port";
  EXPECT_EQ(w->Page_Config->CBox_Port->currentText(), "COM4");
}

// With no ports mapped, the box falls back to COM1 and COM2.
TEST(WindowConnect, EmptyPortMapKeepsTheFallbackNames) {
  WindowEnv env;
  auto w = env.window();
  ASSERT_EQ(w->Page_Config->CBox_Port->count(), 2);
  EXPECT_EQ(w->Page_Config->CBox_Port->itemText(0), "COM1");
  EXPECT_EQ(w->Page_Config->CBox_Port->itemText(1), "COM2");
}

// Names from COM1 to COM256 open at index n-1. COM257, COM300, COM0 and a name without a number
// open nothing, yet portChosen is still set for every case.
TEST(WindowConnect, PortIndexIsTheNameNumberMinusOneAndOutOfRangeNamesNeverOpen) {
  struct Case {
    const char *name;
    bool opens;
    int index;
  } cases[] = {{"COM1", true, 0},     {"COM10", true, 9},  {"COM256", true, 255}, {"COM257", false, -1},
               {"COM300", false, -1}, {"COM0", false, -1}, {"PORT", false, -1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    WindowEnv env;
    FakeComm fake; // outlives the window, which closes an open port at its end
    auto w = env.window();
    w->Context->Link.commApi = &fake;
    w->Context->Link.commApiOk = true;
    w->Page_Config->CBox_Port->clear();
    w->Page_Config->CBox_Port->addItem(QString::fromLatin1(c.name));
    // The slot is called directly, with no click. Each open uses the untouched settings, which
    // give 9600 baud and the data-bits and interval values checked below.
    w->Page_Config->But_ConnectClick();
    EXPECT_TRUE(w->Context->Link.portChosen);
    if (c.opens) {
      ASSERT_EQ(fake.opens.size(), 1u);
      EXPECT_EQ(fake.opens[0].portIdx, c.index);
      EXPECT_EQ(fake.opens[0].baud, 9600u);
      EXPECT_EQ(fake.opens[0].dataBits, 3);
      EXPECT_EQ(fake.opens[0].byteInterval, 60);
      EXPECT_TRUE(w->Context->Link.portConnected);
    } else {
      EXPECT_TRUE(fake.opens.empty()) << "a name without a valid number would open another port";
      EXPECT_FALSE(w->Context->Link.portConnected);
      EXPECT_EQ(hintWithoutStamp(*w), "Status: Port opened failed!");
    }
  }
}

TEST(WindowConnect, ConnectReportsMissingLibraryAndEmptyPortList) {
  WindowEnv env;
  FakeComm fake; // outlives the window, which closes an open port at its end
  auto w = env.window();
  w->Context->Link.commApi = &fake;

  // While the library is flagged as missing, the hint reports it, no library call is made and no
  // port counts as chosen.
  w->Context->Link.commApiOk = false;
  w->Page_Config->But_ConnectClick();
  EXPECT_EQ(hintWithoutStamp(*w), "Status: \"Comm.dll\" doesn't exist or has problems!");
  EXPECT_TRUE(fake.calls.isEmpty()) << "no library call while it is not loaded";
  EXPECT_FALSE(w->Context->Link.portChosen);

  w->Context->Link.commApiOk = true;
  // An empty port list stops the connect before any open and leaves portChosen false.
  w->Page_Config->CBox_Port->clear();
  w->Page_Config->But_ConnectClick();
  EXPECT_EQ(hintWithoutStamp(*w), "Status: The port does not exist!");
  EXPECT_FALSE(w->Context->Link.portChosen);

  w->Page_Config->CBox_Port->addItem("COM7");
  // The fake's first open fails. The port now counts as chosen, but PortNum stays empty and the
  // button keeps "Connect".
  fake.openResults = {false};
  w->Page_Config->But_ConnectClick();
  EXPECT_EQ(hintWithoutStamp(*w), "Status: Port opened failed!");
  EXPECT_TRUE(w->Context->Link.portChosen);
  EXPECT_TRUE(w->Context->PortNum.isEmpty()) << "PortNum names only a port that opened";
  EXPECT_EQ(w->Page_Config->But_Connect->text(), "Connect");
}

TEST(WindowConnect, GateStopsTheMonitorAndReopensAnOpenPortSilently) {
  WindowEnv env;
  FakeComm fake; // outlives the window, which closes an open port at its end
  auto w = env.window();
  w->Context->Link.commApi = &fake;
  w->Context->Link.commApiOk = true;
  w->Page_Config->CBox_Port->setCurrentText("COM2");
  // Baud index 7 is the rate the gate's reopen is expected to use: 115200.
  w->Page_Config->CBox_Baud->setCurrentIndex(7);
  w->Page_Config->But_ConnectClick();
  ASSERT_TRUE(w->Context->Link.portConnected);
  const QString hintBefore = w->Label_Hint->text();
  // The connect's own calls are cleared, so only the gate's calls are compared below.
  fake.calls.clear();
  fake.opens.clear();

  w->Context->Monitor->start();
  w->Context->StopBatInfoReopenComm();
  EXPECT_TRUE(w->Context->Monitor->stopped());
  EXPECT_FALSE(w->Context->Monitor->active());
  // The order is: force the monitor's receive to exit, then close, then reopen.
  EXPECT_EQ(fake.calls, QStringList({"forceExit", "close", "open"}));
  ASSERT_EQ(fake.opens.size(), 1u);
  EXPECT_EQ(fake.opens[0].portIdx, 1);
  EXPECT_EQ(fake.opens[0].baud, 115200u) << "reopened at the application baud rate";
  EXPECT_TRUE(w->Context->Link.portConnected);
  EXPECT_EQ(w->Label_Hint->text(), hintBefore) << "the gate shows no message";

  // A second gate with the stop already requested does not force the receive again.
  fake.calls.clear();
  // The monitor is already stopped, so this gate only closes and reopens.
  w->Context->StopBatInfoReopenComm();
  EXPECT_EQ(fake.calls, QStringList({"close", "open"}));

  // A closed port: the gate only stops the monitor.
  w->Page_Config->But_ConnectClick();
  ASSERT_FALSE(w->Context->Link.portConnected);
  fake.calls.clear();
  w->Context->Monitor->start();
  w->Context->StopBatInfoReopenComm();
  EXPECT_EQ(fake.calls, QStringList({"forceExit"}));
}

TEST(WindowConnect, DisconnectWhoseGateReopenFailedEndsClosed) {
  WindowEnv env;
  FakeComm fake; // outlives the window, which closes an open port at its end
  auto w = env.window();
  w->Context->Link.commApi = &fake;
  w->Context->Link.commApiOk = true;
  // The first open serves the connect and the second is the gate's reopen during Disconnect, which
  // fails; the third is never used.
  fake.openResults = {true, false, true};
  w->Page_Config->But_ConnectClick();
  ASSERT_TRUE(w->Context->Link.portConnected);
  fake.calls.clear();

  w->Page_Config->But_ConnectClick(); // Disconnect: the gate's reopen fails
  EXPECT_EQ(fake.calls, QStringList({"close", "open"})) << "nothing opens the port again";
  EXPECT_FALSE(w->Context->Link.portConnected);
  EXPECT_EQ(hintWithoutStamp(*w), "Status: Port disconnected!");
  EXPECT_EQ(w->Page_Config->But_Connect->text(), "Connect");
}
