#include "HDCsvLines.h"

#include "SafeFile.h"

#include <QDir>
#include <QRandomGenerator>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {
constexpr int kSpoolNameTries = 16;
} // namespace

HDCsvLines::~HDCsvLines() {
  spoolRemove();
}

void HDCsvLines::reset(const QString &folder) {
  clear();
  folder_ = QDir(folder.isEmpty() ? QDir::currentPath() : folder).absolutePath();
}

void HDCsvLines::clear() {
  spoolRemove();
  pending_.clear();
  pending_.squeeze();
  count_ = 0;
  spooled_ = 0;
  nextSpill_ = kSpillBytes;
}

QString HDCsvLines::folder() const {
  return folder_.isEmpty() ? QDir::currentPath() : folder_;
}

void HDCsvLines::append(const QByteArray &line) {
  pending_ += line;
  pending_ += "\r\n";
  ++count_;
  if (pending_.size() < nextSpill_)
    return;
  // While the spool cannot be written the lines wait in memory; it is tried again each time
  // they have doubled, so a passing failure loses nothing and a lasting one costs few attempts.
  nextSpill_ = spill() ? kSpillBytes : 2 * pending_.size();
}

bool HDCsvLines::spoolOpen() {
  if (spool_.isOpen())
    return true;
  if (!spool_.fileName().isEmpty()) {
    if (spool_.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
      return true;
    spoolError_ = spool_.errorString();
    return false;
  }
  const QDir dir(folder());
  for (int i = 0; i < kSpoolNameTries; ++i) {
    spool_.setFileName(
        dir.filePath(QStringLiteral("RTDS_read_%1.part")
                         .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'))));
    // Created here with the usual permissions, so the saved file gets them too.
    if (spool_.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
      return true;
    spoolError_ = spool_.errorString();
    if (spool_.exists())
      continue; // the name is taken: another one
    break;
  }
  spool_.setFileName(QString());
  return false;
}

bool HDCsvLines::spill() {
  if (!spoolOpen())
    return false;
  const qint64 written = spool_.write(pending_);
  if (written > 0) {
    pending_.remove(0, static_cast<int>(written));
    spooled_ += written;
  }
  if (!pending_.isEmpty()) {
    spoolError_ = spool_.errorString();
    return false;
  }
  return true;
}

void HDCsvLines::spoolRemove() {
  if (spool_.fileName().isEmpty())
    return;
  spool_.close();
  spool_.remove();
  spool_.setFileName(QString());
}

QByteArray HDCsvLines::bytes() const {
  QByteArray all;
  if (!spool_.fileName().isEmpty()) {
    QFile f(spool_.fileName());
    if (f.open(QIODevice::ReadOnly))
      all = f.readAll();
  }
  return all + pending_;
}

bool HDCsvLines::saveAs(const QString &name, QString &error) {
  if (!spill()) {
    error = spoolError_;
    return false;
  }
  // To the disk before the name is given, so the named file is never a partial one.
  if (::fsync(spool_.handle()) != 0 && errno != EINVAL) {
    error = QString::fromLocal8Bit(std::strerror(errno));
    return false;
  }
  spool_.close();
  const QString path = QDir(folder()).filePath(name);
  // rename() would replace a device, FIFO or socket of that name: only a regular file (or none)
  // is replaced. The reason stands beside the system's own reasons (strerror), in English.
  if (SafeFileCheckTarget(path) != SafeFileStatus::Ok) {
    error = SafeFileStatusText(SafeFileStatus::TargetNotRegular, path, false);
    return false;
  }
  if (std::rename(QFile::encodeName(spool_.fileName()).constData(), QFile::encodeName(path).constData()) !=
      0) {
    error = QString::fromLocal8Bit(std::strerror(errno));
    return false;
  }
  spool_.setFileName(QString());
  clear();
  return true;
}

bool operator==(const HDCsvLines &store, const QList<QByteArray> &lines) {
  if (store.size() != lines.size())
    return false;
  QByteArray expected;
  for (const QByteArray &line : lines)
    expected += line + "\r\n";
  return store.bytes() == expected;
}
