/*
 * Plays the packs added with addPack on the master side of a PtyPair: run() gathers bytes until
 * the line has been quiet for requestGapMs_, and handleChunk() treats the whole chunk as one
 * request. Raw responders see it first; otherwise parse() reads it as an ASCII-hex or a binary
 * frame, records it, and the set responder, the added ones and finally the canned replies are
 * asked in turn. sendReply() frames the answer in the request's kind and applies any fault set for
 * its address. Settings and records are shared with the test's thread under mutex_, with condition
 * variables to wait on.
 */
#include "SimBms.h"

#include "PtyPair.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

// Upper-case only: a lower-case digit returns -1, so such a frame fails the ASCII-hex checks and
// is tried as binary.
int hexDigit(uint8_t c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

void put16(std::vector<uint8_t> &v, unsigned value) {
  v.push_back(static_cast<uint8_t>(value >> 8));
  v.push_back(static_cast<uint8_t>(value));
}
} // namespace

SimBms::SimBms(PtyPair &line) : line_(line) {}

SimBms::~SimBms() {
  stop();
}

void SimBms::addPack(uint8_t address, const std::string &versionText) {
  std::lock_guard<std::mutex> lock(mutex_);
  packs_[address] = versionText;
}

void SimBms::setResponder(Responder responder) {
  std::lock_guard<std::mutex> lock(mutex_);
  responder_ = std::move(responder);
}

void SimBms::addResponder(Responder responder) {
  std::lock_guard<std::mutex> lock(mutex_);
  moreResponders_.push_back(std::move(responder));
}

void SimBms::addRawResponder(RawResponder responder) {
  std::lock_guard<std::mutex> lock(mutex_);
  rawResponders_.push_back(std::move(responder));
}

// Replaces any earlier setting for the address; sendReply() counts times down.
void SimBms::setFault(uint8_t address, Fault fault, int pauseMs, int times, uint8_t faultValue) {
  std::lock_guard<std::mutex> lock(mutex_);
  faults_[address] = FaultSetting{fault, pauseMs, times, faultValue};
}

void SimBms::setCid1(uint8_t cid1) {
  std::lock_guard<std::mutex> lock(mutex_);
  cid1_ = cid1;
}

void SimBms::setReplyDelayMs(int ms) {
  std::lock_guard<std::mutex> lock(mutex_);
  replyDelayMs_ = ms;
}

bool SimBms::start() {
  if (thread_.joinable() || !line_.ok())
    return false;
  if (::pipe2(stopPipe_, O_CLOEXEC | O_NONBLOCK) != 0)
    return false;
  thread_ = std::thread([this] { run(); });
  return true;
}

void SimBms::stop() {
  if (!thread_.joinable())
    return;
  // The byte on the stop pipe wakes run()'s poll even while it waits with no timeout; the pipe is
  // closed only after the join.
  char c = 1;
  (void)!::write(stopPipe_[1], &c, 1);
  thread_.join();
  ::close(stopPipe_[0]);
  ::close(stopPipe_[1]);
  stopPipe_[0] = stopPipe_[1] = -1;
}

std::vector<SimBms::Request> SimBms::requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

std::vector<std::vector<uint8_t>> SimBms::garbage() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return garbage_;
}

// A request counts once it is recorded, before its reply is written; waitForBytesHandled is the
// wait that also covers the reply, garbage and chunks taken by raw responders.
bool SimBms::waitForRequests(size_t n, int timeoutMs) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return requestArrived_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                  [&] { return requests_.size() >= n; });
}

uint64_t SimBms::bytesHandled() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return bytesHandled_;
}

bool SimBms::waitForBytesHandled(uint64_t n, int timeoutMs) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return bytesHandledChanged_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                       [&] { return bytesHandled_ >= n; });
}

