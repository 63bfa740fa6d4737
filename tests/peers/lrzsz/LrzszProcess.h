#pragma once
// Runs lrzsz's rb or sb on a pseudo-terminal slave (its stdin and stdout), in a folder of
// the caller's choice, with the flush shim preloaded. Waits are bounded; a process that
// outlives its test is killed.
#include <string>
#include <sys/types.h>
#include <vector>

class LrzszProcess {
public:
  LrzszProcess() = default;
  ~LrzszProcess();
  LrzszProcess(const LrzszProcess &) = delete;
  LrzszProcess &operator=(const LrzszProcess &) = delete;

  // program: "rb" or "sb"; args after the program name. stderr goes to <workDir>/lrzsz.log.
  bool start(const std::string &program, const std::vector<std::string> &args, const std::string &ttyPath,
             const std::string &workDir, bool preloadShim = true);
  // True once the process has ended (non-blocking).
  bool finished();
  // Waits up to timeoutMs for the end; false if still running.
  bool waitFinished(int timeoutMs);
  // Exit code, or -1 while running / when it died of a signal.
  int exitCode() const { return exitCode_; }
  int termSignal() const { return termSignal_; }
  void signal(int sig);
  void kill();
  std::string log() const;

  static std::string shimPath();

private:
  pid_t pid_ = -1;
  int exitCode_ = -1;
  int termSignal_ = 0;
  std::string logPath_;
};
