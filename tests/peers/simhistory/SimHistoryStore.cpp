/*
 * Simulates a BMS history store on the bus. handle() takes each raw chunk and answer_() checks
 * framing, CRC and address before running the sub-command. sendBlock() builds data blocks and
 * injects whichever faults the setters armed. All state shares one mutex; handle() holds it only
 * while picking up a pending tail, and answer_() takes it once the frame is validated. A transfer
 * starts with sub-command 2, which sends the first block, then moves on by one block per
 * acknowledgement (4) until code 3 ends it or terminate (5) stops it. Fault sets are keyed by
 * block index within the transfer, and each key is erased when it fires.
 */
#include "SimHistoryStore.h"

#include "SimBms.h"

#include <algorithm>
#include <thread>

namespace {
constexpr uint8_t kRequest = 0xA4;
constexpr uint8_t kBlock = 0xA5;

std::vector<uint8_t> padded(std::vector<uint8_t> d) {
  // Short replies are padded to 8 bytes with 0xFF; resize would also cut longer data to 8.
  d.resize(8, 0xFF);
  return d;
}
} // namespace

SimHistoryStore::SimHistoryStore(uint8_t address) : address_(address) {}

uint16_t SimHistoryStore::crcModbus(const std::vector<uint8_t> &bytes) {
  // Bit by bit: reflected polynomial 0xA001, init 0xFFFF, no final XOR.
  uint16_t crc = 0xFFFF;
  for (uint8_t b : bytes) {
    crc ^= b;
    for (int i = 0; i < 8; ++i)
      crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
  }
  return crc;
}

std::vector<uint8_t> SimHistoryStore::frame(std::optional<uint8_t> address, uint8_t command,
                                            const std::vector<uint8_t> &data) {
  // The layout is 'Z' 'V' 0x0A, the optional address, the command, the length low byte first, the
  // data, then the CRC of all preceding bytes, low byte first. An addressless frame with 3 data
  // bytes is 3 + 1 + 2 + 3 + 2 = 11 bytes.
  std::vector<uint8_t> f = {'Z', 'V', 0x0A};
  if (address)
    f.push_back(*address);
  f.push_back(command);
  f.push_back(static_cast<uint8_t>(data.size() & 0xFF));
  f.push_back(static_cast<uint8_t>(data.size() >> 8));
  f.insert(f.end(), data.begin(), data.end());
  const uint16_t crc = crcModbus(f);
  f.push_back(static_cast<uint8_t>(crc & 0xFF));
  f.push_back(static_cast<uint8_t>(crc >> 8));
  return f;
}

std::vector<uint8_t> SimHistoryStore::entry(uint32_t seconds, const std::vector<uint8_t> &items) {
  // Sized once and filled in place: appending a range to a vector made from a short braced list
  // draws a false -Warray-bounds from GCC 12 at -O2 and above.
  std::vector<uint8_t> e(4 + items.size());
  e[0] = uint8_t(seconds >> 24);
  e[1] = uint8_t(seconds >> 16);
  e[2] = uint8_t(seconds >> 8);
  e[3] = uint8_t(seconds);
  std::copy(items.begin(), items.end(), e.begin() + 4);
  return e;
}

void SimHistoryStore::setApp(uint8_t index, App app) {
  std::lock_guard<std::mutex> lock(mutex_);
  apps_[index] = std::move(app);
}

SimHistoryStore::App SimHistoryStore::app(uint8_t index) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = apps_.find(index);
  // This returns a copy taken under the lock, and an empty App for an unknown index.
  return it == apps_.end() ? App() : it->second;
}

void SimHistoryStore::attach(SimBms &bus) {
  // The lambda captures this, so the store must outlive its registration on the bus.
  bus.addRawResponder([this](const std::vector<uint8_t> &chunk) { return handle(chunk); });
}

