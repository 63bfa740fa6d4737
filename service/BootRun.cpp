/*
 * Runs a boot-loader exchange as a step machine. Each public call takes the outcome of the
 * previous step, advances phase_, and returns the next step for the driver, while log lines and
 * display flags gather in events_ until takeEvents collects them. An upgrade opens the port at the
 * application rate, sends one handshake, reopens at the boot rate, repeats the handshake until a
 * usable reply, then sends the file packet by packet. A boot-info run asks for boot information in
 * place of those handshakes. Every path ends in finish, which adds the verdict message.
 */
#include "BootRun.h"

#include "ServiceExchange.h"
#include "UpgradeFileTexts.h"
#include "UpgradeFrame.h"

namespace {
// Value the last handshake reply byte must carry to show that the boot loader runs.
constexpr uint8_t kModeBootLoader = 2;
constexpr uint16_t kMaxSecondWord = 1024;
constexpr int kHandshakeDataSize = 6;
constexpr int kBootInfoDataSize = 14;
constexpr int kPacketReplyDataSize = 3;
constexpr int kMinUsableReply = 11; // replies of 10 bytes or fewer are never used

// Little-endian 16-bit read: bytes 0x34, 0x12 give 0x1234.
uint16_t le16(const uint8_t *p) {
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}
} // namespace

BootRun::BootRun(const BootRunSettings &settings, UpgradePlan &plan, const QByteArray &file)
    : settings_(settings), plan_(plan), file_(file) {}

void BootRun::say(const char *zh, const char *en, MsgKind kind) {
  events_.messages.emplace_back(ServiceText(settings_.chinese, zh, en), kind);
}

// Moves the queued events out and leaves an empty set, so each change is reported once.
BootRunEvents BootRun::takeEvents() {
  BootRunEvents taken = std::move(events_);
  events_ = BootRunEvents();
  return taken;
}

BootRunStep BootRun::reopen(uint32_t baud) {
  BootRunStep step;
  step.kind = BootRunStep::Kind::Reopen;
  step.baud = baud;
  return step;
}

BootRunStep BootRun::exchange(uint8_t command, std::vector<uint8_t> data) {
  BootRunStep step;
  step.kind = BootRunStep::Kind::Exchange;
  step.command = command;
  step.data = std::move(data);
  return step;
}

// The handshake is built before the checks, so the same bytes serve the first and every later
// handshake; a size of 0x012345 gives 45 23 01 00 00 00.
BootRunStep BootRun::start(uint32_t tick) {
  startTick_ = tick;
  events_.timeConsume = true;
  // The handshake carries the file size (0 when none is loaded), low byte first, then two zeros.
  const uint32_t size = plan_.fileSizeBytes;
  handshake_ = {static_cast<uint8_t>(size),
                static_cast<uint8_t>(size >> 8),
                static_cast<uint8_t>(size >> 16),
                static_cast<uint8_t>(size >> 24),
                0,
                0};
  // Only an upgrade needs a loaded file; a boot-info run goes on with a zero size.
  if (settings_.kind == BootRunKind::Upgrade && plan_.fileSizeBytes == 0) {
    say("请装载正确的升级文件!", "Please load the correct upgrade file!", MsgKind::Red);
    return finish(false);
  }
  if (!settings_.portSet) {
    say("请打开端口!", "Please open the port!", MsgKind::Red);
    return finish(false);
  }
  phase_ = Phase::AppOpen;
  return reopen(settings_.appBaud);
}

BootRunStep BootRun::refuseNoLibrary(uint32_t tick) {
  startTick_ = tick;
  events_.timeConsume = true;
  events_.messages.emplace_back(ServiceStatusText(ServiceStatus::NoLibrary, settings_.chinese), MsgKind::Red);
  return finish(false);
}

// Only the AppOpen reopen is at the application rate; the boot-rate reopen starts the try count
// afresh.
BootRunStep BootRun::reopened(bool open) {
  if (!open) {
    say("端口打开失败!", "Port open failed!", MsgKind::Red);
    return finish(false);
  }
  if (phase_ == Phase::AppOpen) {
    // Asks the application firmware to start its boot loader.
    phase_ = Phase::FirstHandshake;
    return exchange(kUpgradeCmdHandshake, handshake_);
  }
  phase_ = Phase::Handshake;
  retryCnt_ = 0;
  return nextTry();
}

