// Port list, Connect/Disconnect, the automatic connect and the command gate.
#include "MultiMonitor.h"

#include "DllLoad.h"
#include "LinePath.h"
#include "PortMap.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTimer>

// Lists the COM names the port map yields, in COM-number order, and selects the last. With no
// port at all the list keeps what it holds.
void TForm_Main::But_RefreshClick() {
  const std::vector<PortMap::Entry> ports = PortMap::entries();
  if (ports.empty())
    return;
  CBox_Port->clear();
  for (const PortMap::Entry &e : ports)
    CBox_Port->addItem(QString::fromStdString(PortMap::comName(e.comNumber)));
  CBox_Port->setCurrentIndex(CBox_Port->count() - 1);
}

void TForm_Main::Timer_StartTimer() {
  Timer_Start->stop();
  But_ConnectClick();
}

void TForm_Main::But_ConnectClick() {
  if (!CommDllOk) {
    HintInfoDisp(LineStatusText(LineStatus::NoLibrary, LanguageFlg), MsgKind::Red);
    return;
  }
  // The gate closes and reopens an open port; whether this click opens or closes is decided by
  // the state before it, so a failed reopen cannot turn a Disconnect into an open.
  const bool wasConnected = CommConnected;
  StopBatInfoReopenComm();
  if (CBox_Port->count() == 0) {
    HintInfoDisp(Tr("端口不存在!", "The port does not exist!"), MsgKind::Red);
    return;
  }
  QApplication::setOverrideCursor(Qt::WaitCursor);
  PortSetFlg = true;

  int portIndex = -1;
  const bool portKnown = PortMap::portIndexOf(CBox_Port->currentText().toStdString(), portIndex);
  if (portKnown)
    PortIdx = static_cast<uint8_t>(portIndex);
  AppBaud = kBaudTable[qBound(0, CBox_Baud->currentIndex(), 7)];
  BootBaud = kBaudTable[qBound(0, CBox_BootBaud->currentIndex(), 7)];
  DataBitsIdx = static_cast<uint8_t>(qMax(0, CBox_DataBit->currentIndex()));
  ParityIdx = static_cast<uint8_t>(qMax(0, CBox_Verify->currentIndex()));
  StopBitsIdx = static_cast<uint8_t>(qMax(0, CBox_StopBit->currentIndex()));
  ByteInterval = qMax(0, CBox_ByteInt->currentIndex()) + 2;

  if (wasConnected) {
    if (CommConnected)
      Link.commApi->CloseComm();
    CommConnected = false;
    HintInfoDisp(Tr("端口关闭!", "Port disconnected!"), MsgKind::Red);
  } else {
    // A name whose number is outside 1..256 has no port index: opening it would reach another port.
    CommConnected = portKnown && LineReopen(Link, AppBaud);
    if (CommConnected) {
      PortNum = CBox_Port->currentText();
      HintInfoDisp(Tr("端口打开成功!", "Port opened successfully!"), MsgKind::Green);
    } else {
      HintInfoDisp(Tr("端口打开失败!", "Port opened failed!"), MsgKind::Red);
    }
  }
  But_ConnectStateDisp();
  QApplication::restoreOverrideCursor();
}

void TForm_Main::But_ConnectStateDisp() {
  But_Connect->setText(CommConnected ? Tr("断开", "Disconnect") : Tr("连接", "Connect"));
}

void TForm_Main::StopBatInfoReopenComm() {
  if (!BatInfoStopFlg) {
    BatInfoStopFlg = true;
    if (CommDllOk)
      Link.commApi->CommRecForceExit();
  }
  BatInfoActive = false;
  if (CommConnected) {
    LineReopen(Link, AppBaud);
    But_ConnectStateDisp();
  }
}