void SimHistoryStore::dropAckAfterBlock(int k) {
  std::lock_guard<std::mutex> lock(mutex_);
  dropAck_.insert(k);
}
void SimHistoryStore::repeatBlockAfter(int k) {
  std::lock_guard<std::mutex> lock(mutex_);
  repeat_.insert(k);
}
void SimHistoryStore::spoilCrcOfBlock(int k) {
  std::lock_guard<std::mutex> lock(mutex_);
  spoil_.insert(k);
}
void SimHistoryStore::stallAfterBlock(int k, int requests) {
  std::lock_guard<std::mutex> lock(mutex_);
  stallAfter_ = k;
  // Only one stall can be armed; a later call replaces the earlier one.
  stallRequests_ = requests;
}
void SimHistoryStore::loseBlock(int k) {
  std::lock_guard<std::mutex> lock(mutex_);
  lose_.insert(k);
}
void SimHistoryStore::lateBlock(int k) {
  std::lock_guard<std::mutex> lock(mutex_);
  late_.insert(k);
}
void SimHistoryStore::repeatForeverAfter(int k) {
  std::lock_guard<std::mutex> lock(mutex_);
  repeatEverAfter_ = k;
}
void SimHistoryStore::sendPastLast(int n) {
  std::lock_guard<std::mutex> lock(mutex_);
  pastLast_ = n;
}
void SimHistoryStore::spoilEveryNthBlock(int n) {
  std::lock_guard<std::mutex> lock(mutex_);
  spoilEvery_ = n;
  // The spoiled-block count restarts with every new setting.
  spoiled_ = 0;
}
int SimHistoryStore::spoiledBlocks() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return spoiled_;
}
void SimHistoryStore::clipRanges(bool clip) {
  std::lock_guard<std::mutex> lock(mutex_);
  clip_ = clip;
}
void SimHistoryStore::splitBlock(int k, int pauseMs) {
  std::lock_guard<std::mutex> lock(mutex_);
  split_.insert(k);
  // One pause serves all split blocks, and the last call sets it.
  splitPauseMs_ = pauseMs;
}
void SimHistoryStore::refuseStartsAfter(int n) {
  std::lock_guard<std::mutex> lock(mutex_);
  refuseStartsAfter_ = n;
}
void SimHistoryStore::numberEntriesFrom(uint32_t first) {
  std::lock_guard<std::mutex> lock(mutex_);
  firstNumber_ = first;
}
void SimHistoryStore::skipBlockIdZero(bool skip) {
  std::lock_guard<std::mutex> lock(mutex_);
  skipIdZero_ = skip;
}
// Apps, counters, clip_, firstNumber_, skipIdZero_, starts_, splitPauseMs_ and a pending intact
// block stay as they are.
void SimHistoryStore::clearFaults() {
  std::lock_guard<std::mutex> lock(mutex_);
  split_.clear();
  tail_.clear();
  refuseStartsAfter_ = -1;
  dropAck_.clear();
  repeat_.clear();
  spoil_.clear();
  stallAfter_ = -1;
  stallRequests_ = -1;
  stalled_ = false;
  lose_.clear();
  late_.clear();
  repeatEverAfter_ = -1;
  repeatingEver_ = false;
  pastLast_ = 0;
  spoilEvery_ = 0;
}

std::vector<uint8_t> SimHistoryStore::subCommands() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return subCommands_;
}

std::vector<std::pair<uint32_t, uint32_t>> SimHistoryStore::startRanges() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return startRanges_;
}

int SimHistoryStore::blocksSent() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return blocksSent_;
}

std::vector<uint8_t> SimHistoryStore::replyCode1(uint8_t app) const {
  // The caller holds the lock. Count goes out as three bytes, high byte first, and length is the
  // entry size: a 9-byte PackLog item gives 13.
  auto it = apps_.find(app);
  const uint32_t count = it == apps_.end() ? 0 : static_cast<uint32_t>(it->second.entries.size());
  const uint16_t length = it == apps_.end() ? 0 : static_cast<uint16_t>(it->second.itemBytes + 4);
  return padded({1, 0, uint8_t(count >> 16), uint8_t(count >> 8), uint8_t(count), uint8_t(length >> 8),
                 uint8_t(length)});
}

std::vector<uint8_t> SimHistoryStore::replyCode3() const {
  // Code 3 carries the app count, the selected app, 0, the transfer flag and the erase status.
  return padded(
      {3, static_cast<uint8_t>(apps_.size()), selected_, 0, uint8_t(transferring_ ? 1 : 0), eraseStatus_});
}

std::vector<uint8_t> SimHistoryStore::block(size_t position) const {
  const App &a = apps_.at(transferApp_);
  const std::vector<uint8_t> &e = a.entries[position];
  // rest counts the marker, two unused bytes and the entry: a 13-byte entry gives 16.
  const uint8_t rest = static_cast<uint8_t>(e.size() + 3); // marker, two unused bytes, the entry
  std::vector<uint8_t> d(6 + e.size());                    // sized once, as in entry()
  // blockIndex_ counts from 0, so ids start at 1 and wrap through the uint8_t cast (index 255
  // gives 0). With skipIdZero_, index 254 gives 255 and index 255 gives 1.
  d[0] = static_cast<uint8_t>(skipIdZero_ ? blockIndex_ % 255 + 1 : blockIndex_ + 1);
  // d[1], the sequence number, and d[4] and d[5] stay zero from the sizing.
  d[2] = rest;
  d[3] = 0xFC;
  std::copy(e.begin(), e.end(), d.begin() + 6);
  return d;
}