void SimBms::run() {
  std::vector<uint8_t> chunk;
  for (;;) {
    pollfd pf[2] = {{line_.masterFd(), POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
    // Idle: wait for the stop signal or input; collecting: the quiet gap ends the request.
    int r = ::poll(pf, 2, chunk.empty() ? -1 : requestGapMs_.load());
    if (r < 0 && errno == EINTR)
      continue;
    if (r < 0 || (pf[1].revents & POLLIN))
      return;
    // The idle wait has no timeout, so r == 0 only ever comes with bytes collected; requests sent
    // closer together than the gap arrive as one chunk.
    if (r == 0) {
      handleChunk(chunk);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        // Counted only after handleChunk() returns, so a test waiting on bytesHandled knows any
        // reply to these bytes is already written.
        bytesHandled_ += chunk.size();
      }
      bytesHandledChanged_.notify_all();
      chunk.clear();
      continue;
    }
    if (pf[0].revents & POLLIN) {
      uint8_t buf[4096];
      ssize_t n = ::read(line_.masterFd(), buf, sizeof buf);
      if (n > 0)
        chunk.insert(chunk.end(), buf, buf + n);
    } else if (pf[0].revents & (POLLHUP | POLLERR)) {
      // No one holds the slave side for a moment; do not spin.
      ::poll(pf + 1, 1, 10);
    }
  }
}

// Sum of the bytes modulo 256, XORed with the XOR of the bytes: for 7E 01 33 the sum is B2, the
// XOR 4C, and the check FE.
uint8_t SimBms::binaryCheck(const std::vector<uint8_t> &bytes) {
  unsigned sum = 0;
  uint8_t x = 0;
  for (uint8_t b : bytes) {
    sum += b;
    x = static_cast<uint8_t>(x ^ b);
  }
  return static_cast<uint8_t>((sum % 256) ^ x);
}

// The check covers everything before it, the leading 0x7E included.
std::vector<uint8_t> SimBms::binaryFrame(uint8_t address, uint8_t command, const std::vector<uint8_t> &data) {
  std::vector<uint8_t> f;
  f.reserve(data.size() + 5);
  f.push_back(0x7E);
  f.push_back(address);
  f.push_back(command);
  for (uint8_t b : data)
    f.push_back(b);
  f.push_back(binaryCheck(f));
  f.push_back(0x0D);
  return f;
}

std::string SimBms::asciiFrame(uint8_t address, uint8_t cid1, uint8_t cid2OrRtn,
                               const std::vector<uint8_t> &info) {
  char buf[8];
  std::string body;
  auto hex = [&](unsigned v) {
    std::snprintf(buf, sizeof buf, "%02X", v & 0xFF);
    body += buf;
  };
  hex(0x20);
  hex(address);
  hex(cid1);
  hex(cid2OrRtn);
  // LENID counts the info's hex characters, twice its bytes, in 12 bits; LCHK makes the four
  // length nibbles add to a multiple of 16. For 10 info bytes LENID is 0x014, its nibbles add to 5
  // and LCHK is 0xB, giving B014.
  const unsigned lenid = static_cast<unsigned>(info.size() * 2) & 0xFFF;
  const unsigned lchk = (16 - ((lenid & 0xF) + ((lenid >> 4) & 0xF) + ((lenid >> 8) & 0xF)) % 16) % 16;
  std::snprintf(buf, sizeof buf, "%X%03X", lchk, lenid);
  body += buf;
  for (uint8_t b : info)
    hex(b);
  unsigned sum = 0;
  for (char c : body)
    sum += static_cast<uint8_t>(c);
  // The two's complement, in 16 bits, of the sum of every character after the '~', so that sum
  // plus this value is zero, as parse() checks.
  const unsigned chk = (~sum + 1) & 0xFFFF;
  std::snprintf(buf, sizeof buf, "%04X", chk);
  return "~" + body + buf + "\r";
}

// '~' is 0x7E and CR is 0x0D, so both kinds share their first and last byte; a chunk failing the
// ASCII-hex checks is still tried as binary.
std::optional<SimBms::Request> SimBms::parse(const std::vector<uint8_t> &c) const {
  if (c.size() < 5 || c.front() != 0x7E || c.back() != 0x0D)
    return std::nullopt;
  // ASCII-hex: "~20", then only upper-case hex digits up to CR, with a matching CHKSUM.
  if (c.size() >= 18 && c[1] == '2' && c[2] == '0') {
    std::vector<uint8_t> bytes;
    // 18 characters is the shortest ASCII-hex frame: '~', 16 hex digits for the 20, address, CID1,
    // command, length and CHKSUM, and CR. The characters between '~' and CR must pair up into
    // bytes.
    bool allHex = (c.size() - 2) % 2 == 0;
    for (size_t i = 1; allHex && i + 1 < c.size(); i += 2) {
      const int hi = hexDigit(c[i]), lo = hexDigit(c[i + 1]);
      if (hi < 0 || lo < 0)
        allHex = false;
      else
        bytes.push_back(static_cast<uint8_t>(hi * 16 + lo));
    }
    if (allHex) {
      unsigned sum = 0;
      for (size_t i = 1; i < c.size() - 5; ++i)
        sum += c[i];
      const unsigned chk = static_cast<unsigned>(bytes[bytes.size() - 2] << 8 | bytes.back());
      const unsigned lenid = static_cast<unsigned>((bytes[4] & 0x0F) << 8 | bytes[5]);
      // The six header bytes, LENID/2 info bytes and two CHKSUM bytes must make up every decoded
      // byte.
      if (((sum + chk) & 0xFFFF) == 0 && lenid / 2 + 8 == bytes.size()) {
        Request r;
        r.kind = FrameKind::AsciiHex;
        r.address = bytes[1];
        r.cid1 = bytes[2];
        r.command = bytes[3];
        r.data.assign(bytes.begin() + 6, bytes.end() - 2);
        r.raw = c;
        return r;
      }
    }
  }
  // The check byte sits just before the final 0x0D.
  std::vector<uint8_t> head(c.begin(), c.end() - 2);
  if (binaryCheck(head) != c[c.size() - 2])
    return std::nullopt;
  Request r;
  r.kind = FrameKind::Binary;
  r.address = c[1];
  r.command = c[2];
  r.data.assign(c.begin() + 3, c.end() - 2);
  r.raw = c;
  return r;
}

std::vector<uint8_t> SimBms::cannedAnalogInfo() {
  std::vector<uint8_t> v{0x00, 0x01};
  v.push_back(4); // cells
  for (unsigned mv : {3301u, 3305u, 3298u, 3310u})
    put16(v, mv);
  v.push_back(2);                        // temperatures, 0.1 K
  put16(v, 2981);                        // 25.0 C
  put16(v, 2991);                        // 26.0 C
  put16(v, 2971);                        // environment 24.0 C
  put16(v, 3001);                        // MOS 27.0 C
  // -150 wraps to 0xFF6A, its 16-bit two's complement, which put16 sends as FF 6A.
  put16(v, static_cast<uint16_t>(-150)); // -1.50 A
  put16(v, 1321);                        // 13.21 V
  put16(v, 5000);                        // 50.00 Ah remaining
  put16(v, 10000);                       // 100.00 Ah full
  put16(v, 12);                          // cycles
  v.push_back(0);                        // no further values
  return v;
}

std::vector<uint8_t> SimBms::cannedAlarmInfo() {
  std::vector<uint8_t> v{0x00, 0x01};
  v.push_back(4);
  v.insert(v.end(), {0, 0, 0, 0}); // cell codes
  v.push_back(2);
  v.insert(v.end(), {0, 0});                   // temperature codes
  v.insert(v.end(), {0, 0});                   // environment, MOS
  v.insert(v.end(), {0, 0});                   // current, total voltage
  v.push_back(0);                              // not read
  v.insert(v.end(), {0, 0, 0, 0, 0, 0, 0x03}); // flag bytes; the seventh: DMOS and CMOS on
  v.push_back(0);                              // not read
  v.insert(v.end(), {0, 0, 0, 0});             // balance bitmap
  v.push_back(0);
  return v;
}

// Runs with mutex_ held by its caller, as it reads packs_. Addresses with no pack, and commands
// other than these three, get no canned reply.
std::optional<SimBms::Reply> SimBms::cannedReply(const Request &req) const {
  auto pack = packs_.find(req.address);
  if (pack == packs_.end())
    return std::nullopt;
  Reply r;
  if (req.kind == FrameKind::Binary && req.command == 0x33) {
    r.data.push_back(static_cast<uint8_t>(pack->second.size()));
    r.data.insert(r.data.end(), pack->second.begin(), pack->second.end());
    return r;
  }
  if (req.kind == FrameKind::AsciiHex && req.command == 0x42) {
    r.data = cannedAnalogInfo();
    return r;
  }
  if (req.kind == FrameKind::AsciiHex && req.command == 0x44) {
    r.data = cannedAlarmInfo();
    return r;
  }
  return std::nullopt;
}

void SimBms::handleChunk(const std::vector<uint8_t> &chunk) {
  // Raw responders are copied and called without the lock, so they may call locked methods such as
  // requests() without deadlocking; the first to return a value claims the chunk, and an empty
  // vector means no reply.
  std::vector<RawResponder> raw;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    raw = rawResponders_;
  }
  for (const RawResponder &r : raw) {
    if (auto bytes = r(chunk)) {
      if (!bytes->empty()) {
        line_.write(*bytes);
        ++repliesSent_;
      }
      return;
    }
  }
  auto req = parse(chunk);
  std::vector<Responder> responders;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Unparsed chunks are kept in garbage_ and never answered.
    if (!req) {
      garbage_.push_back(chunk);
      return;
    }
    requests_.push_back(*req);
    if (responder_)
      responders.push_back(responder_);
    responders.insert(responders.end(), moreResponders_.begin(), moreResponders_.end());
  }
  requestArrived_.notify_all();
  std::optional<Reply> reply;
  // The responder from setResponder is asked first, then the added ones in order; the first
  // non-empty answer takes the place of the canned one.
  for (const Responder &r : responders) {
    reply = r(*req);
    if (reply)
      break;
  }
  if (!reply) {
    std::lock_guard<std::mutex> lock(mutex_);
    reply = cannedReply(*req);
  }
  if (reply && !reply->silent)
    sendReply(*req, *reply);
}

