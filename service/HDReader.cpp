#include "HDReader.h"

#include "HDEntryDecode.h"
#include "Tick.h"

namespace {
constexpr uint8_t kEntryMarker = 0xFC;
constexpr int kBlockHeader = 6; // id, sequence, rest length, marker, two unused bytes
constexpr uint8_t kReplyApp = 1;
constexpr uint8_t kReplyStore = 3;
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
  startTick = elapsedFromTick = nowMs;
  end = HDReadEnd::None;
  refusedCode = 0;
  misfitExpected = misfitReceived = 0;
  asked_ = to >= from ? int64_t(to) - from + 1 : 0;
  certain_ = 0;
  markerless_.clear();
  base_ = Base::Unknown;
  selectNeeded_ = true;
  firstTransfer_ = true;
  goBacks_ = 0;
  misfit_ = false;
  if (!HDEntryNumberFits(from) || !HDEntryNumberFits(to)) {
    // No request could carry the range; the caller refuses it before it gets here.
    state = kHDStateIdle;
    timerOn_ = false;
    return;
  }
  noProgress_ = 1; // the first transfer is the first try
  beginTransfer(Purpose::Read, from, to, 0);
}

void HDReadMachine::beginTransfer(Purpose purpose, int64_t from, int64_t to, int64_t skip) {
  purpose_ = purpose;
  runFrom_ = from;
  runTo_ = to;
  skip_ = skip;
  runBlocks_ = 0;
  haveBlock_ = false;
  lastBlockId = 0;
  tryCnt = 0;
  state = kHDStateStarted;
  timerOn_ = true;
}

std::vector<HDEntryRun> HDReadMachine::missing() const {
  if (!missingPlacesKnown())
    return {};
  std::vector<HDEntryRun> runs;
  for (const HDEntryRun &r : markerless_)
    runs.push_back({entryFrom + r.first, entryFrom + r.last});
  if (certain_ < asked_)
    runs.push_back({entryFrom + certain_, entryTo});
  return runs;
}

void HDReadMachine::finish(HDReadEnd how) {
  state = kHDStateIdle;
  end = how;
  timerOn_ = false;
}

void HDReadMachine::endRead() {
  state = kHDStateIdle;
  timerOn_ = false;
}

// The current transfer is given up: a new one starts from the first entry whose place is not
// certain. Before the first such start with entries held, a one-entry transfer of the range's
// first entry tells whether counting from the range's first entry is right.
void HDReadMachine::irregular() {
  if (asked_ > 0 && certain_ >= asked_) {
    finish(HDReadEnd::Complete); // every asked entry is in place: what came after does not matter
    return;
  }
  if (noProgress_ >= timings.tries) {
    finish(misfit_ ? HDReadEnd::Misfit : HDReadEnd::NoProgress);
    return;
  }
  ++noProgress_;
  ++goBacks_;
  const int64_t first = entryFrom, last = entryTo;
  if (certain_ == 0)
    beginTransfer(Purpose::Read, first, last, 0);
  else if (base_ == Base::Unknown)
    beginTransfer(Purpose::Probe, first, first, 0);
  else if (base_ == Base::AtFirst)
    beginTransfer(Purpose::Read, first + certain_, last, 0);
  else
    beginTransfer(Purpose::Read, first, last, certain_);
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
      state = selectNeeded_ ? kHDStateSelect : kHDStateStart;
    timerOn_ = true;
    return {};
  case kHDStateSelect:
    if (tryCnt >= timings.tries) {
      finish(HDReadEnd::NoSelect);
      return {};
    }
    return request(HDRequest({kHDSelectApp, appByte}));
  case kHDStateStart: {
    const uint32_t f = static_cast<uint32_t>(runFrom_), t = static_cast<uint32_t>(runTo_);
    return request(HDRequest({kHDStartTransfer, appByte, uint8_t(f >> 16), uint8_t(f >> 8), uint8_t(f),
                              uint8_t(t >> 16), uint8_t(t >> 8), uint8_t(t)}));
  }
  case kHDStateAcknowledge:
    return request(HDRequest({kHDAcknowledge, 0}));
  default:
    state = kHDStateIdle;
    return {};
  }
}

void HDReadMachine::requestSent(bool ok, uint32_t nowMs) {
  if (!ok) {
    finish(HDReadEnd::SendFailed);
    return;
  }
  if (state == kHDStateTerminate) {
    state = kHDStateTerminateWait;
    startTick = nowMs;
    if (firstTransfer_)
      elapsedFromTick = nowMs; // the time shown runs from here, across every new transfer
  }
  timerOn_ = true;
}