BootRunStep BootRun::sendFailed() {
  say("发送数据失败!", "Failed to send data!", MsgKind::Red);
  if (phase_ == Phase::Packets) {
    events_.progress = true;
    events_.timeConsume = true;
  }
  return finish(false);
}

// Each call spends one try, so after kBootRunTries tries without a usable reply the next call
// fails the run.
BootRunStep BootRun::nextTry() {
  if (retryCnt_ >= kBootRunTries)
    return finish(false);
  events_.timeConsume = true;
  ++retryCnt_;
  if (settings_.kind == BootRunKind::Upgrade)
    return exchange(kUpgradeCmdHandshake, handshake_);
  return exchange(kUpgradeCmdBootInfo, {});
}

BootRunStep BootRun::replied(const uint8_t *reply, int count, int lengthPos) {
  switch (phase_) {
  // The first handshake's reply is not checked: any outcome, even none, moves on to the boot-rate
  // reopen, and only a non-empty reply logs the send as successful.
  case Phase::FirstHandshake:
    if (count > 0)
      say("发送数据成功!", "Send data successfully!", MsgKind::Green);
    phase_ = Phase::BootOpen;
    return reopen(settings_.bootBaud);
  case Phase::Handshake: {
    // Data bytes present between the length field and the CRC.
    const int available = count > 0 ? count - 2 - (lengthPos + 2) : 0;
    const uint8_t *data = count > 0 ? reply + lengthPos + 2 : nullptr;
    if (settings_.kind == BootRunKind::Upgrade)
      return handshakeReply(data, available, count);
    return bootInfoReply(data, available, count);
  }
  case Phase::Packets:
    return packetReply(reply, count, lengthPos);
  // These phases expect no reply, so a reply in any of them fails the run.
  case Phase::Idle:
  case Phase::AppOpen:
  case Phase::BootOpen:
  case Phase::Done:
    break;
  }
  return finish(false);
}

BootRunStep BootRun::handshakeReply(const uint8_t *data, int available, int count) {
  // A short reply, or values out of range below, costs a try instead of ending the run.
  if (count < kMinUsableReply || available < kHandshakeDataSize)
    return nextTry();
  const uint16_t packetSize = le16(data + 1);
  const uint16_t secondWord = le16(data + 3);
  if (secondWord < 1 || secondWord > kMaxSecondWord || packetSize > kUpgradeMaxPktData)
    return nextTry();
  // The packet size reaches the plan before the status bytes are checked, so planLabels can be set
  // even when the run then fails.
  const PktSetResult set = UpgradePktSet(plan_, packetSize);
  if (set == PktSetResult::Set)
    events_.planLabels = true;
  if (data[0] != 0) {
    say("不可升级!", "Not upgradeable!", MsgKind::Red);
    return finish(false);
  }
  if (data[5] != kModeBootLoader) {
    say("系统没有运行在 bootloader 中!", "The system is not running in bootloader!", MsgKind::Red);
    return finish(false);
  }
  if (set == PktSetResult::TooManyPackets) {
    events_.messages.emplace_back(UpgradeLoadStatusText(UpgradeLoadStatus::TooManyPackets, settings_.chinese),
                                  MsgKind::Red);
    return finish(false);
  }
  phase_ = Phase::Packets;
  plan_.curPkt = 0;
  return sendPacket();
}

BootRunStep BootRun::bootInfoReply(const uint8_t *data, int available, int count) {
  if (count < kMinUsableReply || available < kBootInfoDataSize)
    return nextTry();
  // Four little-endian bytes make the boot version, then two the hardware version and eight the
  // project number: 14 bytes, as kBootInfoDataSize requires.
  bootInfo_.bootVersion = static_cast<uint32_t>(data[0] | data[1] << 8 | data[2] << 16) | uint32_t(data[3])
                                                                                              << 24;
  bootInfo_.hardwareVersion = le16(data + 4);
  bootInfo_.projNum = QByteArray(reinterpret_cast<const char *>(data + 6), 8);
  events_.bootInfo = true;
  return finish(true);
}

