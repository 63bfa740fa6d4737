#pragma once
// The serial port as the window uses it. The program uses QtSerialLink; tests stand in a
// link that records what a pseudo-terminal cannot carry (BREAK, line settings).
#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class SerialLink : public QObject {
  Q_OBJECT
public:
  using QObject::QObject;
  ~SerialLink() override = default;

  virtual QString portName() const = 0;
  virtual bool open(const QString &name) = 0; // read and write
  // Baud rate for both directions, then 8 data bits, no parity, 1 stop bit, no flow control.
  virtual void configure(qint32 baudRate) = 0;
  virtual bool isOpen() const = 0;
  virtual void clear() = 0; // discards input and output buffers
  virtual void close() = 0;
  virtual qint64 write(const QByteArray &bytes) = 0;
  virtual bool waitForBytesWritten(int ms) = 0;
  virtual QByteArray readAll() = 0;
  virtual bool flush() = 0;
  virtual bool setBreakEnabled(bool on) = 0;

signals:
  void readyRead();
  // Bytes written earlier have left for the line (the device took them).
  void bytesWritten(qint64 bytes);
  // The line failed under an open port (device unplugged, far end hung up): nothing more
  // can be read or written until the port is opened again.
  void failed(const QString &reason);
};

using SerialLinkFactory = std::function<std::unique_ptr<SerialLink>()>;

std::unique_ptr<SerialLink> makeQtSerialLink();
