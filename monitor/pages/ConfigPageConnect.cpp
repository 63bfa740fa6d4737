// Configuration page: the port list and Connect/Disconnect.
#include "ConfigPage.h"

#include "LinePath.h"
#include "PortMap.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTimer>

// Lists the COM names the port map yields, in COM-number order, and selects the last. With no
// port at all the list keeps what it holds.
void ConfigPage::But_RefreshClick() {
  const std::vector<PortMap::Entry> ports = PortMap::entries();
  if (ports.empty())
    return;
  CBox_Port->clear();
  for (const PortMap::Entry &e : ports)
    CBox_Port->addItem(QString::fromStdString(PortMap::comName(e.comNumber)));
  CBox_Port->setCurrentIndex(CBox_Port->count() - 1);
}

// The connect's message replaces the start-up message 100 ms after it was shown: it carries the
// start-up notice on, this once.
void ConfigPage::Timer_StartTimer() {
  Timer_Start->stop();
  withStartupNotice_ = true;
  But_ConnectClick();
  withStartupNotice_ = false;
  context_.StartupNotice.clear();
}

void ConfigPage::But_ConnectClick() {
  CommLink &link = context_.Link;
  if (!link.commApiOk) {
    Hint(LineStatusText(LineStatus::NoLibrary, context_.LanguageFlg), MsgKind::Red);
    return;
  }
  // The gate closes and reopens an open port; whether this click opens or closes is decided by
  // the state before it, so a failed reopen cannot turn a Disconnect into an open.
  const bool wasConnected = link.portConnected;
  context_.StopBatInfoReopenComm();
  if (CBox_Port->count() == 0) {
    Hint(Tr("端口不存在!", "The port does not exist!"), MsgKind::Red);
    return;
  }
  QApplication::setOverrideCursor(Qt::WaitCursor);
  SerialSettings chosen;
  chosen.appBaudRate = kBaudTable[qBound(0, CBox_Baud->currentIndex(), 7)];
  chosen.bootBaudRate = kBaudTable[qBound(0, CBox_BootBaud->currentIndex(), 7)];
  chosen.dataBitsIndex = static_cast<uint8_t>(qMax(0, CBox_DataBit->currentIndex()));
  chosen.parityIndex = static_cast<uint8_t>(qMax(0, CBox_Verify->currentIndex()));
  chosen.stopBitsIndex = static_cast<uint8_t>(qMax(0, CBox_StopBit->currentIndex()));
  chosen.byteGapMs = qMax(0, CBox_ByteInt->currentIndex()) + 2;
  if (wasConnected) {
    context_.PortClose(CBox_Port->currentText(), chosen);
    Hint(Tr("端口关闭!", "Port disconnected!"), MsgKind::Red);
  } else if (context_.PortOpen(CBox_Port->currentText(), chosen)) {
    Hint(Tr("端口打开成功!", "Port opened successfully!"), MsgKind::Green);
  } else {
    Hint(Tr("端口打开失败!", "Port opened failed!"), MsgKind::Red);
  }
  QApplication::restoreOverrideCursor();
}

void ConfigPage::But_ConnectStateDisp() {
  But_Connect->setText(context_.Link.portConnected ? Tr("断开", "Disconnect") : Tr("连接", "Connect"));
}
