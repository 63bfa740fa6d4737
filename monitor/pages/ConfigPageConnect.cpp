// Configuration page: the port list and Connect/Disconnect.
#include "ConfigPage.h"

#include "CommLink.h"
#include "LinePath.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTimer>

// Lists the host's COM names, in COM-number order, and selects the last. With no port at all the
// list keeps what it holds.
void ConfigPage::But_RefreshClick() {
  const QStringList ports = host_.pagePortNames();
  if (ports.isEmpty())
    return;
  CBox_Port->clear();
  CBox_Port->addItems(ports);
  CBox_Port->setCurrentIndex(CBox_Port->count() - 1);
}

// The connect's message replaces the start-up message 100 ms after it was shown: it carries the
// start-up notice on, this once.
void ConfigPage::Timer_StartTimer() {
  Timer_Start->stop();
  withStartupNotice_ = true;
  But_ConnectClick();
  withStartupNotice_ = false;
}

void ConfigPage::But_ConnectClick() {
  CommLink &link = host_.serviceLink();
  if (!link.commApiOk) {
    Hint(LineStatusText(LineStatus::NoLibrary, host_.serviceChinese()), MsgKind::Red);
    return;
  }
  // The gate closes and reopens an open port; whether this click opens or closes is decided by
  // the state before it, so a failed reopen cannot turn a Disconnect into an open.
  const bool wasConnected = link.portConnected;
  host_.serviceGate();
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
    host_.pagePortClose(CBox_Port->currentText(), chosen);
    Hint(Tr("端口关闭!", "Port disconnected!"), MsgKind::Red);
  } else if (host_.pagePortOpen(CBox_Port->currentText(), chosen)) {
    Hint(Tr("端口打开成功!", "Port opened successfully!"), MsgKind::Green);
  } else {
    Hint(Tr("端口打开失败!", "Port opened failed!"), MsgKind::Red);
  }
  QApplication::restoreOverrideCursor();
}

void ConfigPage::But_ConnectStateDisp() {
  But_Connect->setText(host_.serviceLink().portConnected ? Tr("断开", "Disconnect") : Tr("连接", "Connect"));
}
