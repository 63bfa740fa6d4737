#pragma once
// One history read against a scripted store, both driven by bytes (fuzz input or a seeded random
// source), and the oracle of what a read may report.
//
// The store keeps to the protocol: it holds entries numbered from its own first (0, 1 or later,
// as a store whose oldest entries were overwritten) and sends a range's entries in order, one
// block per request. It may refuse or clip a range that reaches past what it holds, at either
// end; its block ids count from 0, from 1, skip 0 or are any id other than the last; its entries
// repeat byte for byte (values drawn from three numbers); a block may carry no entry. The line
// and the store misbehave per answer: an answer lost (after the store moved on, or a request it
// never saw), late (it arrives glued in front of the next answer), cut (its tail arrives in front
// of the next answer), spoiled, a block sent again once or for ever, a stall of a few requests,
// and entries sent past the asked last by a store that holds the range's first.
//
// The oracle, for every run: the read ends within a bound of exchanges; the lines are the store's
// entries of the range from its first on, in order, each once (a prefix); "complete" only with
// exactly the asked entries; "the store ended" only with every entry it holds in the range; every
// entry named missing is one the lines lack, and all of them are named.
#include "CommLink.h"
#include "DllLoad.h"
#include "HDConfig.h"
#include "HDEntryDecode.h"
#include "HDReader.h"
#include "../tests/support/HDOneItemConfig.h"

#include <QByteArray>
#include <QList>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace hdread {

// The bytes that choose everything; zeros once they run out.
class Input {
public:
  Input(const uint8_t *data, size_t size) : data_(data), size_(size) {}
  uint8_t next() { return at_ < size_ ? data_[at_++] : 0; }
  uint32_t below(uint32_t n) { return n ? next() % n : 0; }

private:
  const uint8_t *data_;
  size_t size_;
  size_t at_ = 0;
};

enum Fault : uint8_t {
  kNone,
  kLostAnswer,  // the store answered and moved on; the answer never arrived
  kLostRequest, // the store never saw the request
  kLate,        // the answer arrives glued in front of the next one
  kCut,         // half the answer arrives; the rest glued in front of the next one
  kSpoiled,     // the answer's CRC is wrong
  kRepeat,      // the last block again in place of the next
  kRepeatEver,  // the last block again at every acknowledgement from now on
  kStall,       // the store answers nothing for a few requests
  kFaults
};

inline uint16_t crcModbus(const std::vector<uint8_t> &b) {
  // Bit by bit: reflected polynomial 0xA001, init 0xFFFF, no final XOR.
  uint16_t crc = 0xFFFF;
  for (uint8_t x : b) {
    crc ^= x;
    for (int i = 0; i < 8; ++i)
      crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
  }
  return crc;
}

inline std::vector<uint8_t> frame(uint8_t command, const std::vector<uint8_t> &data) {
  std::vector<uint8_t> f = {'Z', 'V', 0x0A, command, uint8_t(data.size() & 0xFF), uint8_t(data.size() >> 8)};
  f.insert(f.end(), data.begin(), data.end());
  const uint16_t crc = crcModbus(f);
  f.push_back(uint8_t(crc & 0xFF));
  f.push_back(uint8_t(crc >> 8));
  return f;
}

struct Store {
  uint32_t first = 1;                        // number of the first entry held
  std::vector<std::vector<uint8_t>> entries; // time stamp (4) and one 2-byte item
  std::vector<bool> marked;                  // the entry's block carries the entry marker
  bool clipStart = false, clipEnd = false;   // clip a range reaching past what is held, else refuse
  int idScheme = 0;                          // 0 from 0, 1 from 1, 2 skips 0, 3 any other than the last
  uint32_t overshoot = 0;                    // entries past the asked last, when it holds the first
  uint8_t unused[2] = {0, 0};

  bool transferring = false;
  size_t next = 0, end = 0;
  int blocks = 0;
  uint8_t lastId = 0;
  std::vector<uint8_t> lastBlock;
  bool repeatEver = false;
  Input *ids = nullptr;

  int64_t last() const { return int64_t(first) + int64_t(entries.size()) - 1; }

  std::vector<uint8_t> block(size_t position) {
    uint8_t id = 0;
    switch (idScheme) {
    case 0: id = uint8_t(blocks); break;
    case 1: id = uint8_t(blocks + 1); break;
    case 2: id = uint8_t(blocks % 255 + 1); break;
    default: id = uint8_t(lastId + 1 + ids->below(255)); break; // never the last id
    }
    ++blocks;
    lastId = id;
    const std::vector<uint8_t> &e = entries[position];
    std::vector<uint8_t> d = {id, 0, uint8_t(e.size() + 3), uint8_t(marked[position] ? 0xFC : 0x00), unused[0],
                              unused[1]};
    d.insert(d.end(), e.begin(), e.end());
    lastBlock = frame(0xA5, d);
    return lastBlock;
  }

