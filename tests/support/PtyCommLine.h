#pragma once
// The real Comm library open on a pseudo-terminal (mapped to COM5), a link over it, and a peer
// that answers one request with a reply split by a pause: the line tests of each frame family.
#include "CommLink.h"
#include "DllLoad.h"
#include "LinePath.h"
#include "PortMap.h"
#include "PtyPair.h"

#include <QTemporaryDir>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

struct PtyCommLine {
  PtyPair pty;
  QTemporaryDir configDir;
  TDllLoad dll;
  CommLink link;
  std::thread peer;

  // Opens the port at `baud` with the given byte interval; true when the line is ready.
  bool open(uint32_t baud, int32_t byteIntervalMs) {
    if (!pty.ok() || !configDir.isValid())
      return false;
    PortMap::reset();
    PortMap::setConfigDir(configDir.path().toStdString());
    PortMap::setDiscoveryEnabled(false);
    PortMap::setPort(5, pty.slavePath());
    if (!dll.loadDll())
      return false;
    link.commApi = &dll;
    link.commApiOk = true;
    link.serialSettings.comIndex = 4;
    link.serialSettings.byteGapMs = byteIntervalMs;
    return LineReopen(link, baud);
  }
  // After a request of requestSize bytes, writes reply[0, split), pauses pauseMs, then the rest.
  void answerSplit(size_t requestSize, std::vector<uint8_t> reply, size_t split, int pauseMs) {
    peer = std::thread([this, requestSize, reply, split, pauseMs] {
      if (pty.readExactly(requestSize, 10000).size() != requestSize)
        return;
      pty.write(std::vector<uint8_t>(reply.begin(), reply.begin() + static_cast<long>(split)));
      std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
      pty.write(std::vector<uint8_t>(reply.begin() + static_cast<long>(split), reply.end()));
    });
  }
  ~PtyCommLine() {
    if (peer.joinable())
      peer.join();
    dll.CloseComm();
    PortMap::reset();
  }
};