void SimBms::sendReply(const Request &req, const Reply &reply) {
  FaultSetting fault;
  int delayMs;
  uint8_t cid1;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = faults_.find(req.address);
    // A fault applies only while remaining is non-zero; a positive count drops by one per reply
    // and switches the fault off at zero, while a negative one never runs out.
    if (it != faults_.end() && it->second.fault != Fault::None && it->second.remaining != 0) {
      fault = it->second;
      if (it->second.remaining > 0 && --it->second.remaining == 0)
        it->second.fault = Fault::None;
    }
    delayMs = replyDelayMs_;
    cid1 = cid1_;
  }
  if (fault.fault == Fault::Silence)
    return;

  // Address 0xFF wraps to 0x00 here.
  const uint8_t address =
      fault.fault == Fault::OtherAddress ? static_cast<uint8_t>(req.address + 1) : req.address;
  std::vector<uint8_t> frame;
  if (req.kind == FrameKind::Binary) {
    std::vector<uint8_t> data = reply.data;
    // In a binary reply the fault value goes into data[1], and only when there are at least two
    // data bytes.
    if (fault.fault == Fault::RtnNotZero && data.size() >= 2)
      data[1] = fault.value;
    frame = binaryFrame(address, reply.command.value_or(req.command), data);
    if (fault.fault == Fault::BadCheck)
      frame[frame.size() - 2] ^= 0x5A;
  } else {
    const uint8_t rtn = fault.fault == Fault::RtnNotZero ? fault.value : reply.rtn;
    // CID1 comes from the reply's own value, else a non-zero value from setCid1, else the
    // request's.
    const uint8_t replyCid1 = reply.cid1.value_or(cid1 ? cid1 : req.cid1);
    const std::string text = asciiFrame(address, replyCid1, rtn, reply.data);
    frame.assign(text.begin(), text.end());
    if (fault.fault == Fault::BadCheck) {
      // The frame ends in CR, so size()-2 is the last CHKSUM digit; switching it between '0' and
      // '1' always changes it.
      uint8_t &last = frame[frame.size() - 2]; // a CHKSUM digit
      last = last == '0' ? '1' : '0';
    }
  }

  // The delay comes before any truncation or split, so a faulty reply starts late too.
  if (delayMs > 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
  if (fault.fault == Fault::Truncated) {
    // Only the first half goes out: an 18-byte frame loses its last 9 bytes.
    frame.resize(frame.size() / 2);
  } else if (fault.fault == Fault::SplitByPause) {
    const size_t half = frame.size() / 2;
    line_.write(std::vector<uint8_t>(frame.begin(), frame.begin() + static_cast<long>(half)));
    std::this_thread::sleep_for(std::chrono::milliseconds(fault.pauseMs));
    frame.erase(frame.begin(), frame.begin() + static_cast<long>(half));
  }
  line_.write(frame);
  ++repliesSent_;
}