  std::vector<uint8_t> reply(uint8_t code) const {
    return frame(0xA4, {code, 1, 0, 0, uint8_t(transferring), 0, 0xFF, 0xFF});
  }

  // The answer to a request's data (empty: none).
  std::vector<uint8_t> answer(const std::vector<uint8_t> &d, Fault fault) {
    switch (d[0]) {
    case 1:
      return frame(0xA4, {1, 0, 0, 0, uint8_t(entries.size()), 0, 6, 0xFF});
    case 2: {
      const int64_t from = int64_t(d[2]) << 16 | d[3] << 8 | d[4], to = int64_t(d[5]) << 16 | d[6] << 8 | d[7];
      transferring = false;
      blocks = 0;
      lastId = 0;
      int64_t s = from, e = to;
      const bool holdsFirst = from >= first && from <= last();
      if (s < first) {
        if (!clipStart)
          return reply(3);
        s = first;
      }
      if (holdsFirst)
        e += overshoot;
      if (e > last()) {
        if (!clipEnd && to > last())
          return reply(3);
        e = last();
      }
      if (s > e || from > to)
        return reply(3);
      transferring = true;
      next = size_t(s - first);
      end = size_t(e - first) + 1;
      return block(next++);
    }
    case 4:
      if (!transferring)
        return reply(3);
      if (repeatEver || fault == kRepeatEver) {
        repeatEver = true;
        return lastBlock;
      }
      if (fault == kRepeat)
        return lastBlock;
      if (next >= end) {
        transferring = false;
        return reply(3);
      }
      return block(next++);
    case 5:
      transferring = false;
      repeatEver = false;
      return {};
    default:
      return {};
    }
  }
};

// The serial library over the scripted store: each write flushes what is pending (as the real
// library does) and the store's answer becomes what the next receive reads.
class Line : public ICommApi {
public:
  Store store;
  Input *faults = nullptr;
  uint32_t faultRate = 0; // in 256ths of the answers
  int exchanges = 0;

  bool OpenAndSetComm(uint8_t, uint32_t, uint8_t, uint8_t, uint8_t, int32_t) override { return true; }
  bool CloseComm() override { return true; }
  bool CommRecForceExit() override { return true; }

  int32_t CommOutputByte(const uint8_t *bytes, int32_t count) override {
    ++exchanges;
    pending_.clear();
    const std::vector<uint8_t> request(bytes, bytes + count);
    if (stall_ > 0) {
      --stall_;
      return count;
    }
    Fault fault = kNone;
    if (faults->next() < faultRate)
      fault = Fault(faults->below(kFaults));
    if (fault == kLostRequest)
      return count;
    if (fault == kStall) {
      stall_ = 1 + int(faults->below(4));
      return count;
    }
    if (count < 10)
      return count;
    std::vector<uint8_t> a = store.answer(std::vector<uint8_t>(request.begin() + 6, request.end() - 2), fault);
    if (a.empty())
      return count; // no answer: whatever was late stays on its way
    switch (fault) {
    case kLostAnswer:
      return count;
    case kLate:
      late_.insert(late_.end(), a.begin(), a.end());
      return count;
    case kCut: {
      const size_t half = a.size() / 2;
      pending_ = late_;
      pending_.insert(pending_.end(), a.begin(), a.begin() + long(half));
      late_.assign(a.begin() + long(half), a.end());
      return count;
    }
    case kSpoiled:
      a.back() ^= 0x5A;
      break;
    default:
      break;
    }
    pending_ = late_;
    late_.clear();
    pending_.insert(pending_.end(), a.begin(), a.end());
    return count;
  }

  int32_t CommInputByte(uint8_t *buffer, int32_t wait) override {
    int32_t count = 0, waitMs = wait;
    if (!CommCountOfWait(wait, count, waitMs))
      count = 0;
    const size_t take = std::min(count > 0 ? size_t(count) : size_t(kCommRxBufferSize), pending_.size());
    if (take > 0)
      std::memcpy(buffer, pending_.data(), take);
    pending_.erase(pending_.begin(), pending_.begin() + long(take));
    return int32_t(take);
  }

private:
  std::vector<uint8_t> pending_, late_;
  int stall_ = 0;
};

