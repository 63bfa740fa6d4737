#pragma once
// Sends one file over one serial port with the YMODEM engine: one engine step every 10 ms,
// progress and status reported by signal, the final status 100 ms after the engine's last
// act, once the port is closed.
#include "Ymodem.h"

#include <QFile>
#include <QObject>
#include <QSerialPort>
#include <QTimer>

class YmodemFileTransmit : public QObject, public Ymodem {
  Q_OBJECT

public:
  explicit YmodemFileTransmit(QObject *parent = nullptr);
  ~YmodemFileTransmit() override;

  void setFileName(const QString &name);
  void setPortName(const QString &name);
  void setBaudRate(qint32 baudRate);

  bool startTransmit();
  void stopTransmit();

signals:
  void transmitProgress(int progress);
  void transmitStatus(YmodemFileTransmit::Status status);

private slots:
  void readTimeOut();
  void writeTimeOut();

private:
  uint32_t callback(Status status, uint8_t *buffer, uint32_t *length) override;
  uint32_t read(uint8_t *buffer, uint32_t count) override;
  uint32_t write(const uint8_t *buffer, uint32_t count) override;

  uint32_t establish(uint8_t *buffer, uint32_t *length);
  uint32_t nextBlock(uint8_t *buffer, uint32_t *length);
  uint32_t endWith(Status finalStatus, uint32_t answer);

  QFile *file;
  QTimer *readTimer;
  QTimer *writeTimer;
  QSerialPort *serial;
  int progress = 0;
  Status status = StatusEstablish;
  qint64 fileSize = 0;
  qint64 fileCount = 0;
};

Q_DECLARE_METATYPE(Ymodem::Status)
