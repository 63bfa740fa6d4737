#include "SafeFile.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray nativePath(const QString &path) {
  return QFile::encodeName(path);
}

// Opens path with flags (O_NONBLOCK added, so a FIFO cannot block) and keeps the descriptor only
// when it is a regular file. The path is checked with stat() first so that a device is never
// opened at all (opening a serial port raises its modem lines).
SafeFileStatus openRegular(const QString &path, int flags, int *fd, struct stat *st) {
  *fd = -1;
  const QByteArray name = nativePath(path);
  if (name.isEmpty())
    return SafeFileStatus::NotFound;
  const bool reading = (flags & O_ACCMODE) == O_RDONLY;
  struct stat before;
  if (::stat(name.constData(), &before) == 0 && !S_ISREG(before.st_mode))
    return reading ? SafeFileStatus::NotRegular : SafeFileStatus::TargetNotRegular;
  int handle;
  do {
    handle = ::open(name.constData(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  } while (handle < 0 && errno == EINTR);
  if (handle < 0) {
    if (errno == ENOENT)
      return SafeFileStatus::NotFound;
    if (errno == ELOOP)
      return reading ? SafeFileStatus::LinkLoop : SafeFileStatus::TargetNotRegular;
    // A FIFO swapped in after the check and opened for writing without a reader.
    if (errno == ENXIO)
      return reading ? SafeFileStatus::NotRegular : SafeFileStatus::TargetNotRegular;
    return SafeFileStatus::CannotOpen;
  }
  if (::fstat(handle, st) != 0) {
    ::close(handle);
    return SafeFileStatus::CannotOpen;
  }
  if (!S_ISREG(st->st_mode)) {
    ::close(handle);
    return reading ? SafeFileStatus::NotRegular : SafeFileStatus::TargetNotRegular;
  }
  // A regular file: blocking I/O from here on.
  const int fl = ::fcntl(handle, F_GETFL);
  if (fl >= 0)
    ::fcntl(handle, F_SETFL, fl & ~O_NONBLOCK);
  *fd = handle;
  return SafeFileStatus::Ok;
}

} // namespace

SafeFileStatus SafeFileReadAll(const QString &path, qint64 maxBytes, QByteArray &out) {
  out.clear();
  int fd;
  struct stat st;
  const SafeFileStatus opened = openRegular(path, O_RDONLY, &fd, &st);
  if (opened != SafeFileStatus::Ok)
    return opened;
  const qint64 size = st.st_size;
  if (size > maxBytes || size >= qint64(0x7FFFFFFF)) {
    ::close(fd);
    return SafeFileStatus::TooLarge;
  }
  QByteArray bytes(int(size), Qt::Uninitialized);
  qint64 done = 0;
  while (done < size) {
    const ssize_t n = ::read(fd, bytes.data() + done, size_t(size - done));
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      break; // failed, or the file shrank: short
    done += n;
  }
  ::close(fd);
  if (done != size)
    return SafeFileStatus::ReadFailed;
  out = bytes;
  return SafeFileStatus::Ok;
}

SafeFileStatus SafeFileLookUp(const QString &path) {
  const QByteArray name = nativePath(path);
  struct stat st;
  if (name.isEmpty())
    return SafeFileStatus::NotFound;
  if (::stat(name.constData(), &st) == 0)
    return SafeFileStatus::Ok;
  return errno == ELOOP ? SafeFileStatus::LinkLoop : SafeFileStatus::NotFound;
}

SafeFileStatus SafeFileCheckTarget(const QString &path) {
  const QByteArray name = nativePath(path);
  if (name.isEmpty())
    return SafeFileStatus::CannotOpen;
  struct stat st;
  if (::stat(name.constData(), &st) == 0)
    return S_ISREG(st.st_mode) ? SafeFileStatus::Ok : SafeFileStatus::TargetNotRegular;
  // A link that leads nowhere or loops: a write would create a file where it points, or (through
  // a temporary file renamed over the name) replace the link itself.
  if (::lstat(name.constData(), &st) == 0)
    return SafeFileStatus::TargetNotRegular;
  // Nothing of that name: the write creates a regular file.
  return SafeFileStatus::Ok;
}

SafeFileStatus SafeFileWriteAtomic(const QString &path, const QByteArray &bytes) {
  const SafeFileStatus target = SafeFileCheckTarget(path);
  if (target != SafeFileStatus::Ok)
    return target;
  // QSaveFile follows a link to the file it names, writes a temporary file beside that file and
  // renames it over the file on commit.
  QSaveFile out(path);
  if (!out.open(QIODevice::WriteOnly))
    return SafeFileStatus::CannotOpen;
  if (out.write(bytes) != bytes.size()) {
    out.cancelWriting();
    return SafeFileStatus::WriteFailed;
  }
  return out.commit() ? SafeFileStatus::Ok : SafeFileStatus::WriteFailed;
}

SafeFileStatus SafeFileAppend(const QString &path, const QByteArray &bytes) {
  // O_CREAT would follow a link that leads nowhere and create the file it names.
  const SafeFileStatus target = SafeFileCheckTarget(path);
  if (target != SafeFileStatus::Ok)
    return target;
  int fd;
  struct stat st;
  const SafeFileStatus opened = openRegular(path, O_WRONLY | O_APPEND | O_CREAT, &fd, &st);
  if (opened != SafeFileStatus::Ok)
    return opened == SafeFileStatus::NotFound ? SafeFileStatus::CannotOpen : opened;
  qint64 done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      break;
    done += n;
  }
  const bool closed = ::close(fd) == 0;
  return done == bytes.size() && closed ? SafeFileStatus::Ok : SafeFileStatus::WriteFailed;
}

