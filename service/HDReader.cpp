#include "HDReader.h"

#include "HDEntryDecode.h"
#include "Tick.h"

namespace {
constexpr uint8_t kEntryMarker = 0xFC;
constexpr int kBlockHeader = 6; // id, sequence, rest length, marker, two unused bytes
} // namespace

void HDReadMachine::beginRead(const HDConfig &cfg, uint16_t readApp, int32_t from, int32_t to, bool chinese,
                              uint32_t nowMs, const QString &csvFolder) {
  cfg_ = &cfg;
  app = readApp;
  entryFrom = from;
  entryTo = to;
  lines.reset(csvFolder);
  lines.append(HDCsvHeader(cfg, readApp, chinese));
  recvEntryCnt = 0;
  startTick = nowMs;
  end = HDReadEnd::None;
  refusedCode = 0;
  misfitExpected = misfitReceived = 0;
  recovering_ = false;
  round_ = 0;
  gaps_.clear();
  queue_.clear();
  recovered_.clear();
  recoveredLines_.clear();
  // Entries are numbered from 1; the range is sent as typed.
  beginTransfer(qMax<int64_t>(from, 1), to);
  sentFrom_ = from;
}

void HDReadMachine::beginTransfer(int64_t from, int64_t to) {
  runFrom_ = from;
  runTo_ = to;
  lastEntry_ = from - 1;
  misfit_ = false;
  tryCnt = 0;
  state = kHDStateStarted;
  timerOn_ = true;
}

std::vector<HDEntryRun> HDReadMachine::missing() const {
  std::vector<HDEntryRun> runs;
  for (const Gap &g : gaps_) {
    int64_t next = g.run.first;
    for (auto it = recovered_.lower_bound(g.run.first); it != recovered_.end() && it->first <= g.run.last;
         ++it) {
      if (it->first > next)
        runs.push_back({next, it->first - 1});
      next = it->first + 1;
    }
    if (next <= g.run.last)
      runs.push_back({next, g.run.last});
  }
  return runs;
}

int64_t HDReadMachine::missingCount() const {
  int64_t n = 0;
  for (const HDEntryRun &r : missing())
    n += r.last - r.first + 1;
  return n;
}

bool HDReadMachine::mergeRecovered(QString &error) {
  // Entries merged before keep their key with no bytes left: they count as present.
  QList<HDCsvLines::Insertion> insertions;
  std::vector<int64_t> merging;
  int count = 0;
  for (const Gap &g : gaps_) {
    HDCsvLines::Insertion ins;
    ins.at = g.at;
    for (auto it = recovered_.lower_bound(g.run.first); it != recovered_.end() && it->first <= g.run.last;
         ++it) {
      if (it->second.isEmpty() && recoveredLines_[it->first] == 0)
        continue;
      ins.bytes += it->second;
      count += recoveredLines_[it->first];
      merging.push_back(it->first);
    }
    if (!ins.bytes.isEmpty())
      insertions.append(ins);
  }
  const bool ok = lines.insert(insertions, count, error);
  for (const int64_t entry : merging) {
    if (ok) {
      recovered_[entry].clear();
      recoveredLines_[entry] = 0;
    } else {
      // Not in the lines after all: missing.
      recovered_.erase(entry);
      recoveredLines_.erase(entry);
    }
  }
  return ok;
}

// The store said the transfer is over: note what it skipped at the end, then read again what is
// missing, run by run, for a few rounds.
void HDReadMachine::transferEnded() {
  if (!recovering_ && lastEntry_ < runTo_)
    gaps_.push_back({lines.byteSize(), {lastEntry_ + 1, runTo_}});
  nextRecoveryRead();
}

void HDReadMachine::nextRecoveryRead() {
  if (queue_.empty()) {
    if (round_ < timings.recoveryRounds)
      queue_ = missing();
    ++round_;
  }
  if (queue_.empty()) {
    recovering_ = false;
    state = kHDStateIdle;
    end = HDReadEnd::Complete;
    timerOn_ = false;
    return;
  }
  recovering_ = true;
  const HDEntryRun run = queue_.front();
  queue_.erase(queue_.begin());
  beginTransfer(run.first, run.last);
}

