#include "YmodemFileReceive.h"
#include "RegularFile.h"

namespace {
// Unsigned decimal of the size field up to its first blank; false when it is no number.
bool parseSize(const QByteArray &field, qint64 *size) {
  const int blank = field.indexOf(' ');
  const QByteArray digits = blank < 0 ? field : field.left(blank);
  if (digits.isEmpty() || digits.size() > 18)
    return false;
  qint64 value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9')
      return false;
    value = value * 10 + (c - '0');
  }
  *size = value;
  return true;
}
} // namespace

YmodemFileReceive::YmodemFileReceive(QObject *parent) : YmodemSerialAdapter(parent) {
  qRegisterMetaType<Ymodem::Status>("YmodemFileReceive::Status");
}

void YmodemFileReceive::setFilePath(const QString &folder) {
  filePath = folder + "/";
}

bool YmodemFileReceive::startReceive() {
  return startTransfer();
}

void YmodemFileReceive::stopReceive() {
  stopTransfer();
}

QString YmodemFileReceive::safeBaseName(const QString &name) {
  const int cut = qMax(name.lastIndexOf('/'), name.lastIndexOf('\\'));
  const QString base = name.mid(cut + 1);
  if (base.isEmpty() || base == "." || base == "..")
    return QString();
  return base;
}

// Header block: name up to the first 0x00, then the size field up to the next 0x00, both
// bounded to the 128-byte data field.
uint32_t YmodemFileReceive::establish(uint8_t *buffer, uint32_t *length) {
  const uint32_t field = *length < uint32_t(HeaderFieldSize) ? *length : uint32_t(HeaderFieldSize);
  const QByteArray header(reinterpret_cast<const char *>(buffer), static_cast<int>(field));
  int nameEnd = header.indexOf('\0');
  if (nameEnd < 0)
    nameEnd = header.size();
  fileName = QString::fromLocal8Bit(header.left(nameEnd));
  const QString base = safeBaseName(fileName);
  if (base.isEmpty())
    return endWith(StatusError, CodeCan);

  QByteArray sizeField = header.mid(nameEnd + 1);
  const int sizeEnd = sizeField.indexOf('\0');
  if (sizeEnd >= 0)
    sizeField.truncate(sizeEnd);
  fileSize = 0;
  sizeKnown = parseSize(sizeField, &fileSize);
  fileCount = 0;

  // Only a regular file is created or replaced, never through a symbolic link: a link in
  // the folder would send the data to wherever it points.
  file->close();
  if (!openRegularFileForWriting(file, filePath + base, &fileErrorText))
    return endWith(StatusError, CodeCan);
  status = StatusEstablish;
  emit receiveStatus(StatusEstablish);
  return CodeAck;
}

// Writes the block, without the padding past the announced size. A failed write ends the
// transfer with an error rather than acknowledging data that was lost.
uint32_t YmodemFileReceive::transferBlock(uint8_t *buffer, uint32_t *length) {
  const uint32_t blockLength = *length;
  qint64 due = blockLength;
  if (sizeKnown) {
    const qint64 remaining = fileSize - fileCount;
    due = remaining > blockLength ? blockLength : (remaining > 0 ? remaining : 0);
  }
  if (due > 0 && (file->write(reinterpret_cast<const char *>(buffer), due) != due || !file->flush())) {
    fileErrorText = QString("\"%1\": %2").arg(filePath + safeBaseName(fileName), file->errorString());
    return endWith(StatusError, CodeCan);
  }
  fileCount += due;
  if (!sizeKnown)
    progress = 0;
  else if (fileSize == 0)
    progress = 100;
  else
    progress = static_cast<int>(static_cast<quint64>(fileCount) * 100 / static_cast<quint64>(fileSize));
  status = StatusTransmit;
  emit receiveProgress(progress);
  emit receiveStatus(StatusTransmit);
  return CodeAck;
}
