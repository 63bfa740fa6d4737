#pragma once
// Sends one file with the YMODEM engine: reads it, announces its name and size in the
// header block and reports the share sent as progress.
#include "RegularFile.h"
#include "YmodemSerialAdapter.h"

class YmodemFileTransmit : public YmodemSerialAdapter {
  Q_OBJECT

public:
  explicit YmodemFileTransmit(QObject *parent = nullptr);

  void setFileName(const QString &name);

  // Files larger than this are refused: far above any BMS firmware image, and at the
  // line's speed already hours of sending.
  static constexpr qint64 MaxFileBytes = 64 * 1024 * 1024;

  // Why the file named by setFileName cannot be sent, judged by the rules the header block
  // applies when the receiver asks: a regular file within MaxFileBytes that opens for reading
  // (it is opened and closed again, nothing read) and whose name and size fit the header.
  enum class FileRefusal { None, Unreachable, NotRegular, TooLarge, NameTooLong };
  // For Unreachable, *errorCode is the system's error number.
  FileRefusal checkFile(int *errorCode) const;

  // The call that opens the file, for the check and for the transfer: the system's open(2)
  // unless a test stands in one that fails.
  void setOpenCall(OpenCall call) { openCall = call; }

  bool startTransmit();
  void stopTransmit();

signals:
  void transmitProgress(int progress);
  void transmitStatus(YmodemFileTransmit::Status status);

private:
  void engineStep() override { transmitStep(); }
  uint32_t establish(uint8_t *buffer, uint32_t *length) override;
  uint32_t transferBlock(uint8_t *buffer, uint32_t *length) override;
  void reportStatus(Status reportedStatus) override { emit transmitStatus(reportedStatus); }
  // After a timeout the file stays open; the next header or a stop closes it.
  bool closesFileAtEnd(Status finalStatus) const override { return finalStatus != StatusTimeout; }

  static bool headerHolds(const QByteArray &name, qint64 size);

  QString filePath; // the file to send, as named by setFileName
  OpenCall openCall = systemOpen;
  qint64 fileSize = 0;
  qint64 fileCount = 0;
};
