// YMODEM sender with its file adapter: a file of any size and any bytes from the receiver. A
// transfer ends in StatusFinish only after the header announced the file's name and size and the
// data blocks written to the line carried the whole file.
#include "YmodemFileTransmit.h"
#include "YmodemFuzzDriver.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <map>

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzzymodem::initQt();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // Two bytes give the file's size (up to 4 KiB, so short files and several 1 KiB blocks occur).
  if (size < 2)
    return 0;
  const int fileSize = (data[0] | (data[1] << 8)) % 4097;
  data += 2;
  size -= 2;
  QByteArray content(fileSize, Qt::Uninitialized);
  for (int i = 0; i < fileSize; ++i)
    content[i] = static_cast<char>((i * 131 + fileSize) >> 3);

  static QTemporaryDir root;
  const QString path = root.filePath("image.bin");
  {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(content) != fileSize)
      abort();
  }

  YmodemFileTransmit adapter;
  adapter.setFileName(path);
  std::vector<Ymodem::Status> reported;
  QObject::connect(&adapter, &YmodemFileTransmit::transmitStatus,
                   [&](Ymodem::Status s) { reported.push_back(s); });
  fuzzymodem::Engine engine(adapter);
  engine.sending = true;
  fuzzymodem::run(engine, adapter, data, size, [&] { engine.transmitStep(); });
  fuzzymodem::reportNow(&adapter);

  if (reported.empty() || reported.back() != Ymodem::StatusFinish)
    return 0;

  // The packets on the line, by block number; a resend replaces its block. Block 0 is the header.
  std::map<int, QByteArray> sent;
  int wrap = 0, last = -1;
  bool afterEot = false; // then only the empty header that ends the batch follows
  for (const auto &w : engine.writes) {
    if (w.size() == 1 && w[0] == Ymodem::CodeEot)
      afterEot = true;
    if (afterEot || (w.size() != 133 && w.size() != 1029))
      continue;
    if (w[0] != Ymodem::CodeSoh && w[0] != Ymodem::CodeStx)
      continue;
    const size_t field = w[0] == Ymodem::CodeSoh ? 128 : 1024;
    if (w.size() != field + 5 || w[2] != static_cast<uint8_t>(255 - w[1]))
      abort();
    const uint16_t crc = fuzzymodem::crcXmodem(w.data() + 3, field);
    if (w[field + 3] != static_cast<uint8_t>(crc >> 8) || w[field + 4] != static_cast<uint8_t>(crc))
      abort();
    int block = w[1] + wrap;
    if (last >= 0 && block < last && last - block > 128) { // block numbers count modulo 256
      wrap += 256;
      block += 256;
    }
    last = block;
    sent[block] = QByteArray(reinterpret_cast<const char *>(w.data() + 3), static_cast<int>(field));
  }
  const QByteArray expectedHeader = QByteArray("image.bin") + '\0' + QByteArray::number(fileSize) + '\0';
  if (!sent.count(0) || !sent[0].startsWith(expectedHeader))
    abort();
  QByteArray carried;
  int expectBlock = 1;
  for (const auto &b : sent) {
    if (b.first == 0)
      continue;
    if (b.first != expectBlock++)
      abort();
    carried += b.second;
  }
  if (carried.left(fileSize) != content)
    abort();
  return 0;
}