std::optional<HDStoreInfo> HDReadMachine::takeReply(const HDReply &reply, bool alone) {
  std::optional<HDStoreInfo> info;
  const bool answer = reply.any() && reply.command == kHDCmdRequest;
  if (answer && reply.code() == kReplyStore)
    info = HDStoreInfo::from(reply);
  if (state == kHDStateSelect) {
    if (answer && reply.code() == kReplyApp) {
      tryCnt = 0;
      selectNeeded_ = false;
      state = kHDStateStart;
    }
    return info; // anything else: the select goes out again, up to its tries
  }
  if (state != kHDStateStart && state != kHDStateAcknowledge)
    return info;
  if (state == kHDStateStart)
    firstTransfer_ = false;
  if (!alone)
    irregular(); // more than one answer on the line: which one is this exchange's is not known
  else if (reply.any() && reply.command == kHDCmdDataBlock)
    takeBlock(reply);
  else if (answer)
    storeAnswered(reply.code());
  else
    irregular(); // nothing in time, a bad or cut frame, bytes around a frame, another command
  return info;
}

void HDReadMachine::takeBlock(const HDReply &reply) {
  const std::vector<uint8_t> &d = reply.data;
  const uint32_t total = cfg_ && app < cfg_->apps.size() ? cfg_->apps[app].totalBytes : 0;
  const uint32_t rest = d.size() > 2 ? d[2] : 0;
  if (d.size() < kBlockHeader || rest + 3 != d.size() || rest != total + 7u) {
    misfit_ = true;
    misfitExpected = static_cast<int>(total) + 7 + 3;
    misfitReceived = static_cast<int>(d.size());
    irregular();
    return;
  }
  const uint8_t id = d[0];
  // A block with the last block's id is that block again (the store did not take our
  // acknowledgement, or the line brought an old answer); a block past the transfer's count is
  // none the transfer asked for. Either way what comes next has no certain place.
  if ((haveBlock_ && id == lastBlockId) || runBlocks_ >= runTo_ - runFrom_ + 1) {
    irregular();
    return;
  }
  haveBlock_ = true;
  lastBlockId = id;
  ++runBlocks_;
  if (purpose_ == Purpose::Probe) {
    base_ = Base::AtFirst; // the store holds the range's first entry: count from it
    irregular();
    return;
  }
  state = kHDStateAcknowledge;
  if (runBlocks_ <= skip_)
    return; // an entry already held, sent again because the transfer started at the range's first
  const int64_t offset = certain_++;
  noProgress_ = 0;
  misfit_ = false;
  if (d[3] == kEntryMarker) {
    lines.append(HDDecodeEntry(*cfg_, app, d.data() + kBlockHeader, static_cast<int>(d.size()) - kBlockHeader));
    ++recvEntryCnt;
  } else if (!markerless_.empty() && markerless_.back().last + 1 == offset) {
    markerless_.back().last = offset;
  } else {
    markerless_.push_back({offset, offset});
  }
}

// A reply in place of a block: the store has nothing (more) to send for the range.
void HDReadMachine::storeAnswered(uint8_t code) {
  if (state == kHDStateStart) {
    if (code == kReplyApp) {
      irregular();
    } else if (purpose_ == Purpose::Probe) {
      base_ = Base::Later; // the store's entries begin after the range's first
      irregular();
    } else if (certain_ == 0) {
      refusedCode = code;
      finish(HDReadEnd::Refused);
    } else {
      // Refusing a range it has sent from before says nothing certain of what it holds: only a
      // transfer it began and ended early does.
      irregular();
    }
    return;
  }
  if (code != kReplyStore) {
    irregular();
    return;
  }
  // The end of the transfer.
  if (runBlocks_ == runTo_ - runFrom_ + 1)
    finish(HDReadEnd::Complete);
  else if (runBlocks_ < skip_)
    irregular(); // it ends before entries it sent before
  else
    finish(HDReadEnd::StoreEnded);
}

std::optional<HDStoreInfo> HDReadTick(HDReadMachine &m, HDLine &line, uint32_t nowMs,
                                      const std::function<void()> &whileSent) {
  const bool opening = m.opensTransfer();
  const HDReadAction a = m.onTick(nowMs);
  if (a.kind == HDReadAction::Nothing)
    return std::nullopt;
  const bool ok = HDFrameSend(line, a.request);
  m.requestSent(ok, nowMs);
  if (!ok || a.kind != HDReadAction::SendReceive)
    return std::nullopt;
  if (whileSent)
    whileSent();
  const HDReply reply = HDReplyRead(line);
  return m.takeReply(reply, !(opening && reply.valid) || HDReplyAlone(line));
}