std::vector<uint8_t> SimHistoryStore::sendBlock(std::optional<uint8_t> adr, size_t position) {
  // The index is raised first, so the block id and every fault key refer to this block.
  ++blockIndex_;
  std::vector<uint8_t> f = frame(adr, kBlock, block(position));
  // The intact frame is kept for repeats, even when this block is lost, late, spoiled or split.
  lastBlock_ = f;
  ++blocksSent_;
  // A stall only silences the requests after this one, so block k itself still goes out.
  if (stallAfter_ == blockIndex_) {
    stalled_ = true;
    stallAfter_ = -1; // once
  }
  if (repeatEverAfter_ == blockIndex_) {
    repeatEverAfter_ = -1;
    repeatingEver_ = true;
  }
  // A lost block is counted as sent and the caller has already moved next_ on, so the store
  // behaves as if it was sent.
  if (lose_.erase(blockIndex_))
    return {};
  // A late block waits whole in tail_, due at once, and is glued in front of the next answer.
  if (late_.erase(blockIndex_)) {
    tail_ = f;
    tailDue_ = std::chrono::steady_clock::now();
    return {};
  }
  // The spoil count uses blocksSent_, which includes repeats: with n = 3 the 3rd and 6th frames
  // sent are spoiled. Flipping bits in the last CRC byte spoils the frame, and the intact copy
  // goes out on the next acknowledgement.
  if (spoil_.erase(blockIndex_) || (spoilEvery_ > 0 && blocksSent_ % spoilEvery_ == 0)) {
    if (spoilEvery_ > 0)
      ++spoiled_;
    pendingIntact_ = f;
    f[f.size() - 1] ^= 0x5A;
  } else if (split_.erase(blockIndex_)) {
    // A 21-byte frame sends 10 bytes now and keeps 11 for later.
    const auto half = static_cast<long>(f.size() / 2);
    tail_.assign(f.begin() + half, f.end());
    f.resize(static_cast<size_t>(half));
    tailDue_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(splitPauseMs_);
  }
  return f;
}

std::optional<std::vector<uint8_t>> SimHistoryStore::handle(const std::vector<uint8_t> &c) {
  std::vector<uint8_t> tail;
  std::chrono::steady_clock::time_point due;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The tail is taken out under the lock, so a tail that answer_() sets for this request stays
    // separate from it.
    tail.swap(tail_);
    due = tailDue_;
  }
  std::optional<std::vector<uint8_t>> answer = answer_(c);
  if (tail.empty())
    return answer;
  if (!answer || answer->empty()) {
    // No answer to glue it to (another device's frame, a terminate, a lost answer): it waits.
    std::lock_guard<std::mutex> lock(mutex_);
    tail.insert(tail.end(), tail_.begin(), tail_.end()); // a block that just went late comes after it
    tail_.swap(tail);
    return answer;
  }
  // The tail of a split block was still on its way: it arrives glued to this answer.
  std::this_thread::sleep_until(due);
  // The held tail comes before the new answer's bytes.
  tail.insert(tail.end(), answer->begin(), answer->end());
  return tail;
}