// The payload is the packet number counted from 1, low byte first, then the file slice; with
// pktSize 256, curPkt 2 sends packet 3 from file byte 512.
BootRunStep BootRun::sendPacket() {
  const bool last = plan_.curPkt + 1 == plan_.pktCnt;
  const uint32_t size = last ? plan_.lastPktSize : plan_.pktSize;
  const uint32_t offset = uint32_t(plan_.curPkt) * plan_.pktSize;
  if (offset + size > static_cast<uint32_t>(file_.size()))
    return finish(false); // the plan no longer matches the file; never send past its end
  const uint16_t number = static_cast<uint16_t>(plan_.curPkt + 1);
  std::vector<uint8_t> data;
  data.reserve(size + 2);
  data.push_back(static_cast<uint8_t>(number & 0xFF));
  data.push_back(static_cast<uint8_t>(number >> 8));
  const auto *bytes = reinterpret_cast<const uint8_t *>(file_.constData()) + offset;
  data.insert(data.end(), bytes, bytes + size);
  return exchange(kUpgradeCmdPacket, std::move(data));
}

BootRunStep BootRun::packetReply(const uint8_t *reply, int count, int lengthPos) {
  bool failedExchange = true;
  bool fatal = false;
  // Fixed frame bytes are the head plus two CRC bytes; the reply must be exactly that plus three
  // data bytes.
  const int frameFixed = UpgradeFrameHead(settings_.withAdr) + 2;
  if (count >= kMinUsableReply && UpgradeFrameDataLength(reply, lengthPos) == kPacketReplyDataSize &&
      count == kPacketReplyDataSize + frameFixed) {
    const uint8_t *data = reply + lengthPos + 2;
    // A reply for another packet number, or a status above 5, counts as a failed exchange and the
    // same packet is sent again.
    if (le16(data) == plan_.curPkt + 1) {
      switch (data[2]) {
      case 0:
      case 1:
        ++plan_.curPkt;
        failedExchange = false;
        break;
      case 2:
        say("项目细分号不一致!", "Inconsistent project subdivision number!", MsgKind::Red);
        fatal = true;
        break;
      case 3:
        say("硬件版本号不一致!", "Inconsistent Hardware version number!", MsgKind::Red);
        fatal = true;
        break;
      case 4:
        say("文件头校验错误!", "File header check error!", MsgKind::Red);
        fatal = true;
        break;
      case 5:
        say("升级文件校验错误!", "Upgrade file verification error!", MsgKind::Red);
        fatal = true;
        break;
      default:
        break;
      }
    }
  }
  // retryCnt_ is never reset during the transfer, so the handshake tries and every packet share
  // one budget.
  if (failedExchange && !fatal)
    ++retryCnt_;
  events_.progress = true;
  events_.timeConsume = true;
  if (fatal || retryCnt_ >= kBootRunTries)
    return finish(false);
  // Success once the reply to the last packet has moved curPkt up to pktCnt.
  if (plan_.curPkt >= plan_.pktCnt)
    return finish(true);
  return sendPacket();
}

BootRunStep BootRun::finish(bool succeeded) {
  // phase_ becomes Done, so any later replied call also ends in failure.
  phase_ = Phase::Done;
  if (settings_.kind == BootRunKind::Upgrade) {
    if (succeeded)
      say("升级成功!", "Upgrade successful!", MsgKind::Green);
    else
      say("升级失败!", "Upgrade failed!", MsgKind::Red);
  } else {
    if (succeeded)
      say("获取Boot信息成功!", "Get boot information successfully!", MsgKind::Green);
    else
      say("获取Boot信息失败!", "Get boot information failed!", MsgKind::Red);
  }
  BootRunStep step;
  step.kind = BootRunStep::Kind::End;
  step.succeeded = succeeded;
  return step;
}
