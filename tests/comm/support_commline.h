#pragma once
// Shared set-up of the serial library tests: a pseudo-terminal mapped to a COM name, and the
// Comm library bound by name the way Orvane binds it.
#include "DllLoad.h"
#include "PortMap.h"
#include "PtyPair.h"

#include <QDir>
#include <QTemporaryDir>
#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

constexpr int kTestCom = 5; // COM5 -> port index 4

// The kernel's id of the calling thread.
inline pid_t currentThreadId() {
  return static_cast<pid_t>(::syscall(SYS_gettid));
}

// Waits (bounded) until thread `tid` of this process sleeps in poll(): a receive waiting for
// its reply, or a write waiting for room on the line. The kernel says where a thread sleeps.
inline bool waitUntilPolling(pid_t tid, int boundMs = 10000) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
  const std::string wchan = "/proc/self/task/" + std::to_string(tid) + "/wchan";
  while (std::chrono::steady_clock::now() < deadline) {
    std::ifstream in(wchan);
    std::string where;
    std::getline(in, where);
    if (where.find("poll") != std::string::npos)
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

class CommLineTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(pty.ok());
    ASSERT_TRUE(configDir.isValid());
    PortMap::reset();
    PortMap::setConfigDir(configDir.path().toStdString()); // no stray ComPorts.ini
    PortMap::setDiscoveryEnabled(false);                   // never a real device
    PortMap::setPort(kTestCom, pty.slavePath());
    ASSERT_TRUE(dll.loadDll()) << "libComm.so beside the test program";
  }
  void TearDown() override {
    dll.CloseComm();
    PortMap::reset();
  }
  bool open(uint32_t baud = 9600, int32_t byteIntervalMs = 20) {
    return dll.OpenAndSetComm(kTestCom - 1, baud, 3, 0, 0, byteIntervalMs);
  }
  static long long msSince(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t)
        .count();
  }

  PtyPair pty;
  QTemporaryDir configDir;
  TDllLoad dll;
};
