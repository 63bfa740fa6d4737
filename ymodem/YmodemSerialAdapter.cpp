/*
 * Drives the Ymodem engine from Qt timers over one serial port. While a transfer runs, readTimeOut
 * calls the derived engine step every 10 ms, and the engine calls back through callback, which
 * passes header and data blocks to the derived class and turns every other status into endWith.
 * endWith records the final status, which ends the stepping loop, and starts the 100 ms end timer.
 * writeTimeOut then closes the port and only afterwards reports that status. read and write hand
 * the engine's bytes to the port.
 */
#include "YmodemSerialAdapter.h"
#include "SerialPortDefaults.h"

namespace {
constexpr int StepMs = 10;
constexpr int EndMs = 100;
constexpr int CancelFlushMs = 500;
} // namespace

YmodemSerialAdapter::YmodemSerialAdapter(QObject *parent) : QObject(parent), Ymodem(499, 5, 999) {
  qRegisterMetaType<Ymodem::Status>("Ymodem::Status");

  file = new QFile;
  readTimer = new QTimer;
  writeTimer = new QTimer;
  serial = new QSerialPort;

  applyDefaultPortSettings(serial);

  connect(readTimer, SIGNAL(timeout()), this, SLOT(readTimeOut()));
  connect(writeTimer, SIGNAL(timeout()), this, SLOT(writeTimeOut()));
}

YmodemSerialAdapter::~YmodemSerialAdapter() {
  delete file;
  delete readTimer;
  delete writeTimer;
  delete serial;
}

void YmodemSerialAdapter::setPortName(const QString &name) {
  serial->setPortName(name);
}

void YmodemSerialAdapter::setBaudRate(qint32 baudRate) {
  serial->setBaudRate(baudRate);
}

bool YmodemSerialAdapter::startTransfer() {
  progress = 0;
  status = StatusEstablish;
  fileErrorText.clear();
  if (!serial->open(QSerialPort::ReadWrite))
    return false;
  readTimer->start(StepMs);
  return true;
}

void YmodemSerialAdapter::stopTransfer() {
  file->close();
  abort();
  status = StatusAbort;
  writeTimer->start(EndMs);
}

void YmodemSerialAdapter::cancelNow() {
  // Both timers stop first, so no further step runs and writeTimeOut never reports a status for
  // this cancel.
  readTimer->stop();
  writeTimer->stop();
  if (!serial->isOpen())
    return;
  file->close();
  abort();
  status = StatusAbort;
  // Waits at most CancelFlushMs for the cancel bytes to leave before the port closes.
  serial->waitForBytesWritten(CancelFlushMs);
  serial->close();
}

uint32_t YmodemSerialAdapter::endWith(Status finalStatus, uint32_t answer) {
  if (closesFileAtEnd(finalStatus))
    file->close();
  status = finalStatus;
  writeTimer->start(EndMs);
  return answer;
}

void YmodemSerialAdapter::readTimeOut() {
  readTimer->stop();
  engineStep();
  // The timer restarts only after a step returns, so steps never overlap; a final status set by
  // endWith ends the loop here.
  if (status == StatusEstablish || status == StatusTransmit)
    readTimer->start(StepMs);
}

void YmodemSerialAdapter::writeTimeOut() {
  writeTimer->stop();
  serial->close();
  reportStatus(status);
}

uint32_t YmodemSerialAdapter::callback(Status engineStatus, uint8_t *buffer, uint32_t *length) {
  switch (engineStatus) {
  case StatusEstablish:
    return establish(buffer, length);
  case StatusTransmit:
    return transferBlock(buffer, length);
  case StatusFinish:
    return endWith(finishedStatus(), CodeAck);
  case StatusAbort:
    return endWith(StatusAbort, CodeCan);
  case StatusTimeout:
    return endWith(StatusTimeout, CodeCan);
  default:
    return endWith(StatusError, CodeCan);
  }
}

uint32_t YmodemSerialAdapter::read(uint8_t *buffer, uint32_t count) {
  return readPort(serial, buffer, count);
}

uint32_t YmodemSerialAdapter::write(const uint8_t *buffer, uint32_t count) {
  return writePort(serial, buffer, count);
}
