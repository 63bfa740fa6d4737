#pragma once
// Shared set-up of the serial library tests: a pseudo-terminal mapped to a COM name, and the
// Comm library bound by name the way Orvane binds it.
#include "DllLoad.h"
#include "PortMap.h"
#include "PtyPair.h"

#include <QDir>
#include <QTemporaryDir>
#include <chrono>
#include <gtest/gtest.h>

constexpr int kTestCom = 5; // COM5 -> port index 4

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