std::optional<std::vector<uint8_t>> SimHistoryStore::answer_(const std::vector<uint8_t> &c) {
  if (c.size() < 8 || c[0] != 'Z' || c[1] != 'V' || c[2] != 0x0A)
    return std::nullopt;
  std::optional<uint8_t> adr;
  size_t at = 3;
  // When byte 3 is not the request command it is taken as an address, and byte 4 must then be the
  // command.
  if (c[3] != kRequest) {
    if (c.size() < 9 || c[4] != kRequest)
      return std::nullopt;
    adr = c[3];
    at = 4;
  }
  // The length is read low byte first, as frame() writes it.
  const size_t length = c[at + 1] | c[at + 2] << 8;
  // The size must match the length exactly, and empty data is rejected so that d[0] exists.
  if (c.size() != at + 3 + length + 2 || length == 0)
    return std::nullopt;
  const uint16_t crc = crcModbus(std::vector<uint8_t>(c.begin(), c.end() - 2));
  if (c[c.size() - 2] != (crc & 0xFF) || c[c.size() - 1] != (crc >> 8))
    return std::nullopt;
  // Empty means a recognised history frame that gets no answer, so it is not offered as a
  // non-history chunk.
  if (adr && *adr != address_)
    return std::vector<uint8_t>(); // another BMS's frame
  const std::vector<uint8_t> d(c.begin() + static_cast<long>(at) + 3, c.end() - 2);

  std::lock_guard<std::mutex> lock(mutex_);
  // Every sub-command is recorded, during a stall as well.
  subCommands_.push_back(d[0]);
  if (stalled_) {
    // With requests = 2, two requests go unanswered and the third is answered; a negative count
    // never ends the stall.
    if (stallRequests_ > 0 && --stallRequests_ == 0)
      stalled_ = false; // answers again from the next request
    return std::vector<uint8_t>();
  }
  // A missing app byte reads as app 0.
  const uint8_t appArg = d.size() > 1 ? d[1] : 0;
  switch (d[0]) {
  case 1:
    selected_ = appArg;
    return frame(adr, kRequest, replyCode1(appArg));
  case 2: {
    // A new start discards any spoiled block still waiting to be resent.
    pendingIntact_.reset();
    auto it = apps_.find(appArg);
    // Entry numbers are 24-bit big-endian and read as 0 when absent.
    const uint32_t from = d.size() >= 5 ? uint32_t(d[2]) << 16 | uint32_t(d[3]) << 8 | d[4] : 0;
    const uint32_t to = d.size() >= 8 ? uint32_t(d[5]) << 16 | uint32_t(d[6]) << 8 | d[7] : 0;
    const uint32_t count = it == apps_.end() ? 0 : static_cast<uint32_t>(it->second.entries.size());
    const uint32_t first = from, last = to;
    startRanges_.emplace_back(first, last);
    // starts_ also counts refused starts. With refuseStartsAfter(1), the first start runs and
    // every later one is refused.
    const bool refuseAll = refuseStartsAfter_ >= 0 && starts_ >= refuseStartsAfter_;
    ++starts_;
    // 437 entries numbered from 1 are held as 1 to 437. An empty app gives held1 < held0, so every
    // start is refused.
    const int64_t held0 = firstNumber_, held1 = int64_t(firstNumber_) + count - 1;
    int64_t s0 = first, s1 = last;
    // Asking 0 to 500 of 1 to 437 is clipped to 1 to 437.
    if (clip_) {
      s0 = std::max<int64_t>(s0, held0);
      s1 = std::min<int64_t>(s1, held1);
    }
    if (s0 < held0 || first > last || s0 > s1 || s1 > held1 || refuseAll) {
      transferring_ = false;
      return frame(adr, kRequest, replyCode3());
    }
    // Extra entries are added only to a range that starts inside the store, never past the last
    // held entry. Asking 10 to 20 with sendPastLast(3) sends 10 to 23.
    if (first >= held0)
      s1 = std::min<int64_t>(s1 + pastLast_, held1);
    transferApp_ = appArg;
    transferring_ = true;
    repeatingEver_ = false;
    // -1 makes the first block index 0, which is block id 1.
    blockIndex_ = -1;
    // Positions count from the first held number: number 10 with held0 = 1 is position 9.
    next_ = size_t(s0 - held0);
    end_ = size_t(s1 - held0) + 1;
    return sendBlock(adr, next_++);
  }
  case 4: {
    if (!transferring_)
      return frame(adr, kRequest, replyCode3());
    // The check order matters: a pending intact block first, then a dropped ack, a repeat-forever,
    // a one-off repeat, then the next block or the end.
    if (pendingIntact_) {
      std::vector<uint8_t> f = *pendingIntact_;
      pendingIntact_.reset();
      ++blocksSent_;
      return f;
    }
    // next_ does not move, so the following acknowledgement still sends block k + 1.
    if (dropAck_.erase(blockIndex_))
      return std::vector<uint8_t>();
    if (repeatingEver_) {
      ++blocksSent_;
      return lastBlock_;
    }
    // The repeat replaces block k + 1 once; the next acknowledgement then sends k + 1.
    if (repeat_.erase(blockIndex_)) {
      ++blocksSent_;
      return lastBlock_;
    }
    // After the last block, code 3 ends the transfer.
    if (next_ >= end_) {
      transferring_ = false;
      return frame(adr, kRequest, replyCode3());
    }
    return sendBlock(adr, next_++);
  }
  case 5:
    transferring_ = false;
    return std::vector<uint8_t>();
  case 6:
    // Erasing clears the entries but keeps each app and its item size; 0xFF erases every app.
    for (auto &a : apps_)
      if (appArg == 0xFF || a.first == appArg)
        a.second.entries.clear();
    // Every code 3 reply from now on reports erase status 3.
    eraseStatus_ = 3;
    return frame(adr, kRequest, replyCode3());
  case 7:
    return frame(adr, kRequest, replyCode1(appArg));
  case 8: {
    auto it = apps_.find(appArg);
    const uint32_t m = it == apps_.end() ? 0 : it->second.maxEntries;
    // The capacity goes out in a code 2 reply as three bytes, high byte first.
    return frame(adr, kRequest, padded({2, 0, uint8_t(m >> 16), uint8_t(m >> 8), uint8_t(m)}));
  }
  case 9:
    return frame(adr, kRequest, replyCode3());
  default:
    // Unknown sub-commands are recorded but get no answer.
    return std::vector<uint8_t>();
  }
}