SafeFileStatus SafeFileMakeFolder(const QString &folder) {
  return QDir().mkpath(folder) ? SafeFileStatus::Ok : SafeFileStatus::FolderNotMade;
}

QString SafeFileStatusText(SafeFileStatus status, const QString &path, bool chinese, qint64 maxBytes) {
  const QString name = QDir::toNativeSeparators(path);
  switch (status) {
  case SafeFileStatus::NotFound:
    return chinese ? QStringLiteral("文件 %1 不存在!").arg(name)
                   : QStringLiteral("The file %1 does not exist!").arg(name);
  case SafeFileStatus::NotRegular:
    return chinese ? QStringLiteral("%1 不是普通文件, 不予读取!").arg(name)
                   : QStringLiteral("%1 is not a regular file and is not read!").arg(name);
  case SafeFileStatus::CannotOpen:
    return chinese ? QStringLiteral("文件 %1 无法打开!").arg(name)
                   : QStringLiteral("The file %1 cannot be opened!").arg(name);
  case SafeFileStatus::TooLarge:
    return chinese ? QStringLiteral("文件 %1 超过 %2 字节, 不予读取!").arg(name).arg(maxBytes)
                   : QStringLiteral("The file %1 is larger than %2 bytes and is not read!")
                         .arg(name)
                         .arg(maxBytes);
  case SafeFileStatus::ReadFailed:
    return chinese ? QStringLiteral("文件 %1 读取失败或不完整!").arg(name)
                   : QStringLiteral("The file %1 could not be read completely!").arg(name);
  case SafeFileStatus::TargetNotRegular:
    return chinese ? QStringLiteral("%1 不是普通文件, 不予写入!").arg(name)
                   : QStringLiteral("%1 is not a regular file and is not written!").arg(name);
  case SafeFileStatus::WriteFailed:
    return chinese ? QStringLiteral("文件 %1 写入失败!").arg(name)
                   : QStringLiteral("The file %1 could not be written!").arg(name);
  case SafeFileStatus::FolderNotMade:
    return chinese ? QStringLiteral("文件夹 %1 无法创建!").arg(name)
                   : QStringLiteral("The folder %1 cannot be made!").arg(name);
  case SafeFileStatus::LinkLoop:
    return chinese ? QStringLiteral("%1 是循环的链接, 不予读取!").arg(name)
                   : QStringLiteral("%1 is a link that loops and is not read!").arg(name);
  case SafeFileStatus::Ok:
    break;
  }
  return QString();
}
