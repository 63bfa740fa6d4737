#pragma once
// Receives one file over one serial port with the YMODEM engine into a folder: one engine
// step every 10 ms, progress and status reported by signal, the final status 100 ms after
// the engine's last act, once the port is closed.
#include "Ymodem.h"
#include "YmodemFileTransmit.h" // Ymodem::Status meta-type

#include <QFile>
#include <QObject>
#include <QSerialPort>
#include <QTimer>

class YmodemFileReceive : public QObject, public Ymodem {
  Q_OBJECT

public:
  explicit YmodemFileReceive(QObject *parent = nullptr);
  ~YmodemFileReceive() override;

  void setFilePath(const QString &folder);
  void setPortName(const QString &name);
  void setBaudRate(qint32 baudRate);

  bool startReceive();
  void stopReceive();

  QString receivedName() const { return fileName; }

  // The part of a received name that may be written inside the target folder: the name
  // after its last '/' or '\'; empty when nothing usable is left ("", ".", "..").
  static QString safeBaseName(const QString &name);

signals:
  void receiveProgress(int progress);
  void receiveStatus(YmodemFileReceive::Status status);

private slots:
  void readTimeOut();
  void writeTimeOut();

private:
  uint32_t callback(Status status, uint8_t *buffer, uint32_t *length) override;
  uint32_t read(uint8_t *buffer, uint32_t count) override;
  uint32_t write(const uint8_t *buffer, uint32_t count) override;

  uint32_t establish(const uint8_t *buffer, uint32_t length);
  uint32_t storeBlock(const uint8_t *buffer, uint32_t length);
  uint32_t endWith(Status finalStatus, uint32_t answer);

  QFile *file;
  QTimer *readTimer;
  QTimer *writeTimer;
  QSerialPort *serial;
  int progress = 0;
  Status status = StatusEstablish;
  QString filePath;
  QString fileName;
  qint64 fileSize = 0;
  bool sizeKnown = false; // the header carried a size; otherwise whole blocks are written
  qint64 fileCount = 0;
};
