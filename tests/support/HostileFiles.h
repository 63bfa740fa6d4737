#pragma once
// Things a user can point a file dialog at by mistake, made in a test's own folder: FIFOs,
// sockets, links, sparse files of any size. And a bound for calls that could hang on them.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <future>
#include <linux/capability.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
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

// A link that leads back to itself through a second link beside it (path -> path.loop -> path).
inline bool makeLinkLoop(const QString &path) {
  return makeLink(path + ".loop", path) && makeLink(path, path + ".loop");
}

// While it lives, the calling thread opens files as their permission bits say, root included
// (root's capabilities that override the bits leave the thread's effective set): a file of mode
// 000 then cannot be opened, as for any other user. Nothing changes where the thread does not
// hold them.
class PermissionBitsHold {
public:
  PermissionBitsHold() {
    header_.version = _LINUX_CAPABILITY_VERSION_3;
    header_.pid = 0;
    if (::syscall(SYS_capget, &header_, saved_) != 0)
      return;
    __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
    lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    lowered_ = ::syscall(SYS_capset, &header_, lowered) == 0;
  }
  ~PermissionBitsHold() {
    if (lowered_)
      ::syscall(SYS_capset, &header_, saved_);
  }
  PermissionBitsHold(const PermissionBitsHold &) = delete;
  PermissionBitsHold &operator=(const PermissionBitsHold &) = delete;

private:
  __user_cap_header_struct header_{};
  __user_cap_data_struct saved_[2]{};
  bool lowered_ = false;
};

// A file of mode 000 holding bytes; with a PermissionBitsHold alive no one can open it.
inline bool makeUnreadable(const QString &path, const QByteArray &bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.flush() &&
         f.setPermissions(QFileDevice::Permissions());
}

// Whether the calling thread can open the file for reading.
inline bool canOpen(const QString &path) {
  const int fd = ::open(native(path).constData(), O_RDONLY | O_NONBLOCK);
  if (fd >= 0)
    ::close(fd);
  return fd >= 0;
}

inline bool isFifo(const QString &path) {
  struct stat st;
  return ::lstat(native(path).constData(), &st) == 0 && S_ISFIFO(st.st_mode);
}
inline bool isCharDevice(const QString &path) {
  struct stat st;
  return ::stat(native(path).constData(), &st) == 0 && S_ISCHR(st.st_mode);
}

// Opens each FIFO from the other side: a reader blocked in open() gets a writer (and then EOF),
// a writer blocked in open() gets a reader.
inline void unblockFifos(const QStringList &fifos) {
  for (const QString &fifo : fifos) {
    const int w = ::open(native(fifo).constData(), O_WRONLY | O_NONBLOCK);
    const int r = ::open(native(fifo).constData(), O_RDONLY | O_NONBLOCK);
    if (w >= 0)
      ::close(w);
    if (r >= 0)
      ::close(r);
  }
}

// Waits for `done` up to limitMs; then keeps unblocking the FIFOs (a call may open one again and
// again) for as long once more; a call still stuck then (reading a device without end) cannot be
// stopped, so the test program ends at once with a failure rather than hang the suite.
inline bool waitOrUnblock(std::shared_future<void> done, int limitMs, const QStringList &fifos,
                          std::atomic<bool> *expired = nullptr) {
  if (done.wait_for(std::chrono::milliseconds(limitMs)) == std::future_status::ready)
    return true;
  if (expired)
    *expired = true;
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  while (std::chrono::steady_clock::now() < giveUp) {
    unblockFifos(fifos);
    if (done.wait_for(std::chrono::milliseconds(100)) == std::future_status::ready)
      return false;
  }
  std::fprintf(stderr, "a file call is still stuck after %d ms: giving up the test program\n", 2 * limitMs);
  std::fflush(stderr);
  ::_exit(1);
}

// Runs fn on a thread and tells whether it returned within limitMs (see waitOrUnblock).
// fn must not touch test-thread-only state.
inline bool finishesWithin(int limitMs, const QStringList &fifos, const std::function<void()> &fn) {
  std::packaged_task<void()> task(fn);
  std::shared_future<void> done = task.get_future().share();
  std::thread worker(std::move(task));
  const bool inTime = waitOrUnblock(done, limitMs, fifos);
  worker.join();
  return inTime;
}

// For calls that must stay on the test's thread (windows): a watch thread unblocks the FIFOs
// when the scope has not ended within limitMs (see waitOrUnblock); fired() then tells the test
// that it would have hung.
class FifoWatchdog {
public:
  FifoWatchdog(const QStringList &fifos, int limitMs) {
    std::shared_future<void> done = stop_.get_future().share();
    thread_ = std::thread([this, done, fifos, limitMs] { waitOrUnblock(done, limitMs, fifos, &fired_); });
  }
  ~FifoWatchdog() {
    stop_.set_value();
    thread_.join();
  }
  FifoWatchdog(const FifoWatchdog &) = delete;
  FifoWatchdog &operator=(const FifoWatchdog &) = delete;
  // Whether the time ran out before now.
  bool fired() const { return fired_; }

private:
  std::promise<void> stop_;
  std::atomic<bool> fired_{false};
  std::thread thread_;
};

} // namespace hostile
