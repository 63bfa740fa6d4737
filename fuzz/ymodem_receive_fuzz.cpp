// YMODEM receiver with its file adapter: any bytes from the sender. Nothing is written outside
// the target folder, and a transfer ends in StatusFinish only with the whole file on disk: the
// size the header announced (when it announced one) and the bytes of the blocks received.
#include "YmodemFileReceive.h"
#include "YmodemFuzzDriver.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

namespace {
// The header field: the name up to its 0x00, then the size in decimal up to a blank or 0x00.
bool announcedSize(const std::vector<uint8_t> &header, qint64 *size) {
  size_t i = 0;
  while (i < header.size() && header[i] != 0)
    ++i;
  ++i;
  qint64 value = 0;
  size_t digits = 0;
  for (; i < header.size() && header[i] >= '0' && header[i] <= '9' && digits < 18; ++i, ++digits)
    value = value * 10 + (header[i] - '0');
  if (digits == 0 || (i < header.size() && header[i] != 0 && header[i] != ' '))
    return false;
  *size = value;
  return true;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzzymodem::initQt();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static QTemporaryDir root;
  QDir(root.path()).removeRecursively();
  QDir().mkpath(root.filePath("in/folder"));
  const QString folder = root.filePath("in/folder");

  YmodemFileReceive adapter;
  adapter.setFilePath(folder);
  std::vector<Ymodem::Status> reported;
  QObject::connect(&adapter, &YmodemFileReceive::receiveStatus,
                   [&](Ymodem::Status s) { reported.push_back(s); });
  fuzzymodem::Engine engine(adapter);
  fuzzymodem::run(engine, adapter, data, size, [&] { engine.receiveStep(); });
  fuzzymodem::reportNow(&adapter);

  // Nothing beside the folder, nothing but plain files in it.
  if (QDir(root.filePath("in")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden) !=
      QStringList{"folder"})
    abort();
  const QFileInfoList written =
      QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
  for (const QFileInfo &f : written)
    if (!f.isFile() || f.isSymLink())
      abort();
  if (written.size() > 1)
    abort();

  if (reported.empty() || reported.back() != Ymodem::StatusFinish)
    return 0;
  // Finished: the file holds the blocks received, cut to the announced size.
  if (written.size() != 1)
    abort();
  QFile file(written.first().filePath());
  if (!file.open(QIODevice::ReadOnly))
    abort();
  const QByteArray onDisk = file.readAll();
  QByteArray received;
  for (const auto &b : engine.blocks)
    received.append(reinterpret_cast<const char *>(b.data()), static_cast<int>(b.size()));
  qint64 announced = 0;
  if (announcedSize(engine.header, &announced)) {
    if (onDisk.size() != announced || received.left(static_cast<int>(announced)) != onDisk)
      abort();
  } else if (onDisk != received) {
    abort();
  }
  return 0;
}
