#pragma once
// What both file adapters of the YMODEM engine share: one serial port, one engine step
// every 10 ms while the transfer runs, and the final status reported 100 ms after the
// engine's last act, once the port is closed. A derived adapter picks the engine step,
// handles the file and emits its own progress and status signals.
#include "Ymodem.h"

#include <QFile>
#include <QObject>
#include <QSerialPort>
#include <QTimer>

class YmodemSerialAdapter : public QObject, public Ymodem {
  Q_OBJECT

public:
  ~YmodemSerialAdapter() override;

  void setPortName(const QString &name);
  void setBaudRate(qint32 baudRate);

  // For an owner going away mid-transfer: cancels at once and waits (bounded) until the
  // five CAN bytes have left, so the peer is not left waiting in silence. No status follows.
  void cancelNow();

  // Why the file of the last transfer was refused or failed, naming its path; empty when
  // it was not.
  QString fileError() const { return fileErrorText; }

protected:
  explicit YmodemSerialAdapter(QObject *parent = nullptr);

  // The header block's field for the file name and size, both ways.
  static constexpr int HeaderFieldSize = 128;

  // Resets progress and status, opens the port and starts stepping; false when the port
  // cannot be opened.
  bool startTransfer();
  // Closes the file, cancels the transfer and reports StatusAbort once the port is closed.
  void stopTransfer();
  // Records a final status; the end timer reports it once the port is closed.
  uint32_t endWith(Status finalStatus, uint32_t answer);

  // One engine step (transmitStep or receiveStep).
  virtual void engineStep() = 0;
  // The header block and the data blocks; answer as the engine's callback does.
  virtual uint32_t establish(uint8_t *buffer, uint32_t *length) = 0;
  virtual uint32_t transferBlock(uint8_t *buffer, uint32_t *length) = 0;
  // Emits the adapter's status signal.
  virtual void reportStatus(Status status) = 0;
  // Whether the file is closed when the transfer ends with this status.
  virtual bool closesFileAtEnd(Status) const { return true; }
  // The status reported when the engine ended the transfer normally.
  virtual Status finishedStatus() const { return StatusFinish; }

  QFile *file;
  QString fileErrorText;
  int progress = 0;
  Status status = StatusEstablish;

private slots:
  void readTimeOut();
  void writeTimeOut();

private:
  uint32_t callback(Status status, uint8_t *buffer, uint32_t *length) final;
  uint32_t read(uint8_t *buffer, uint32_t count) final;
  uint32_t write(const uint8_t *buffer, uint32_t count) final;

  QTimer *readTimer;
  QTimer *writeTimer;
  QSerialPort *serial;
};

Q_DECLARE_METATYPE(Ymodem::Status)
