#pragma once
// Things a user can point a file dialog at by mistake, made in a test's own folder: FIFOs,
// sockets, links, sparse files of any size. And a bound for calls that could hang on them.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <future>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace hostile {

inline QByteArray native(const QString &path) {
  return QFile::encodeName(path);
}

inline bool makeFifo(const QString &path) {
  return ::mkfifo(native(path).constData(), 0600) == 0;
}

// A bound UNIX socket; the descriptor is closed, the node stays.
inline bool makeSocket(const QString &path) {
  const QByteArray name = native(path);
  sockaddr_un addr{};
  if (name.size() >= int(sizeof addr.sun_path))
    return false;
  addr.sun_family = AF_UNIX;
  memcpy(addr.sun_path, name.constData(), size_t(name.size()));
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0)
    return false;
  const bool ok = ::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
  ::close(fd);
  return ok;
}

inline bool makeLink(const QString &target, const QString &link) {
  return ::symlink(native(target).constData(), native(link).constData()) == 0;
}

// A file of `size` bytes that takes no disk space (zeros), optionally starting with `head`.
inline bool makeSparse(const QString &path, qint64 size, const QByteArray &head = QByteArray()) {
  const int fd = ::open(native(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0)
    return false;
  bool ok = head.isEmpty() || ::write(fd, head.constData(), size_t(head.size())) == head.size();
  ok = ok && ::ftruncate(fd, off_t(size)) == 0;
  ::close(fd);
  return ok;
}

inline bool isFifo(const QString &path) {
  struct stat st;
  return ::lstat(native(path).constData(), &st) == 0 && S_ISFIFO(st.st_mode);
}
inline bool isCharDevice(const QString &path) {
  struct stat st;
  return ::stat(native(path).constData(), &st) == 0 && S_ISCHR(st.st_mode);
}

// Runs fn; when it has not returned within limitMs it is stuck (on a FIFO in open(), or reading
// without end): each FIFO in `fifos` is opened from the other side so that a call blocked in
// open() comes back, and the result is false. fn must not touch test-thread-only state.
inline bool finishesWithin(int limitMs, const QStringList &fifos, const std::function<void()> &fn) {
  std::packaged_task<void()> task(fn);
  std::future<void> done = task.get_future();
  std::thread worker(std::move(task));
  const bool inTime = done.wait_for(std::chrono::milliseconds(limitMs)) == std::future_status::ready;
  if (!inTime) {
    for (const QString &fifo : fifos) {
      // Unblocks a reader (a writer appears) and a writer (a reader appears).
      const int w = ::open(native(fifo).constData(), O_WRONLY | O_NONBLOCK);
      const int r = ::open(native(fifo).constData(), O_RDONLY | O_NONBLOCK);
      if (w >= 0)
        ::close(w);
      if (r >= 0)
        ::close(r);
    }
  }
  worker.join();
  return inTime;
}

// For calls that must stay on the test's thread (windows): when the scope has not ended within
// limitMs, the FIFOs are opened from the other side so that a call blocked in open() returns;
// fired() then tells the test it would have hung.
class FifoWatchdog {
public:
  FifoWatchdog(const QStringList &fifos, int limitMs) : fifos_(fifos) {
    thread_ = std::thread([this, limitMs] {
      if (stop_.get_future().wait_for(std::chrono::milliseconds(limitMs)) == std::future_status::ready)
        return;
      fired_ = true;
      for (const QString &fifo : fifos_) {
        const int w = ::open(native(fifo).constData(), O_WRONLY | O_NONBLOCK);
        const int r = ::open(native(fifo).constData(), O_RDONLY | O_NONBLOCK);
        if (w >= 0)
          ::close(w);
        if (r >= 0)
          ::close(r);
      }
    });
  }
  ~FifoWatchdog() {
    stop_.set_value();
    thread_.join();
  }
  FifoWatchdog(const FifoWatchdog &) = delete;
  FifoWatchdog &operator=(const FifoWatchdog &) = delete;
  bool fired() const { return fired_; }

private:
  QStringList fifos_;
  std::promise<void> stop_;
  std::atomic<bool> fired_{false};
  std::thread thread_;
};

} // namespace hostile
