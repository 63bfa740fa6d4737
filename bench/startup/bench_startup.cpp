// Start-up of Orvane, Keltro and Brisel, each over a reference window's, measured in one run. The
// reference is a plain Qt window of the program's size showing one line of text in the language
// of the program's first window: drawing text needs the font set-up that an empty window never
// pays, and Chinese text a font with Chinese glyphs besides.
//
// How: the benchmark starts a private Xvfb server and watches it from outside as an X client.
// It listens for the top-level windows that appear on the root window, asks the DAMAGE
// extension to report the first drawing into each, and times from just before the fork/exec of
// a program to the first drawing into one of its mapped top-level windows: the first frame a user
// would see. The programs run as `scripts/run` starts them, on the xcb platform, so nothing in
// them marks the moment; Qt's windows have no server-drawn background, so the first damage is the
// program's own first paint.
//
// From that frame on the window is pinged (_NET_WM_PING, which Qt answers from its event loop),
// one ping at a time, until it has answered every ping within a 60 Hz frame (16 ms) for 250 ms:
// "responsive" is the answer to the first ping of that run, from when on a user's click is
// handled at once. Work the program does after its first frame without returning to its event
// loop shows here. Each program is then killed.
//
// The programs never see the machine's serial ports (Keltro opens every listed port at start,
// which raises DTR/RTS and can reset a board wired to it): Keltro and Brisel get a
// pseudo-terminal of the benchmark as their whole port list (KELTRO_PORTS, BRISEL_PORTS), and
// Orvane runs from a private copy whose "ComPorts.ini" switches the discovery off and names only
// that pseudo-terminal. Before each start the benchmark checks this and refuses to start a
// program that would see real ports.
//
// The machines are shared and noisy: one warm-up round, then rounds of each program after its
// reference window; each figure is the median over the rounds of the program's time over its
// reference's time of the same round, printed with the rounds' spread. Usage: bench_startup [rounds]
#include "../Figure.h"
#include "../PrivateXvfb.h"

#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <poll.h>
#include <pty.h>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;
constexpr double kAim = 1.10;
constexpr int kRunTimeoutMs = 30000;
constexpr double kAnswerMs = 16.0;   // a ping answered within one 60 Hz frame counts as at once
constexpr double kSettledMs = 250.0; // answering at once this long ends the pinging

