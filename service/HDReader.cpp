#include "HDReader.h"

#include "HDEntryDecode.h"
#include "Tick.h"

namespace {
constexpr uint8_t kEntryMarker = 0xFC;
constexpr int kBlockHeader = 6;           // id, sequence, rest length, marker, two unused bytes
constexpr uint32_t kEntryMask = 0xFFFFFF; // entry numbers travel as 24 bits
} // namespace

void HDReadMachine::beginRead(const HDConfig &cfg, uint16_t readApp, int32_t from, int32_t to, bool chinese,
                              uint32_t nowMs, const QString &csvFolder) {
  cfg_ = &cfg;
  app = readApp;
  entryFrom = from;
  entryTo = to;
  sentFrom_ = static_cast<uint32_t>(from) & kEntryMask;
  sentTo_ = static_cast<uint32_t>(to) & kEntryMask;
  lines.reset(csvFolder);
  lines.append(HDCsvHeader(cfg, readApp, chinese));
  recvEntryCnt = 0;
  startTick = elapsedFromTick = nowMs;
  end = HDReadEnd::None;
  refusedCode = 0;
  misfitExpected = misfitReceived = 0;
  held_ = 0;
  lastRaw_.clear();
  endAt_ = 0;
  stretches_.clear();
  recovering_ = false;
  stretch_ = 0;
  attempts_ = 0;
  anchored_ = false;
  unresolved_ = false;
  window_.clear();
  insertions_.clear();
  found_ = 0;
  mergeFailed_ = false;
  beginTransfer(sentFrom_, sentTo_);
}

void HDReadMachine::beginTransfer(int64_t from, int64_t to) {
  runFrom_ = from;
  runTo_ = to;
  misfit_ = false;
  tryCnt = 0;
  state = kHDStateStarted;
  timerOn_ = true;
}

bool HDReadMachine::missingPlacesKnown() const {
  // Known only when every stretch before the last was placed and the last one lost the end of
  // the range with nothing held after its anchor: the missing entries are then the range's last.
  return !mergeFailed_ && missingCount() > 0 && stretch_ + 1 == stretches_.size() &&
         stretches_[stretch_].last && stretches_[stretch_].after.empty();
}

std::vector<HDEntryRun> HDReadMachine::missing() const {
  if (!missingPlacesKnown())
    return {};
  return {{int64_t(sentTo_) - missingCount() + 1, int64_t(sentTo_)}};
}

bool HDReadMachine::mergeRecovered(QString &error) {
  if (insertions_.empty())
    return true;
  QList<HDCsvLines::Insertion> merged;
  int count = 0;
  for (const Insertion &ins : insertions_) {
    if (!merged.isEmpty() && merged.last().at == ins.at)
      merged.last().bytes += ins.bytes;
    else
      merged.append({ins.at, ins.bytes});
    count += ins.lines;
  }
  insertions_.clear();
  const bool ok = lines.insert(merged, count, error);
  if (!ok) {
    // Not in the lines after all: missing, and the places of what is missing are no longer
    // known from the stretches.
    found_ -= count;
    mergeFailed_ = true;
  }
  recvEntryCnt = static_cast<int32_t>(held_ + found_);
  return ok;
}

// An acknowledgement brought no new block: one block at most was lost here.
void HDReadMachine::noteFailure() {
  if (recovering_)
    return;
  if (!stretches_.empty() && stretches_.back().after.size() < stretches_.back().wanted()) {
    ++stretches_.back().failures; // still close to the last such place: one stretch
    return;
  }
  Stretch s;
  s.pos = held_;
  s.anchor = lastRaw_;
  s.failures = 1;
  stretches_.push_back(std::move(s));
}

// The store said the first transfer is over. Whole: done. Short: the stretches where blocks may
// have been lost are read again in order, the end of the range last.
void HDReadMachine::transferEnded() {
  endAt_ = lines.byteSize();
  recvEntryCnt = static_cast<int32_t>(held_);
  if (held_ >= askedCount()) {
    finish();
    return;
  }
  if (stretches_.empty() || stretches_.back().after.size() >= stretches_.back().wanted()) {
    Stretch s; // the store ended early without a lost block: the end of the range is missing
    s.pos = held_;
    s.anchor = lastRaw_;
    stretches_.push_back(std::move(s));
  }
  stretches_.back().last = true;
  stretch_ = 0;
  attempts_ = 0;
  nextWindow();
}

void HDReadMachine::nextWindow() {
  if (unresolved_ || held_ + found_ >= askedCount() || stretch_ >= stretches_.size()) {
    finish();
    return;
  }
  const Stretch &s = stretches_[stretch_];
  // From the entry held before the stretch, whose number is certain once every stretch before it
  // has been placed, over the blocks that may have been lost and the entries held after them.
  anchored_ = s.pos > 0;
  const int64_t from = int64_t(sentFrom_) + (anchored_ ? s.pos - 1 + found_ : 0);
  const int64_t length = (anchored_ ? 1 : 0) + s.failures + static_cast<int64_t>(s.after.size());
  const int64_t to = s.last ? int64_t(sentTo_) : qMin<int64_t>(sentTo_, from + length - 1);
  window_.clear();
  recovering_ = true;
  beginTransfer(from, to);
}

