#pragma once
// Special files made in a test's temporary folder: a FIFO, a bound UNIX socket, a sparse file.
// Tests run as root: they never point the product at a real device node.
#include <QString>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

inline bool makeFifo(const QString &path) {
  return ::mkfifo(path.toLocal8Bit().constData(), 0644) == 0;
}

// A socket bound to path; the descriptor is returned (close it at the end), -1 on failure.
inline int makeSocket(const QString &path) {
  const QByteArray p = path.toLocal8Bit();
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (static_cast<size_t>(p.size()) >= sizeof addr.sun_path)
    return -1;
  std::memcpy(addr.sun_path, p.constData(), static_cast<size_t>(p.size()));
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// A file of `size` bytes that takes no room on the disk.
inline bool makeSparse(const QString &path, qint64 size) {
  const int fd = ::open(path.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0)
    return false;
  const bool ok = ::ftruncate(fd, size) == 0;
  ::close(fd);
  return ok;
}
