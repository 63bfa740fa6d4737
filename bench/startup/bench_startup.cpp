// Start-up of Orvane, Keltro and Brisel, each over a bare Qt window's, measured in one run.
//
// How: the benchmark starts a private Xvfb server and watches it from outside as an X client.
// It listens for the top-level windows that appear on the root window, asks the DAMAGE
// extension to report the first drawing into each, and times from just before the fork/exec of
// a program to the first drawing into one of its mapped top-level windows: the first frame a user
// would see. The programs run unchanged (as `scripts/run` starts them, on the xcb platform), so
// nothing in them marks the moment; Qt's windows have no server-drawn background, so the first
// damage is the program's own first paint. Each program is then killed.
//
// The machines are shared and noisy: one warm-up round, then rounds of bare window, Orvane,
// Keltro and Brisel in turn; each figure is the median over the rounds of the program's time
// over the bare window's time of the same round. Usage: bench_startup [rounds]
#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;
constexpr double kAim = 1.20;
constexpr int kRunTimeoutMs = 30000;

struct Program {
  const char *name;
  const char *path;
};

// A private Xvfb server on a display number it picks itself.
class Xvfb {
public:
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
    if (pid_ < 0)
      return false;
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
  ~Xvfb() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  const std::string &display() const { return display_; }

private:
  pid_t pid_ = -1;
  std::string display_;
};

class Watcher {
public:
  bool connect(const std::string &display) {
    conn_ = xcb_connect(display.c_str(), nullptr);
    if (xcb_connection_has_error(conn_))
      return false;
    root_ = xcb_setup_roots_iterator(xcb_get_setup(conn_)).data->root;
    const xcb_query_extension_reply_t *ext = xcb_get_extension_data(conn_, &xcb_damage_id);
    if (!ext || !ext->present)
      return false;
    damageEvent_ = ext->first_event + XCB_DAMAGE_NOTIFY;
    free(xcb_damage_query_version_reply(conn_, xcb_damage_query_version(conn_, 1, 1), nullptr));
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(conn_, root_, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(conn_);
    return true;
  }
  ~Watcher() {
    if (conn_)
      xcb_disconnect(conn_);
  }

  // Milliseconds from just before the exec to the program's first drawing into a shown
  // top-level window; negative when it failed or timed out.
  double time(const Program &program, const std::string &display, const std::string &folder) {
    damages_.clear();
    mapped_.clear();
    const auto start = Clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::setenv("DISPLAY", display.c_str(), 1);
      ::setenv("QT_QPA_PLATFORM", "xcb", 1);
      if (::chdir(folder.c_str()) != 0)
        ::_exit(127);
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 1);
      ::dup2(null, 2);
      ::execl(program.path, program.path, static_cast<char *>(nullptr));
      ::_exit(127);
    }
    if (pid < 0)
      return -1;
    double ms = -1;
    while (ms < 0) {
      const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
      if (waited > kRunTimeoutMs)
        break;
      int status = 0;
      if (::waitpid(pid, &status, WNOHANG) == pid) {
        std::fprintf(stderr, "bench_startup: %s exited before showing a window\n", program.name);
        return -1;
      }
      if (!nextDrawing(50))
        continue;
      ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    for (const auto &d : damages_)
      xcb_damage_destroy(conn_, d.second);
    xcb_flush(conn_);
    return ms;
  }

private:
  // Handles the events that arrive within timeoutMs; true at the first drawing into a mapped
  // top-level window.
  bool nextDrawing(int timeoutMs) {
    pollfd p{xcb_get_file_descriptor(conn_), POLLIN, 0};
    bool drawn = false;
    xcb_generic_event_t *ev = xcb_poll_for_event(conn_);
    if (!ev && ::poll(&p, 1, timeoutMs) > 0)
      ev = xcb_poll_for_event(conn_);
    for (; ev && !drawn; ev = xcb_poll_for_event(conn_)) {
      const uint8_t type = ev->response_type & 0x7F;
      if (type == XCB_CREATE_NOTIFY) {
        auto *create = reinterpret_cast<xcb_create_notify_event_t *>(ev);
        if (create->parent == root_) {
          const xcb_damage_damage_t damage = xcb_generate_id(conn_);
          xcb_damage_create(conn_, damage, create->window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
          damages_[create->window] = damage;
          xcb_flush(conn_);
        }
      } else if (type == XCB_MAP_NOTIFY) {
        auto *map = reinterpret_cast<xcb_map_notify_event_t *>(ev);
        if (map->event == root_)
          mapped_.insert(map->window);
      } else if (type == damageEvent_) {
        auto *notify = reinterpret_cast<xcb_damage_notify_event_t *>(ev);
        if (mapped_.count(notify->drawable)) {
          drawn = true;
        } else {
          // Drawing into a window not shown yet: report the next one again.
          xcb_damage_subtract(conn_, notify->damage, XCB_NONE, XCB_NONE);
          xcb_flush(conn_);
        }
      }
      free(ev);
    }
    free(ev);
    return drawn;
  }

  xcb_connection_t *conn_ = nullptr;
  xcb_window_t root_ = 0;
  uint8_t damageEvent_ = 0;
  std::map<xcb_window_t, xcb_damage_damage_t> damages_;
  std::set<xcb_window_t> mapped_;
};

// The q-quantile (0..1) of v, between neighbours.
double quantile(std::vector<double> v, double q) {
  std::sort(v.begin(), v.end());
  const double at = q * double(v.size() - 1);
  const size_t i = size_t(at);
  return i + 1 < v.size() ? v[i] + (at - double(i)) * (v[i + 1] - v[i]) : v[i];
}
} // namespace