// A read of a stretch again ended; `whole`: it brought every entry it asked for.
void HDReadMachine::windowEnded(bool whole) {
  const Stretch &s = stretches_[stretch_];
  if (!whole) {
    if (++attempts_ >= timings.recoveryRounds)
      unresolved_ = true;
    nextWindow();
    return;
  }
  // The entries read again must begin with the anchor and hold every entry held after it, in
  // order; those they hold besides go in before the held entry that follows them.
  bool fits = !anchored_ || (!window_.empty() && window_.front().first == s.anchor);
  std::vector<Insertion> ins;
  Insertion pending;
  size_t held = 0;
  for (size_t k = anchored_ ? 1 : 0; fits && k < window_.size(); ++k) {
    if (held < s.after.size() && window_[k].first == s.after[held].raw) {
      if (pending.lines) {
        pending.at = s.after[held].at;
        ins.push_back(pending);
        pending = Insertion();
      }
      ++held;
    } else {
      pending.bytes += window_[k].second + "\r\n";
      ++pending.lines;
    }
  }
  if (!fits || held < s.after.size()) {
    unresolved_ = true; // they do not line up: the places are not known
    nextWindow();
    return;
  }
  // Past the last entry held in the stretch come the entries held after it, unless the stretch
  // runs to the end of the range.
  if (s.last && pending.lines) {
    pending.at = endAt_;
    ins.push_back(pending);
  }
  for (const Insertion &i : ins) {
    insertions_.push_back(i);
    found_ += i.lines;
  }
  recvEntryCnt = static_cast<int32_t>(held_ + found_);
  ++stretch_;
  attempts_ = 0;
  nextWindow();
}

void HDReadMachine::finish() {
  recovering_ = false;
  recvEntryCnt = static_cast<int32_t>(held_ + found_);
  state = kHDStateIdle;
  end = HDReadEnd::Complete;
  timerOn_ = false;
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
    if (state == kHDStateAcknowledge && tryCnt > 0)
      noteFailure(); // the last acknowledgement brought nothing
    if (tryCnt >= timings.tries) {
      if (recovering_) {
        // The store no longer answers: what is still missing stays missing.
        unresolved_ = true;
        nextWindow();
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
      window_.clear(); // a start again begins the transfer again
      const uint32_t f = static_cast<uint32_t>(runFrom_), t = static_cast<uint32_t>(runTo_);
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
    if (!recovering_)
      elapsedFromTick = nowMs; // the time shown runs from here, across the reads again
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
      if (recovering_)
        windowEnded(static_cast<int64_t>(window_.size()) == runTo_ - runFrom_ + 1);
      else
        transferEnded();
    } else if (state == kHDStateStart && reply.code() != 1) {
      // The start of a transfer is answered by a block; a reply instead is the store refusing
      // the range.
      if (recovering_) {
        unresolved_ = true;
        nextWindow();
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
    // The same block again (our acknowledgement was lost, or a late answer came in place of this
    // exchange's own): acknowledge it, add nothing. The next block may have been lost here.
    if (state == kHDStateAcknowledge)
      noteFailure();
    tryCnt = 0;
    state = kHDStateAcknowledge;
    return;
  }
  if (id != lastBlockId) {
    lastBlockId = id;
    nextSeq = 0;
  } else if (seq == nextSeq) {
    ++nextSeq;
  } else {
    return;
  }
  haveBlock_ = true;
  lastSeq_ = seq;
  misfit_ = false;
  if (d[3] == kEntryMarker) {
    const int size = static_cast<int>(d.size()) - kBlockHeader;
    const QByteArray raw(reinterpret_cast<const char *>(d.data()) + kBlockHeader, size);
    const QByteArray line = HDDecodeEntry(*cfg_, app, d.data() + kBlockHeader, size);
    if (recovering_) {
      window_.emplace_back(raw, line);
    } else {
      if (!stretches_.empty() && stretches_.back().after.size() < stretches_.back().wanted())
        stretches_.back().after.push_back({raw, lines.byteSize()});
      lines.append(line);
      lastRaw_ = raw;
      recvEntryCnt = static_cast<int32_t>(++held_);
    }
  }
  tryCnt = 0;
  state = kHDStateAcknowledge;
}

std::optional<HDStoreInfo> HDReadTick(HDReadMachine &m, HDLine &line, uint32_t nowMs,
                                      const std::function<void()> &whileSent) {
  const HDReadAction a = m.onTick(nowMs);
  if (a.kind == HDReadAction::Nothing)
    return std::nullopt;
  const bool ok = HDFrameSend(line, a.request);
  m.requestSent(ok, nowMs);
  if (!ok || a.kind != HDReadAction::SendReceive)
    return std::nullopt;
  if (whileSent)
    whileSent();
  return m.takeReply(HDReplyRead(line));
}
