/*
 * Adapts QSerialPort to the SerialLink interface: each call goes to one owned port, and the port's
 * readyRead and bytesWritten signals are re-emitted as the link's own. makeQtSerialLink is the
 * only way to get one from outside this file.
 */
#include "SerialLink.h"

#include <QSerialPort>

namespace {
class QtSerialLink : public SerialLink {
public:
  QtSerialLink() {
    connect(&port_, &QSerialPort::readyRead, this, &SerialLink::readyRead);
    connect(&port_, &QSerialPort::bytesWritten, this, &SerialLink::bytesWritten);
    // Only resource, read and write errors become failed. Other QSerialPort errors, such as a
    // timeout or a failed open, are not reported through this signal.
    connect(&port_, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError error) {
      if (error == QSerialPort::ResourceError || error == QSerialPort::ReadError ||
          error == QSerialPort::WriteError)
        emit failed(port_.errorString());
    });
  }

  QString portName() const override { return port_.portName(); }
  bool open(const QString &name) override {
    port_.setPortName(name);
    return port_.open(QIODevice::ReadWrite);
  }
  void configure(qint32 baudRate) override {
    port_.setBaudRate(baudRate, QSerialPort::AllDirections);
    port_.setDataBits(QSerialPort::Data8);
    port_.setParity(QSerialPort::NoParity);
    port_.setStopBits(QSerialPort::OneStop);
    port_.setFlowControl(QSerialPort::NoFlowControl);
  }
  bool isOpen() const override { return port_.isOpen(); }
  void clear() override { port_.clear(QSerialPort::AllDirections); }
  void close() override { port_.close(); }
  // On a closed port, write returns -1 and the wait, flush and BREAK calls return false, without
  // touching the port.
  qint64 write(const QByteArray &bytes) override { return port_.isOpen() ? port_.write(bytes) : -1; }
  bool waitForBytesWritten(int ms) override { return port_.isOpen() && port_.waitForBytesWritten(ms); }
  QByteArray readAll() override { return port_.readAll(); }
  bool flush() override { return port_.isOpen() && port_.flush(); }
  bool setBreakEnabled(bool on) override { return port_.isOpen() && port_.setBreakEnabled(on); }

private:
  QSerialPort port_;
};
} // namespace

std::unique_ptr<SerialLink> makeQtSerialLink() {
  return std::make_unique<QtSerialLink>();
}