double msSince(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// How a program is kept off the machine's serial ports.
enum class PortSeam {
  None,       // opens no port (the reference window)
  EnvList,    // takes its port list from an environment variable
  ComPortsIni // Orvane: "ComPorts.ini" beside the executable
};

struct Program {
  const char *name;
  std::string path;
  PortSeam seam;
  const char *portVariable; // PortSeam::EnvList
  std::vector<std::string> arguments;
};

// A device path that is a pseudo-terminal's slave side (and so no board's line).
bool isPseudoTerminal(const std::string &path) {
  char real[PATH_MAX];
  if (!::realpath(path.c_str(), real))
    return false;
  struct stat st {};
  return std::strncmp(real, "/dev/pts/", 9) == 0 && ::stat(real, &st) == 0 && S_ISCHR(st.st_mode);
}

std::vector<std::string> splitList(const std::string &text, char separator) {
  std::vector<std::string> items;
  std::string item;
  std::istringstream in(text);
  while (std::getline(in, item, separator))
    if (!item.empty())
      items.push_back(item);
  return items;
}

std::string trimmed(const std::string &s) {
  const size_t b = s.find_first_not_of(" \t\r\n");
  const size_t e = s.find_last_not_of(" \t\r\n");
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return s;
}

// Empty when the program, started now with this environment, sees only pseudo-terminals;
// otherwise why it would see the machine's ports.
std::string realPortsSeen(const Program &program) {
  switch (program.seam) {
  case PortSeam::None:
    return {};
  case PortSeam::EnvList: {
    const char *list = std::getenv(program.portVariable);
    if (!list)
      return std::string(program.portVariable) + " is not set: it would list the system's ports";
    for (const std::string &name : splitList(list, ','))
      if (!isPseudoTerminal(name))
        return std::string(program.portVariable) + " names " + name + ", not a pseudo-terminal";
    return {};
  }
  case PortSeam::ComPortsIni: {
    // Orvane's folder is its executable's: it must be a private copy with discovery off.
    const std::string folder = program.path.substr(0, program.path.rfind('/') + 1);
    std::ifstream ini(folder + "ComPorts.ini");
    if (!ini)
      return "no ComPorts.ini beside " + program.path + ": it would list the system's ports";
    bool discoveryOff = false;
    std::string section, line;
    while (std::getline(ini, line)) {
      line = trimmed(line.substr(0, line.find(';')));
      if (line.empty())
        continue;
      if (line.front() == '[') {
        section = lower(line);
        continue;
      }
      const size_t eq = line.find('=');
      if (eq == std::string::npos)
        continue;
      const std::string key = lower(trimmed(line.substr(0, eq))), value = trimmed(line.substr(eq + 1));
      if (section == "[discovery]" && key == "enabled")
        discoveryOff = value == "0";
      else if (section == "[ports]" && !isPseudoTerminal(value))
        return "ComPorts.ini maps " + key + " to " + value + ", not a pseudo-terminal";
    }
    return discoveryOff ? std::string() : "ComPorts.ini beside " + program.path + " leaves the discovery on";
  }
  }
  return "unknown port seam";
}

struct StartTimes {
  double firstFrameMs = -1;
  double responsiveMs = -1;
  double longestAnswerMs = 0; // the longest a ping waited for its answer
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
    wmProtocols_ = atom("WM_PROTOCOLS");
    netWmPing_ = atom("_NET_WM_PING");
    // Substructure: windows made and shown on the root; structure: the ping answers, which the
    // program sends to the root window.
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(conn_, root_, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(conn_);
    return wmProtocols_ && netWmPing_;
  }
  ~Watcher() {
    if (conn_)
      xcb_disconnect(conn_);
  }

  // Milliseconds from just before the exec to the program's first drawing into a shown top-level
  // window and to its answering pings at once; negative when it failed or timed out.
  StartTimes time(const Program &program, const std::string &display, const std::string &folder) {
    StartTimes times;
    damages_.clear();
    mapped_.clear();
    drawnWindow_ = 0;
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
      std::vector<char *> argv{const_cast<char *>(program.path.c_str())};
      for (const std::string &a : program.arguments)
        argv.push_back(const_cast<char *>(a.c_str()));
      argv.push_back(nullptr);
      ::execv(program.path.c_str(), argv.data());
      ::_exit(127);
    }
    if (pid < 0)
      return times;
    bool exited = false;
    auto alive = [&] {
      int status = 0;
      if (::waitpid(pid, &status, WNOHANG) == pid) {
        std::fprintf(stderr, "bench_startup: %s exited during start-up\n", program.name);
        exited = true;
      }
      return !exited;
    };
    while (times.firstFrameMs < 0 && msSince(start) < kRunTimeoutMs && alive())
      if (pump(50))
        times.firstFrameMs = msSince(start);

    // Ping, one at a time, until every answer has come at once for kSettledMs.
    double runStartMs = -1; // answer to the first ping of the current run of prompt answers
    while (times.firstFrameMs >= 0 && msSince(start) < kRunTimeoutMs && alive()) {
      const uint32_t id = ++pingId_;
      sendPing(id);
      const auto sent = Clock::now();
      answered_ = 0;
      while (answered_ != id && msSince(start) < kRunTimeoutMs && alive())
        pump(20);
      if (answered_ != id)
        break;
      const double nowMs = msSince(start);
      times.longestAnswerMs = std::max(times.longestAnswerMs, msSince(sent));
      if (msSince(sent) > kAnswerMs)
        runStartMs = -1;
      else if (runStartMs < 0)
        runStartMs = nowMs;
      if (runStartMs >= 0 && nowMs - runStartMs >= kSettledMs) {
        times.responsiveMs = runStartMs;
        break;
      }
    }
    if (!exited) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
    for (const auto &d : damages_)
      xcb_damage_destroy(conn_, d.second);
    xcb_flush(conn_);
    return times;
  }

private:
  xcb_atom_t atom(const char *name) {
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(conn_, xcb_intern_atom(conn_, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return a;
  }

  void sendPing(uint32_t id) {
    xcb_client_message_event_t ping{};
    ping.response_type = XCB_CLIENT_MESSAGE;
    ping.format = 32;
    ping.window = drawnWindow_;
    ping.type = wmProtocols_;
    ping.data.data32[0] = netWmPing_;
    ping.data.data32[1] = id; // the timestamp field: comes back unchanged and names the ping
    ping.data.data32[2] = drawnWindow_;
    // No event mask: the event goes to the client that made the window.
    xcb_send_event(conn_, 0, drawnWindow_, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&ping));
    xcb_flush(conn_);
  }

  // Handles the events that arrive within timeoutMs; true at the first drawing into a mapped
  // top-level window (drawnWindow_). Ping answers set answered_.
  bool pump(int timeoutMs) {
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
      } else if (type == XCB_CLIENT_MESSAGE) {
        auto *message = reinterpret_cast<xcb_client_message_event_t *>(ev);
        if (message->window == root_ && message->type == wmProtocols_ &&
            message->data.data32[0] == netWmPing_)
          answered_ = message->data.data32[1];
      } else if (type == damageEvent_) {
        auto *notify = reinterpret_cast<xcb_damage_notify_event_t *>(ev);
        if (mapped_.count(notify->drawable)) {
          if (!drawnWindow_) {
            drawnWindow_ = notify->drawable;
            drawn = true;
          }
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
  xcb_atom_t wmProtocols_ = 0, netWmPing_ = 0;
  std::map<xcb_window_t, xcb_damage_damage_t> damages_;
  std::set<xcb_window_t> mapped_;
  xcb_window_t drawnWindow_ = 0;
  uint32_t pingId_ = 0;
  uint32_t answered_ = 0;
};

// The q-quantile (0..1) of v, between neighbours.
double quantile(std::vector<double> v, double q) {
  std::sort(v.begin(), v.end());
  const double at = q * double(v.size() - 1);
  const size_t i = size_t(at);
  return i + 1 < v.size() ? v[i] + (at - double(i)) * (v[i + 1] - v[i]) : v[i];
}

bool copyFile(const std::string &from, const std::string &to) {
  std::ifstream in(from, std::ios::binary);
  std::ofstream out(to, std::ios::binary | std::ios::trunc);
  out << in.rdbuf();
  out.close();
  return in && out && ::chmod(to.c_str(), 0755) == 0;
}
} // namespace

int main(int argc, char **argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;

  char folderTemplate[] = "/tmp/bench_startup_XXXXXX";
  const char *made = ::mkdtemp(folderTemplate);
  if (!made)
    return 1;
  const std::string folder = made;
  struct Cleanup {
    std::string folder;
    ~Cleanup() {
      const std::string rm = "rm -rf '" + folder + "'";
      if (std::system(rm.c_str()) != 0)
        std::fprintf(stderr, "bench_startup: %s left behind\n", folder.c_str());
    }
  } cleanup{folder};

  // The one serial line every program sees: a pseudo-terminal held open for the whole run.
  int master = -1, slave = -1;
  char slaveName[PATH_MAX] = {};
  if (::openpty(&master, &slave, slaveName, nullptr, nullptr) != 0) {
    std::printf("bench_startup: no pseudo-terminal\n");
    return 1;
  }
  ::setenv("KELTRO_PORTS", slaveName, 1);
  ::setenv("BRISEL_PORTS", slaveName, 1);
  // Orvane from a private copy, as the demo runs it: its folder is its executable's.
  const std::string orvane = folder + "/Orvane";
  std::ofstream(folder + "/ComPorts.ini")
      << "[Ports]\r\nCOM1=" << slaveName << "\r\n[Discovery]\r\nEnabled=0\r\n";
  if (!copyFile(ORVANE, orvane) || !copyFile(COMM_LIBRARY, folder + "/libComm.so")) {
    std::printf("bench_startup: Orvane could not be copied to %s\n", folder.c_str());
    return 1;
  }

  const std::vector<Program> programs{{"Orvane", orvane, PortSeam::ComPortsIni, nullptr, {}},
                                      {"Keltro", KELTRO, PortSeam::EnvList, "KELTRO_PORTS", {}},
                                      {"Brisel", BRISEL, PortSeam::EnvList, "BRISEL_PORTS", {}}};
  // Each program's reference: a window of its size (Orvane's main window, Keltro's and Brisel's
  // forms) with one line of text in the language of the program's first window: Orvane starts in
  // English here (its private folder keeps no language choice) and Keltro is English; Brisel
  // starts in Chinese whatever the system's language, so its reference draws Chinese text and pays
  // for finding and loading a font with Chinese glyphs too.
  const std::vector<Program> references{
      {"reference 1280 x 800", REFERENCE_WINDOW, PortSeam::None, nullptr, {"1280x800", "en"}},
      {"reference 340 x 435", REFERENCE_WINDOW, PortSeam::None, nullptr, {"340x435", "en"}},
      {"reference 444 x 255", REFERENCE_WINDOW, PortSeam::None, nullptr, {"444x255", "zh"}}};
  for (const Program &p : programs) {
    const std::string why = realPortsSeen(p);
    if (!why.empty()) {
      std::printf("bench_startup: refusing to start %s: %s\n", p.name, why.c_str());
      return 1;
    }
  }

  PrivateXvfb server;
  Watcher watcher;
  if (!server.start() || !watcher.connect(server.display())) {
    std::printf("bench_startup: no Xvfb server with the DAMAGE extension could be started\n");
    return 1;
  }

  const size_t n = programs.size();
  std::vector<std::vector<double>> frameRatios(n), answerRatios(n), frameToAnswer(n), longest(n),
      firstFrame(n), refFrameToAnswer(n), refLongest(n), refFrame(n);
  bool ok = true;
  for (int round = -1; round < rounds && ok; ++round) { // round -1 warms the caches
    for (size_t i = 0; i < n && ok; ++i) {
      const StartTimes refTimes = watcher.time(references[i], server.display(), folder);
      ok = refTimes.responsiveMs > 0;
      if (!ok) {
        std::printf("bench_startup: the %s window did not start\n", references[i].name);
        break;
      }
      // Checked again before every start: the files and the environment must still hold.
      const std::string why = realPortsSeen(programs[i]);
      if (!why.empty()) {
        std::printf("bench_startup: refusing to start %s: %s\n", programs[i].name, why.c_str());
        return 1;
      }
      const StartTimes t = watcher.time(programs[i], server.display(), folder);
      ok = t.responsiveMs > 0;
      if (!ok)
        std::printf("bench_startup: %s %s\n", programs[i].name,
                    t.firstFrameMs < 0 ? "did not show its window" : "did not answer pings");
      if (ok && round >= 0) {
        refFrameToAnswer[i].push_back(refTimes.responsiveMs - refTimes.firstFrameMs);
        refLongest[i].push_back(refTimes.longestAnswerMs);
        refFrame[i].push_back(refTimes.firstFrameMs);
        frameRatios[i].push_back(t.firstFrameMs / refTimes.firstFrameMs);
        answerRatios[i].push_back(t.responsiveMs / refTimes.responsiveMs);
        frameToAnswer[i].push_back(t.responsiveMs - t.firstFrameMs);
        longest[i].push_back(t.longestAnswerMs);
        firstFrame[i].push_back(t.firstFrameMs);
      }
    }
  }
  ::close(master);
  ::close(slave);
  if (!ok) {
    std::printf("bench_startup: a program did not start\n");
    return 1;
  }
  std::printf("exec to first drawn window and to answering at once, under Xvfb, %d rounds.\n"
              "Exec to first frame, medians:\n",
              rounds);
  for (size_t i = 0; i < n; ++i)
    std::printf("  %-7s %6.1f ms, its %s %6.1f ms\n", programs[i].name, quantile(firstFrame[i], 0.5),
                references[i].name, quantile(refFrame[i], 0.5));
  std::printf("From first frame to answering at once, and the longest wait for an answer, medians:\n");
  for (size_t i = 0; i < n; ++i)
    std::printf("  %-7s %6.1f ms, %6.1f ms; its %s %6.1f ms, %6.1f ms\n", programs[i].name,
                quantile(frameToAnswer[i], 0.5), quantile(longest[i], 0.5), references[i].name,
                quantile(refFrameToAnswer[i], 0.5), quantile(refLongest[i], 0.5));
  std::printf("Per-round ratios to the reference window, quartiles:\n");
  for (size_t i = 0; i < n; ++i)
    std::printf("  %-7s first frame %.2f .. %.2f, responsive %.2f .. %.2f\n", programs[i].name,
                quantile(frameRatios[i], 0.25), quantile(frameRatios[i], 0.75),
                quantile(answerRatios[i], 0.25), quantile(answerRatios[i], 0.75));
  for (size_t i = 0; i < n; ++i) {
    const bool chinese = references[i].arguments.back() == "zh";
    const std::string ref = std::string(" / ") + references[i].name + " window with one line of " +
                            (chinese ? "Chinese text" : "text");
    printFigure(std::string(programs[i].name) + " start-up, first frame" + ref, frameRatios[i],
                FigureAim::AtMost, kAim, "%.2f");
    printFigure(std::string(programs[i].name) + " start-up, responsive" + ref, answerRatios[i],
                FigureAim::AtMost, kAim, "%.2f");
  }
  return 0;
}
