#include "HDReader.h"

#include "HDEntryDecode.h"
#include "Tick.h"

namespace {
constexpr uint8_t kEntryMarker = 0xFC;
constexpr int kBlockHeader = 6; // id, sequence, rest length, marker, two unused bytes
} // namespace

void HDReadMachine::Start(const HDConfig &cfg, uint16_t readApp, int32_t from, int32_t to, bool chinese,
                          uint32_t nowMs, const QString &csvFolder) {
  cfg_ = &cfg;
  app = readApp;
  entryFrom = from;
  entryTo = to;
  lines.reset(csvFolder);
  lines.append(HD_CsvHeader(cfg, readApp, chinese));
  recvEntryCnt = 0;
  tryCnt = 0;
  startTick = nowMs;
  end = HDReadEnd::None;
  state = kHDStateStarted;
  timerOn_ = true;
}

void HDReadMachine::Stop() {
  state = kHDStateIdle;
  timerOn_ = false;
}

HDReadAction HDReadMachine::request(std::vector<uint8_t> data) {
  HDReadAction a;
  a.kind = HDReadAction::SendReceive;
  a.request = std::move(data);
  ++tryCnt;
  return a;
}

HDReadAction HDReadMachine::Tick(uint32_t nowMs) {
  timerOn_ = false;
  const uint8_t appByte = static_cast<uint8_t>(app);
  switch (state) {
  case kHDStateStarted:
    tryCnt = 0;
    state = kHDStateTerminate;
    timerOn_ = true;
    return {};
  case kHDStateTerminate: {
    HDReadAction a;
    a.kind = HDReadAction::Send;
    a.request = HDRequest({kHDTerminate});
    return a;
  }
  case kHDStateTerminateWait:
    if (IsCollTimeOut(nowMs, startTick, timings.terminateWaitMs))
      state = kHDStateSelect;
    timerOn_ = true;
    return {};
  case kHDStateSelect:
  case kHDStateStart:
  case kHDStateAcknowledge:
    if (tryCnt >= timings.tries) {
      state = kHDStateIdle;
      end = HDReadEnd::GaveUp;
      return {};
    }
    if (state == kHDStateSelect)
      return request(HDRequest({kHDSelectApp, appByte}));
    if (state == kHDStateStart) {
      lastBlockId = 0;
      nextSeq = 0;
      haveBlock_ = false;
      const uint32_t f = static_cast<uint32_t>(entryFrom), t = static_cast<uint32_t>(entryTo);
      return request(HDRequest({kHDStartTransfer, appByte, uint8_t(f >> 16), uint8_t(f >> 8), uint8_t(f),
                                uint8_t(t >> 16), uint8_t(t >> 8), uint8_t(t)}));
    }
    return request(HDRequest({kHDAcknowledge, 0}));
  default:
    state = kHDStateIdle;
    return {};
  }
}

void HDReadMachine::Sent(bool ok, uint32_t nowMs) {
  if (!ok) {
    state = kHDStateIdle;
    end = HDReadEnd::SendFailed;
    timerOn_ = false;
    return;
  }
  if (state == kHDStateTerminate) {
    state = kHDStateTerminateWait;
    startTick = nowMs;
  }
  timerOn_ = true;
}

std::optional<HDStoreInfo> HDReadMachine::Reply(const HDReply &reply) {
  if (!reply.any())
    return std::nullopt;
  if (reply.command == kHDCmdRequest) {
    if (reply.code() == 1 && state == kHDStateSelect) {
      tryCnt = 0;
      state = kHDStateStart;
      return std::nullopt;
    }
    if (reply.code() == 3) {
      std::optional<HDStoreInfo> info = HDStoreInfo::from(reply);
      if (state == kHDStateAcknowledge) {
        state = kHDStateIdle;
        end = HDReadEnd::Complete;
        timerOn_ = false;
      }
      return info;
    }
    return std::nullopt;
  }
  if (reply.command == kHDCmdDataBlock && (state == kHDStateStart || state == kHDStateAcknowledge))
    acceptBlock(reply);
  return std::nullopt;
}

void HDReadMachine::acceptBlock(const HDReply &reply) {
  const std::vector<uint8_t> &d = reply.data;
  if (!cfg_ || app >= cfg_->apps.size() || d.size() < kBlockHeader)
    return;
  const uint32_t rest = d[2];
  if (rest + 3 != d.size() || rest != cfg_->apps[app].totalBytes + 7)
    return;
  const uint8_t id = d[0], seq = d[1];
  if (haveBlock_ && id == lastBlockId && seq == lastSeq_) {
    // The same block again (our acknowledgement was lost): acknowledge it, add nothing.
    tryCnt = 0;
    state = kHDStateAcknowledge;
    return;
  }
  if (id != lastBlockId) {
    lastBlockId = id;
    nextSeq = 0;
    ++recvEntryCnt;
  } else if (seq == nextSeq) {
    ++nextSeq;
  } else {
    return;
  }
  haveBlock_ = true;
  lastSeq_ = seq;
  if (d[3] == kEntryMarker)
    lines.append(
        HD_EntryDecode(*cfg_, app, d.data() + kBlockHeader, static_cast<int>(d.size()) - kBlockHeader));
  tryCnt = 0;
  state = kHDStateAcknowledge;
}

std::optional<HDStoreInfo> HDReadTick(HDReadMachine &m, HDLine &line, uint32_t nowMs) {
  const HDReadAction a = m.Tick(nowMs);
  if (a.kind == HDReadAction::Nothing)
    return std::nullopt;
  const bool ok = HD_RS485FormatSend(line, a.request);
  m.Sent(ok, nowMs);
  if (!ok || a.kind != HDReadAction::SendReceive)
    return std::nullopt;
  return m.Reply(HD_RS485FormatReceive(line));
}
