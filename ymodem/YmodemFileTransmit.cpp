#include "YmodemFileTransmit.h"
#include "SerialPortDefaults.h"

#include <QFileInfo>

namespace {
constexpr int StepMs = 10;
constexpr int EndMs = 100;
constexpr int HeaderFieldSize = 128;
} // namespace

YmodemFileTransmit::YmodemFileTransmit(QObject *parent) : QObject(parent), Ymodem(499, 5, 999) {
  setPeriodLength(499);
  setMaxPeriods(5);
  setMaxErrors(999);
  qRegisterMetaType<Ymodem::Status>("YmodemFileTransmit::Status");
  qRegisterMetaType<Ymodem::Status>("Ymodem::Status");

  file = new QFile;
  readTimer = new QTimer;
  writeTimer = new QTimer;
  serial = new QSerialPort;

  applyDefaultPortSettings(serial);

  connect(readTimer, SIGNAL(timeout()), this, SLOT(readTimeOut()));
  connect(writeTimer, SIGNAL(timeout()), this, SLOT(writeTimeOut()));
}

YmodemFileTransmit::~YmodemFileTransmit() {
  delete file;
  delete readTimer;
  delete writeTimer;
  delete serial;
}

void YmodemFileTransmit::setFileName(const QString &name) {
  file->setFileName(name);
}

void YmodemFileTransmit::setPortName(const QString &name) {
  serial->setPortName(name);
}

void YmodemFileTransmit::setBaudRate(qint32 baudRate) {
  serial->setBaudRate(baudRate);
}

bool YmodemFileTransmit::startTransmit() {
  progress = 0;
  status = StatusEstablish;
  if (!serial->open(QSerialPort::ReadWrite))
    return false;
  readTimer->start(StepMs);
  return true;
}

void YmodemFileTransmit::stopTransmit() {
  file->close();
  abort();
  status = StatusAbort;
  writeTimer->start(EndMs);
}

void YmodemFileTransmit::readTimeOut() {
  readTimer->stop();
  transmitStep();
  if (status == StatusEstablish || status == StatusTransmit)
    readTimer->start(StepMs);
}

void YmodemFileTransmit::writeTimeOut() {
  writeTimer->stop();
  serial->close();
  emit transmitStatus(status);
}

uint32_t YmodemFileTransmit::read(uint8_t *buffer, uint32_t count) {
  return readPort(serial, buffer, count);
}

uint32_t YmodemFileTransmit::write(const uint8_t *buffer, uint32_t count) {
  return writePort(serial, buffer, count);
}

// Records a final status chosen here; the end timer reports it once the port is closed.
uint32_t YmodemFileTransmit::endWith(Status finalStatus, uint32_t answer) {
  if (finalStatus != StatusTimeout)
    file->close();
  status = finalStatus;
  writeTimer->start(EndMs);
  return answer;
}

uint32_t YmodemFileTransmit::callback(Status engineStatus, uint8_t *buffer, uint32_t *length) {
  switch (engineStatus) {
  case StatusEstablish:
    return establish(buffer, length);
  case StatusTransmit:
    return nextBlock(buffer, length);
  case StatusFinish:
    return endWith(StatusFinish, CodeAck);
  case StatusAbort:
    return endWith(StatusAbort, CodeCan);
  case StatusTimeout:
    return endWith(StatusTimeout, CodeCan);
  default:
    return endWith(StatusError, CodeCan);
  }
}

// Header block: name without folder in the local 8-bit encoding, 0x00, size in decimal,
// 0x00. A header that cannot hold both whole is refused rather than cut.
uint32_t YmodemFileTransmit::establish(uint8_t *buffer, uint32_t *length) {
  file->close();
  if (!file->open(QIODevice::ReadOnly | QIODevice::Unbuffered))
    return endWith(StatusError, CodeCan);
  fileSize = file->size();
  fileCount = 0;
  const QByteArray name = QFileInfo(file->fileName()).fileName().toLocal8Bit();
  const QByteArray size = QByteArray::number(fileSize);
  if (name.isEmpty() || name.contains('\0') || name.size() + size.size() + 2 > HeaderFieldSize)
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
uint32_t YmodemFileTransmit::nextBlock(uint8_t *buffer, uint32_t *length) {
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
  if (got != due)
    return endWith(StatusError, CodeCan);
  fileCount += got;
  *length = static_cast<uint32_t>(blockLength);
  progress = static_cast<int>(static_cast<quint64>(fileCount) * 100 / static_cast<quint64>(fileSize));
  status = StatusTransmit;
  emit transmitProgress(progress);
  emit transmitStatus(StatusTransmit);
  return CodeAck;
}
