/*
 * Gives a QSerialPort fixed default settings and turns its signed read and write results into the
 * unsigned byte counts used by the YMODEM engine.
 */
#include "SerialPortDefaults.h"

void applyDefaultPortSettings(QSerialPort *port) {
  port->setPortName("COM1");
  port->setBaudRate(115200);
  port->setDataBits(QSerialPort::Data8);
  port->setStopBits(QSerialPort::OneStop);
  port->setParity(QSerialPort::NoParity);
  port->setFlowControl(QSerialPort::NoFlowControl);
}

uint32_t readPort(QSerialPort *port, uint8_t *buffer, uint32_t count) {
  const qint64 n = port->read(reinterpret_cast<char *>(buffer), count);
  return n > 0 ? static_cast<uint32_t>(n) : 0;
}

uint32_t writePort(QSerialPort *port, const uint8_t *buffer, uint32_t count) {
  const qint64 n = port->write(reinterpret_cast<const char *>(buffer), count);
  return n > 0 ? static_cast<uint32_t>(n) : 0;
}