int main(int argc, char **argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
  const Program bare{"bare Qt window", BARE_WINDOW};
  const std::vector<Program> programs{{"Orvane", ORVANE}, {"Keltro", KELTRO}, {"Brisel", BRISEL}};

  Xvfb server;
  Watcher watcher;
  if (!server.start() || !watcher.connect(server.display())) {
    std::printf("bench_startup: no Xvfb server with the DAMAGE extension could be started\n");
    return 1;
  }
  char folderTemplate[] = "/tmp/bench_startup_XXXXXX";
  const char *made = ::mkdtemp(folderTemplate);
  if (!made)
    return 1;
  const std::string folder = made;

  std::vector<std::vector<double>> ratios(programs.size());
  bool ok = true;
  for (int round = -1; round < rounds && ok; ++round) { // round -1 warms the caches
    const double bareMs = watcher.time(bare, server.display(), folder);
    ok = bareMs > 0;
    for (size_t i = 0; i < programs.size() && ok; ++i) {
      const double ms = watcher.time(programs[i], server.display(), folder);
      ok = ms > 0;
      if (ok && round >= 0)
        ratios[i].push_back(ms / bareMs);
    }
  }
  std::string rm = "rm -rf '" + folder + "'";
  if (std::system(rm.c_str()) != 0)
    std::fprintf(stderr, "bench_startup: %s left behind\n", folder.c_str());
  if (!ok) {
    std::printf("bench_startup: a program did not show its window\n");
    return 1;
  }
  std::printf("exec to first drawn window under Xvfb, %d rounds; per-round ratios, quartiles:\n", rounds);
  for (size_t i = 0; i < programs.size(); ++i)
    std::printf("  %-7s %.2f .. %.2f\n", programs[i].name, quantile(ratios[i], 0.25),
                quantile(ratios[i], 0.75));
  for (size_t i = 0; i < programs.size(); ++i) {
    const double r = quantile(ratios[i], 0.5);
    std::printf("FIGURE %s start-up / bare Qt window start-up: %.2f (aim: at most %.2f) %s\n",
                programs[i].name, r, kAim, r <= kAim ? "met" : "NOT MET");
  }
  return 0;
}
