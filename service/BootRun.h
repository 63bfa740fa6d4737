#pragma once
// The two boot-loader runs of the upgrade page as a step machine: "Get Boot information" and
// "Upgrade start". The machine decides; its driver (BootRunExecute) reopens the port, sends and
// receives, and feeds each outcome back with the next call. Every run ends with its verdict
// message; the driver then reopens the port at the application rate.
#include "ServiceHost.h"
#include "UpgradePackets.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <utility>
#include <vector>

enum class BootRunKind { BootInfo, Upgrade };

// What the driver does next.
struct BootRunStep {
  enum class Kind { Reopen, Exchange, End };
  Kind kind = Kind::End;
  uint32_t baud = 0;         // Reopen: the rate
  uint8_t command = 0;       // Exchange: the command and its data
  std::vector<uint8_t> data; //
  bool succeeded = false;    // End: the verdict
};

// What the page shows after a step.
struct BootRunEvents {
  std::vector<std::pair<QString, MsgKind>> messages; // upgrade log lines, in order
  bool timeConsume = false;                          // elapsed-time label
  bool planLabels = false;                           // file information labels (packet size set)
  bool progress = false;                             // current packet label and progress bar
  bool bootInfo = false;                             // the boot information labels
};

struct BootInfoData {
  uint32_t bootVersion = 0;
  uint16_t hardwareVersion = 0;
  QByteArray projNum; // 8 bytes as received
};

struct BootRunSettings {
  BootRunKind kind = BootRunKind::Upgrade;
  bool chinese = false;
  bool portSet = false; // a port was chosen (the serial settings hold values)
  uint32_t appBaud = 9600;
  uint32_t bootBaud = 115200;
  bool withAdr = true; // frames carry the address byte
};

constexpr int kBootRunTries = 10; // the try budget

class BootRun {
public:
  // plan and file are the loaded upgrade file's (file is sent whole, cut into packets).
  BootRun(const BootRunSettings &settings, UpgradePlan &plan, const QByteArray &file);

  BootRunStep start(uint32_t tick);
  // The Comm library is not loaded: the run ends at once with its failure.
  BootRunStep refuseNoLibrary(uint32_t tick);
  BootRunStep reopened(bool open);
  BootRunStep sendFailed();
  // A checked reply (count 0: none usable) with the index of its length field.
  BootRunStep replied(const uint8_t *reply, int count, int lengthPos);

  BootRunEvents takeEvents();
  uint32_t startTick() const { return startTick_; }
  uint16_t retryCnt() const { return retryCnt_; }
  const BootInfoData &bootInfo() const { return bootInfo_; }

private:
  enum class Phase { Idle, AppOpen, FirstHandshake, BootOpen, Handshake, Packets, Done };

  void say(const char *zh, const char *en, MsgKind kind);
  BootRunStep reopen(uint32_t baud);
  BootRunStep exchange(uint8_t command, std::vector<uint8_t> data);
  BootRunStep nextTry();
  BootRunStep handshakeReply(const uint8_t *data, int available, int count);
  BootRunStep bootInfoReply(const uint8_t *data, int available, int count);
  BootRunStep packetReply(const uint8_t *reply, int count, int lengthPos);
  BootRunStep sendPacket();
  BootRunStep finish(bool succeeded);

  BootRunSettings settings_;
  UpgradePlan &plan_;
  const QByteArray &file_;
  Phase phase_ = Phase::Idle;
  uint32_t startTick_ = 0;
  uint16_t retryCnt_ = 0;
  std::vector<uint8_t> handshake_;
  BootInfoData bootInfo_;
  BootRunEvents events_;
};
