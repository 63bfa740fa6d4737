#include "YmodemFileTransmit.h"

#include <QFileInfo>

YmodemFileTransmit::YmodemFileTransmit(QObject *parent) : YmodemSerialAdapter(parent) {
  qRegisterMetaType<Ymodem::Status>("YmodemFileTransmit::Status");
}

void YmodemFileTransmit::setFileName(const QString &name) {
  file->setFileName(name);
  filePath = name;
}

// The name without its folder in the local 8-bit encoding, 0x00, the size in decimal, 0x00.
bool YmodemFileTransmit::headerHolds(const QByteArray &name, qint64 size) {
  return !name.isEmpty() && !name.contains('\0') &&
         name.size() + QByteArray::number(size).size() + 2 <= HeaderFieldSize;
}

YmodemFileTransmit::FileRefusal YmodemFileTransmit::checkFile(int *errorCode) const {
  qint64 size = 0;
  switch (checkRegularFileForReading(filePath, MaxFileBytes, &size, errorCode, openCall)) {
  case RegularFileCheck::Unreachable:
    return FileRefusal::Unreachable;
  case RegularFileCheck::NotRegular:
    return FileRefusal::NotRegular;
  case RegularFileCheck::TooLarge:
    return FileRefusal::TooLarge;
  case RegularFileCheck::Ok:
    break;
  }
  return headerHolds(QFileInfo(filePath).fileName().toLocal8Bit(), size) ? FileRefusal::None
                                                                         : FileRefusal::NameTooLong;
}

bool YmodemFileTransmit::startTransmit() {
  return startTransfer();
}

void YmodemFileTransmit::stopTransmit() {
  stopTransfer();
}

// Header block: name without folder in the local 8-bit encoding, 0x00, size in decimal,
// 0x00. A header that cannot hold both whole is refused rather than cut. Only a regular
// file within the size bound is sent.
uint32_t YmodemFileTransmit::establish(uint8_t *buffer, uint32_t *length) {
  file->close();
  if (!openRegularFileForReading(file, filePath, MaxFileBytes, &fileSize, &fileErrorText, openCall))
    return endWith(StatusError, CodeCan);
  fileCount = 0;
  const QByteArray name = QFileInfo(filePath).fileName().toLocal8Bit();
  const QByteArray size = QByteArray::number(fileSize);
  if (!headerHolds(name, fileSize))
    return endWith(StatusError, CodeCan);
  memcpy(buffer, name.constData(), static_cast<size_t>(name.size()));
  buffer[name.size()] = 0;
  memcpy(buffer + name.size() + 1, size.constData(), static_cast<size_t>(size.size()));
  buffer[name.size() + 1 + size.size()] = 0;
  *length = HeaderFieldSize;
  status = StatusEstablish;
  emit transmitStatus(StatusEstablish);
  return CodeAck;
}

// Reads at most the bytes still due. A file that no longer matches the size announced in
// the header (shorter, unreadable or longer) ends the transfer with an error.
uint32_t YmodemFileTransmit::transferBlock(uint8_t *buffer, uint32_t *length) {
  if (fileCount >= fileSize) {
    char extra = 0;
    if (file->read(&extra, 1) != 0)
      return endWith(StatusError, CodeCan);
    status = StatusTransmit;
    emit transmitStatus(StatusTransmit);
    return CodeEot;
  }
  const qint64 remaining = fileSize - fileCount;
  const qint64 blockLength = remaining > 128 ? 1024 : 128;
  const qint64 due = remaining < blockLength ? remaining : blockLength;
  const qint64 got = file->read(reinterpret_cast<char *>(buffer), due);
  if (got != due) {
    fileErrorText = got < 0 ? QString("\"%1\": %2").arg(filePath, file->errorString())
                            : QString("\"%1\" ended before the size announced in the header").arg(filePath);
    return endWith(StatusError, CodeCan);
  }
  fileCount += got;
  *length = static_cast<uint32_t>(blockLength);
  progress = static_cast<int>(static_cast<quint64>(fileCount) * 100 / static_cast<quint64>(fileSize));
  status = StatusTransmit;
  emit transmitProgress(progress);
  emit transmitStatus(StatusTransmit);
  return CodeAck;
}
