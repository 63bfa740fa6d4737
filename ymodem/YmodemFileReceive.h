#pragma once
// Receives one file with the YMODEM engine into a folder, under the base name the header
// block gives, cut to the announced size; reports the share received as progress.
#include "YmodemSerialAdapter.h"

class YmodemFileReceive : public YmodemSerialAdapter {
  Q_OBJECT

public:
  explicit YmodemFileReceive(QObject *parent = nullptr);

  void setFilePath(const QString &folder);

  bool startReceive();
  void stopReceive();

  // The part of a received name that may be written inside the target folder: the name
  // after its last '/' or '\'; empty when nothing usable is left ("", ".", "..").
  static QString safeBaseName(const QString &name);

signals:
  void receiveProgress(int progress);
  void receiveStatus(YmodemFileReceive::Status status);

private:
  void engineStep() override { receiveStep(); }
  uint32_t establish(uint8_t *buffer, uint32_t *length) override;
  uint32_t transferBlock(uint8_t *buffer, uint32_t *length) override;
  void reportStatus(Status reportedStatus) override { emit receiveStatus(reportedStatus); }
  // A batch that ends before the announced size has arrived leaves the file short.
  Status finishedStatus() const override {
    return sizeKnown && fileCount < fileSize ? StatusError : StatusFinish;
  }

  QString filePath;
  QString fileName;
  qint64 fileSize = 0;
  bool sizeKnown = false; // the header carried a size; otherwise whole blocks are written
  qint64 fileCount = 0;
};
