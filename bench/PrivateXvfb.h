// A private Xvfb server for the benchmarks that time what a user sees: windows are shown and drawn
// on it (never on the user's own display), on a display number the server picks itself.
#pragma once

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

class PrivateXvfb {
public:
  PrivateXvfb() = default;
  PrivateXvfb(const PrivateXvfb &) = delete;
  PrivateXvfb &operator=(const PrivateXvfb &) = delete;
  ~PrivateXvfb() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }

  // False when Xvfb could not be started or did not name its display within 10 s.
  bool start() {
    int fds[2];
    if (::pipe(fds) != 0)
      return false;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(fds[0]);
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 1);
      ::dup2(null, 2);
      const std::string fd = std::to_string(fds[1]);
      ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x1000x24", "-nolisten", "tcp",
               "-noreset", static_cast<char *>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    if (pid_ < 0) {
      ::close(fds[0]);
      return false;
    }
    std::string number;
    char c;
    pollfd p{fds[0], POLLIN, 0};
    while (::poll(&p, 1, 10000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n')
      number += c;
    ::close(fds[0]);
    if (number.empty())
      return false;
    display_ = ":" + number;
    return true;
  }
  const std::string &display() const { return display_; }

private:
  pid_t pid_ = -1;
  std::string display_;
};

// Before the QApplication is made: the window goes to a private server when one starts, and
// offscreen otherwise, which is said on the standard output (the figures then leave out what
// drawing on a screen costs). True when the window will be shown.
inline bool showOnPrivateServer(PrivateXvfb &server, const char *who) {
  if (server.start()) {
    ::setenv("DISPLAY", server.display().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    return true;
  }
  std::printf("%s: no Xvfb server could be started; the window runs OFFSCREEN, not shown\n", who);
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  return false;
}
