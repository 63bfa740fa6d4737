/*
 * Opens paths for reading or writing only after checking they are regular files. It looks at the
 * path first with stat or lstat, then again with fstat on the descriptor opened without blocking.
 * Once accepted, a descriptor is switched to blocking and handed to a QFile by adopt, which owns
 * it from then on. The open functions report failure as a message naming the path, built by
 * notRegular or systemError. The check function reports an enum and the errno instead. The read
 * paths take an OpenCall, so a different open can be supplied.
 */
#include "RegularFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QString notRegular(const QString &path) {
  return QString("\"%1\" is not a regular file").arg(path);
}

QString systemError(const QString &path, int code) {
  return QString("\"%1\": %2").arg(path, QString::fromLocal8Bit(std::strerror(code)));
}

// Retries only while a signal interrupts the open (EINTR). Any other failure returns -1 with errno
// left for the caller. mode only matters when O_CREAT is among the flags.
int openRetrying(const QByteArray &native, int flags, mode_t mode = 0) {
  int fd;
  do
    fd = ::open(native.constData(), flags, mode);
  while (fd < 0 && errno == EINTR);
  return fd;
}

// Read-only and without blocking: a FIFO swapped in after the look does not wait for a writer.
int openForReading(OpenCall open, const QByteArray &native) {
  int fd;
  do
    fd = open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  while (fd < 0 && errno == EINTR);
  return fd;
}

// Hands the descriptor of a regular file to file in blocking mode; the descriptor is the
// file's from then on, closed with it.
bool adopt(QFile *file, int fd, QIODevice::OpenMode mode, const QString &path, QString *error) {
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  // Closing first lets the same QFile be reused from one transfer to the next. The name is set so
  // the QFile's messages and fileName() refer to the path.
  file->close();
  file->setFileName(path);
  // When the open fails, the QFile has not taken the descriptor, so it is closed here.
  if (!file->open(fd, mode, QFileDevice::AutoCloseHandle)) {
    *error = QString("\"%1\": %2").arg(path, file->errorString());
    ::close(fd);
    return false;
  }
  return true;
}
} // namespace

// Default OpenCall. It passes no mode, which read-only flags without O_CREAT do not use.
int systemOpen(const char *path, int flags) {
  return ::open(path, flags);
}

RegularFileCheck checkRegularFileForReading(const QString &path, qint64 maxBytes, qint64 *size,
                                            int *errorCode, OpenCall open) {
  // The path is encoded as QFile would encode it, so stat and open see the same bytes.
  const QByteArray native = QFile::encodeName(path);
  struct stat st {};
  if (::stat(native.constData(), &st) != 0) {
    *errorCode = errno;
    return RegularFileCheck::Unreachable;
  }
  *size = st.st_size;
  if (!S_ISREG(st.st_mode))
    return RegularFileCheck::NotRegular;
  // A size equal to maxBytes passes; one byte more is TooLarge.
  if (st.st_size > maxBytes)
    return RegularFileCheck::TooLarge;
  // The type and size say nothing of the permission to read (nor of what else may refuse the
  // open): only the open itself does.
  const int fd = openForReading(open, native);
  if (fd < 0) {
    *errorCode = errno;
    return RegularFileCheck::Unreachable;
  }
  // This second look is at the descriptor itself: a path replaced by a FIFO or device between stat
  // and open is reported as NotRegular here.
  const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  ::close(fd);
  return regular ? RegularFileCheck::Ok : RegularFileCheck::NotRegular;
}

bool openRegularFileForReading(QFile *file, const QString &path, qint64 maxBytes, qint64 *size,
                               QString *error, OpenCall open) {
  const QByteArray native = QFile::encodeName(path);
  struct stat st {};
  if (::stat(native.constData(), &st) != 0) {
    *error = systemError(path, errno);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    *error = notRegular(path);
    return false;
  }
  const int fd = openForReading(open, native);
  if (fd < 0) {
    *error = systemError(path, errno);
    return false;
  }
  // The size is taken from this fstat, so the bound applies to the file that was actually opened.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    *error = notRegular(path);
    ::close(fd);
    return false;
  }
  if (st.st_size > maxBytes) {
    *error = QString("\"%1\" is larger than %2 bytes").arg(path).arg(maxBytes);
    ::close(fd);
    return false;
  }
  // adopt closes fd itself on failure, so nothing is closed here. *size is written only on
  // success.
  if (!adopt(file, fd, QIODevice::ReadOnly | QIODevice::Unbuffered, path, error))
    return false;
  *size = st.st_size;
  return true;
}

bool openRegularFileForWriting(QFile *file, const QString &path, QString *error) {
  const QByteArray native = QFile::encodeName(path);
  struct stat st {};
  // lstat does not follow a link, so a link is seen as one rather than as its target. ENOENT means
  // the file is about to be created.
  if (::lstat(native.constData(), &st) == 0) {
    if (S_ISLNK(st.st_mode)) {
      *error = QString("\"%1\" is a symbolic link").arg(path);
      return false;
    }
    if (!S_ISREG(st.st_mode)) {
      *error = notRegular(path);
      return false;
    }
  } else if (errno != ENOENT) {
    *error = systemError(path, errno);
    return false;
  }
  // Emptied only once the descriptor is known to be a regular file.
  const int fd =
      openRetrying(native, O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) {
    // ELOOP comes from O_NOFOLLOW meeting a link that appeared after the lstat. ENXIO comes from a
    // FIFO with no reader opened non-blocking, and EISDIR from a folder.
    const int code = errno;
    *error = code == ELOOP                     ? QString("\"%1\" is a symbolic link").arg(path)
             : code == ENXIO || code == EISDIR ? notRegular(path)
                                               : systemError(path, code);
    return false;
  }
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    *error = notRegular(path);
    ::close(fd);
    return false;
  }
  if (::ftruncate(fd, 0) != 0) {
    *error = systemError(path, errno);
    ::close(fd);
    return false;
  }
  // adopt returns the descriptor to blocking mode before the QFile writes through it.
  return adopt(file, fd, QIODevice::WriteOnly, path, error);
}
