#include "KeltroFiles.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace keltrofiles {

namespace {
class Fd {
public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0)
      ::close(fd_);
  }
  Fd(const Fd &) = delete;
  Fd &operator=(const Fd &) = delete;
  int get() const { return fd_; }

private:
  int fd_;
};
} // namespace

ReadResult readRegularFile(const QString &path, qint64 maxBytes) {
  ReadResult result;
  if (path.isEmpty())
    return result;
  const QByteArray native = QFile::encodeName(path);
  // The path is looked at first (links followed) and only a regular file is opened: opening a
  // device has effects of its own (a serial port raises its modem lines).
  struct stat named {};
  if (::stat(native.constData(), &named) != 0)
    return result;
  result.size = named.st_size;
  if (!S_ISREG(named.st_mode)) {
    result.status = ReadStatus::NotRegular;
    return result;
  }
  if (named.st_size > maxBytes) {
    result.status = ReadStatus::TooLarge;
    return result;
  }
  // O_NONBLOCK: should a FIFO be swapped in after the look, its open does not wait for a
  // writer; the descriptor must then be the very file looked at.
  const Fd fd(::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (fd.get() < 0)
    return result;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) {
    result.status = ReadStatus::ReadFailed;
    return result;
  }
  if (!S_ISREG(st.st_mode) || st.st_dev != named.st_dev || st.st_ino != named.st_ino) {
    result.status = ReadStatus::NotRegular;
    return result;
  }
  result.size = st.st_size;
  if (st.st_size > maxBytes) {
    result.status = ReadStatus::TooLarge;
    return result;
  }
  // One byte more than the size: a file that grew since fstat is read short of its end,
  // which is no more trustworthy than a short read.
  QByteArray bytes(static_cast<int>(st.st_size) + 1, '\0');
  qint64 got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::read(fd.get(), bytes.data() + got, static_cast<size_t>(bytes.size() - got));
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0) {
      result.status = ReadStatus::ReadFailed;
      return result;
    }
    if (n == 0)
      break;
    got += n;
  }
  if (got != st.st_size) {
    result.status = ReadStatus::ReadFailed; // short, or grown while read
    return result;
  }
  bytes.resize(static_cast<int>(got));
  result.bytes = bytes;
  result.status = ReadStatus::Ok;
  return result;
}

TargetStatus targetStatus(const QString &path, int *errorCode) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
    if (errno == ENOENT)
      return TargetStatus::Absent;
    if (errorCode)
      *errorCode = errno;
    return TargetStatus::Unreachable;
  }
  return S_ISREG(st.st_mode) ? TargetStatus::RegularFile : TargetStatus::NotRegular;
}

WriteProblem writeProblem(const QString &path, int *errorCode) {
  // A new file is made beside the old one (and a lock file with it), then takes its name.
  const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
  if (::access(folder.constData(), W_OK | X_OK) != 0) {
    *errorCode = errno;
    return WriteProblem::Folder;
  }
  if (::access(QFile::encodeName(path).constData(), R_OK | W_OK) != 0 && errno != ENOENT) {
    *errorCode = errno;
    return WriteProblem::File;
  }
  return WriteProblem::Unknown;
}

} // namespace keltrofiles