void HDReadMachine::endRead() {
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

uint32_t HDReadMachine::nextTickMs(uint32_t nowMs, uint32_t intervalMs) const {
  if (exchanging() || state == kHDStateStarted)
    return 0;
  if (state == kHDStateTerminateWait) {
    if (IsCollTimeOut(nowMs, startTick, timings.terminateWaitMs))
      return 0;
    const uint32_t leftMs = timings.terminateWaitMs - (nowMs - startTick); // modulo 2^32, like the tick
    return leftMs < intervalMs ? leftMs : intervalMs;
  }
  return intervalMs;
}

HDReadAction HDReadMachine::onTick(uint32_t nowMs) {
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
      if (recovering_) {
        // The store no longer answers: what is still missing stays missing.
        queue_.clear();
        round_ = timings.recoveryRounds;
        nextRecoveryRead();
        return {};
      }
      end = misfit_ && state != kHDStateSelect ? HDReadEnd::Misfit : HDReadEnd::GaveUp;
      state = kHDStateIdle;
      return {};
    }
    if (state == kHDStateSelect)
      return request(HDRequest({kHDSelectApp, appByte}));
    if (state == kHDStateStart) {
      lastBlockId = 0;
      nextSeq = 0;
      haveBlock_ = false;
      lastEntry_ = runFrom_ - 1;
      const uint32_t f = static_cast<uint32_t>(recovering_ ? runFrom_ : sentFrom_),
                     t = static_cast<uint32_t>(runTo_);
      return request(HDRequest({kHDStartTransfer, appByte, uint8_t(f >> 16), uint8_t(f >> 8), uint8_t(f),
                                uint8_t(t >> 16), uint8_t(t >> 8), uint8_t(t)}));
    }
    return request(HDRequest({kHDAcknowledge, 0}));
  default:
    state = kHDStateIdle;
    return {};
  }
}

void HDReadMachine::requestSent(bool ok, uint32_t nowMs) {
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

std::optional<HDStoreInfo> HDReadMachine::takeReply(const HDReply &reply) {
  if (!reply.any())
    return std::nullopt;
  if (reply.command == kHDCmdRequest) {
    if (reply.code() == 1 && state == kHDStateSelect) {
      tryCnt = 0;
      state = kHDStateStart;
      return std::nullopt;
    }
    std::optional<HDStoreInfo> info;
    if (reply.code() == 3)
      info = HDStoreInfo::from(reply);
    if (reply.code() == 3 && state == kHDStateAcknowledge) {
      transferEnded();
    } else if (state == kHDStateStart && reply.code() != 1) {
      // The start of a transfer is answered by a block; a reply instead is the store refusing
      // the range.
      if (recovering_) {
        nextRecoveryRead();
      } else {
        refusedCode = reply.code();
        state = kHDStateIdle;
        end = HDReadEnd::Refused;
        timerOn_ = false;
      }
    }
    return info;
  }
  if (reply.command == kHDCmdDataBlock && (state == kHDStateStart || state == kHDStateAcknowledge))
    acceptBlock(reply);
  return std::nullopt;
}

void HDReadMachine::acceptBlock(const HDReply &reply) {
  const std::vector<uint8_t> &d = reply.data;
  if (!cfg_ || app >= cfg_->apps.size())
    return;
  const uint32_t rest = d.size() > 2 ? d[2] : 0;
  if (d.size() < kBlockHeader || rest + 3 != d.size() || rest != cfg_->apps[app].totalBytes + 7u) {
    misfit_ = true;
    misfitExpected = cfg_->apps[app].totalBytes + 7 + 3;
    misfitReceived = static_cast<int>(d.size());
    return;
  }
  const uint8_t id = d[0], seq = d[1];
  if (haveBlock_ && id == lastBlockId && seq == lastSeq_) {
    // The same block again (our acknowledgement was lost): acknowledge it, add nothing.
    tryCnt = 0;
    state = kHDStateAcknowledge;
    return;
  }
  if (id != lastBlockId) {
    // Block ids follow one another (modulo 256): a jump means blocks were lost on the line.
    const int64_t entry = haveBlock_ ? lastEntry_ + static_cast<uint8_t>(id - lastBlockId) : runFrom_;
    if (!recovering_ && entry > lastEntry_ + 1 && lastEntry_ < runTo_)
      gaps_.push_back({lines.byteSize(), {lastEntry_ + 1, qMin(entry - 1, runTo_)}});
    lastEntry_ = entry;
    if (recovering_ && entry >= runFrom_ && entry <= runTo_)
      recovered_[entry]; // had, even when the block carries no entry line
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
  misfit_ = false;
  if (d[3] == kEntryMarker) {
    const QByteArray line =
        HDDecodeEntry(*cfg_, app, d.data() + kBlockHeader, static_cast<int>(d.size()) - kBlockHeader);
    if (!recovering_) {
      lines.append(line);
    } else if (lastEntry_ >= runFrom_ && lastEntry_ <= runTo_) {
      recovered_[lastEntry_] += line + "\r\n";
      ++recoveredLines_[lastEntry_];
    }
  }
  tryCnt = 0;
  state = kHDStateAcknowledge;
}

std::optional<HDStoreInfo> HDReadTick(HDReadMachine &m, HDLine &line, uint32_t nowMs) {
  const HDReadAction a = m.onTick(nowMs);
  if (a.kind == HDReadAction::Nothing)
    return std::nullopt;
  const bool ok = HDFrameSend(line, a.request);
  m.requestSent(ok, nowMs);
  if (!ok || a.kind != HDReadAction::SendReceive)
    return std::nullopt;
  return m.takeReply(HDReplyRead(line));
}