// Runs one read; an empty text when the oracle holds, else what went wrong.
inline std::string run(const uint8_t *data, size_t size) {
  Input in(data, size);
  Line line;
  Store &s = line.store;
  s.ids = &in;
  line.faults = &in;
  const uint8_t flags = in.next();
  static const uint32_t firsts[] = {0, 1, 1, 2, 7, 300};
  s.first = firsts[in.below(6)];
  s.clipStart = flags & 1;
  s.clipEnd = flags & 2;
  s.idScheme = (flags >> 2) & 3;
  s.overshoot = (flags & 0x10) ? 1 + in.below(2) : 0;
  const bool markerless = (flags & 0x20) && in.next() < 64;
  const bool distinct = flags & 0x40;
  s.unused[0] = in.next();
  s.unused[1] = in.next();
  const uint32_t held = in.below(2) ? in.below(40) : (uint32_t(in.next()) << 2 | in.below(4));
  const uint16_t values[3] = {uint16_t(in.next()), uint16_t(in.next()), uint16_t(in.next())};
  for (uint32_t k = 0; k < held; ++k) {
    const uint16_t v = distinct ? uint16_t(k) : values[in.below(3)];
    const uint32_t t = distinct ? k : 1000 + in.below(2);
    s.entries.push_back({uint8_t(t >> 24), uint8_t(t >> 16), uint8_t(t >> 8), uint8_t(t), uint8_t(v >> 8), uint8_t(v)});
    s.marked.push_back(!(markerless && in.below(16) == 0));
  }
  // The range: the store's whole, a part of it, or around its ends.
  int64_t from = s.first, to = s.last();
  switch (in.below(4)) {
  case 0:
    break;
  case 1:
    from += in.below(held / 2 + 1);
    to -= in.below(held / 2 + 1);
    break;
  case 2:
    from = std::max<int64_t>(0, from + int64_t(in.below(7)) - 3);
    to += int64_t(in.below(7)) - 3;
    break;
  default:
    from = std::max<int64_t>(0, from + int64_t(in.below(7)) - 3);
    to = std::max<int64_t>(0, from + int64_t(in.below(5)) - 2);
    break;
  }
  to = std::max<int64_t>(0, to);
  line.faultRate = in.below(3) == 0 ? 0 : in.below(48);

  const HDConfig cfg = hdOneItemConfig();
  HDReadMachine m;
  m.timings.terminateWaitMs = 0;
  CommLink link;
  link.commApi = &line;
  link.commApiOk = true;
  link.portConnected = true;
  link.serialSettings.byteGapMs = 5;
  HDLine hd{link, {false, 1}, 1000, false};
  m.beginRead(cfg, 0, int32_t(from), int32_t(to), false, 0, QString());
  const int64_t asked = m.askedCount();
  const int64_t bound = 8 * (asked + 2) * (asked + 8) + 200;
  uint32_t now = 0;
  int64_t ticks = 0;
  while (m.running()) {
    if (++ticks > 4 * bound)
      return "the read did not end within its bound";
    HDReadTick(m, hd, now += 10);
  }
  if (line.exchanges > bound)
    return "more exchanges than the bound";

  // The store's entries of the range, in order, and the numbers of those with an entry.
  const int64_t lo = std::max<int64_t>(from, s.first), hi = std::min<int64_t>(to, s.last());
  QList<QByteArray> expected;
  std::vector<int64_t> numbers;
  for (int64_t n = lo; n <= hi; ++n) {
    const size_t p = size_t(n - s.first);
    if (!s.marked[p])
      continue;
    expected << HDDecodeEntry(cfg, 0, s.entries[p].data(), int(s.entries[p].size()));
    numbers.push_back(n);
  }
  const int got = m.lines.size() - 1;
  if (got != m.recvEntryCnt)
    return "the count is not the lines'";
  if (got > expected.size())
    return "more lines than the store holds in the range";
  QList<QByteArray> prefix{HDCsvHeader(cfg, 0, false)};
  prefix << expected.mid(0, got);
  if (!(m.lines == prefix))
    return "the lines are not the store's entries of the range in order";
  const bool everyAsked = asked > 0 && lo == from && hi == to && expected.size() == asked;
  if (m.end == HDReadEnd::Complete && m.whole() && !(everyAsked && got == asked))
    return "complete without exactly the asked entries";
  if (m.end == HDReadEnd::StoreEnded && (got != expected.size() || m.certainCount() != hi - lo + 1))
    return "the store ended, but the lines lack entries it holds";
  if (m.missingPlacesKnown()) {
    int64_t named = 0;
    for (const HDEntryRun &r : m.missing()) {
      if (r.first < from || r.last > to || r.first > r.last)
        return "a missing run outside the range";
      named += r.last - r.first + 1;
      for (int k = 0; k < got; ++k)
        if (numbers[size_t(k)] >= r.first && numbers[size_t(k)] <= r.last)
          return "an entry named missing is in the lines";
    }
    if (named != m.missingCount())
      return "not every missing entry is named";
  }
  return {};
}

} // namespace hdread
