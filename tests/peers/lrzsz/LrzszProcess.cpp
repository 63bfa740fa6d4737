/*
 * Runs an lrzsz program as a child process, with the pseudo-terminal slave as its stdin and stdout
 * and a log file as its stderr, and tracks when it ends. finished polls waitpid without blocking
 * and records the exit code or the signal. waitFinished repeats that every 5 ms up to a timeout.
 * kill sends SIGKILL and reaps the child, and the destructor does the same for any child still
 * running. A pid_ of -1 means there is no child.
 */
#include "LrzszProcess.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

std::string LrzszProcess::shimPath() {
  return LRZSZ_FLUSH_SHIM;
}

LrzszProcess::~LrzszProcess() {
  kill();
}

bool LrzszProcess::start(const std::string &program, const std::vector<std::string> &args,
                         const std::string &ttyPath, const std::string &workDir, bool preloadShim) {
  logPath_ = workDir + "/lrzsz.log";
  std::vector<std::string> argvStore;
  argvStore.push_back(program);
  argvStore.insert(argvStore.end(), args.begin(), args.end());
  // The argv pointers point into argvStore, which lives on through fork and exec because both are
  // locals of start.
  std::vector<char *> argv;
  for (auto &a : argvStore)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  // Environment built before fork: the child runs only async-signal-safe calls.
  std::vector<std::string> envStore;
  // Any inherited LD_PRELOAD is dropped, so only the shim, when requested, is preloaded.
  for (char **e = environ; *e; ++e)
    if (std::string(*e).rfind("LD_PRELOAD=", 0) != 0)
      envStore.emplace_back(*e);
  if (preloadShim)
    envStore.push_back("LD_PRELOAD=" + shimPath());
  std::vector<char *> envp;
  for (auto &e : envStore)
    envp.push_back(e.data());
  envp.push_back(nullptr);
  const std::string log = logPath_;

  pid_t pid = ::fork();
  if (pid < 0)
    return false;
  if (pid == 0) {
    // In the child, exit code 126 marks a failed chdir or open and 127 a failed exec; the parent
    // sees both through exitCode().
    if (::chdir(workDir.c_str()) != 0)
      ::_exit(126);
    int tty = ::open(ttyPath.c_str(), O_RDWR | O_NOCTTY);
    int logFd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (tty < 0 || logFd < 0)
      ::_exit(126);
    ::dup2(tty, 0);
    ::dup2(tty, 1);
    ::dup2(logFd, 2);
    ::execvpe(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  pid_ = pid;
  // Results left from an earlier child are reset for the new one.
  exitCode_ = -1;
  termSignal_ = 0;
  return true;
}

bool LrzszProcess::finished() {
  if (pid_ < 0)
    return true;
  int status = 0;
  pid_t r = ::waitpid(pid_, &status, WNOHANG);
  // waitpid returns 0 while the child runs. Any other result, including an error, clears pid_, so
  // later calls report finished.
  if (r == 0)
    return false;
  if (r == pid_) {
    if (WIFEXITED(status))
      exitCode_ = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
      termSignal_ = WTERMSIG(status);
  }
  pid_ = -1;
  return true;
}

bool LrzszProcess::waitFinished(int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!finished()) {
    if (std::chrono::steady_clock::now() >= deadline)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

void LrzszProcess::signal(int sig) {
  if (pid_ > 0)
    ::kill(pid_, sig);
}

void LrzszProcess::kill() {
  if (pid_ <= 0)
    return;
  ::kill(pid_, SIGKILL);
  // The blocking wait reaps the killed child so it is not left as a zombie; exitCode_ stays -1.
  int status = 0;
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
}

std::string LrzszProcess::log() const {
  std::ifstream in(logPath_);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
