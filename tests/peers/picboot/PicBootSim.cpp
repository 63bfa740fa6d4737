/*
 * Acts as the boot loader on its own thread: run() reads the master side and feeds each byte to a
 * three-state parser, handle() acts on frames whose length and CRC check out, and reply() frames
 * the answer and applies the Behaviour's delays, drops and splits. Parser state belongs to that
 * thread alone; the recorded lists, flash_ and settled_ change under mutex_, and the accessors
 * return copies. After each read, settle() publishes how many bytes are fully dealt with.
 */
#include "PicBootSim.h"

#include <poll.h>
#include <unistd.h>

namespace {
constexpr uint8_t STX = 0x0F, ETX = 0x04, DLE = 0x05;

// Escaping covers payload and CRC bytes; frame() writes the opening STX pair and the closing ETX
// bare, so they stay recognisable.
void putEscaped(std::vector<uint8_t> &out, uint8_t b) {
  if (b == STX || b == ETX || b == DLE)
    out.push_back(DLE);
  out.push_back(b);
}
} // namespace

PicBootSim::PicBootSim(PtyPair &pty) : PicBootSim(pty, Behaviour()) {}

PicBootSim::PicBootSim(PtyPair &pty, Behaviour behaviour) : pty_(pty), behaviour_(std::move(behaviour)) {
  thread_ = std::thread([this] { run(); });
}

// run() looks at stop_ after every poll of at most 10 ms, so the join waits about that long unless
// a reply is sleeping.
PicBootSim::~PicBootSim() {
  stop_ = true;
  if (thread_.joinable())
    thread_.join();
}

// Polynomial 0x1021, initial value zero, high bit first; frame() appends it low byte first and
// feed() reads it back the same way.
uint16_t PicBootSim::crc16(const std::vector<uint8_t> &bytes) {
  uint16_t crc = 0;
  for (uint8_t b : bytes) {
    crc ^= static_cast<uint16_t>(b) << 8;
    for (int i = 0; i < 8; ++i)
      crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021) : static_cast<uint16_t>(crc << 1);
  }
  return crc;
}

std::vector<uint8_t> PicBootSim::frame(const std::vector<uint8_t> &payload, bool leadingStx) {
  std::vector<uint8_t> out;
  if (leadingStx)
    out = {STX, STX};
  for (uint8_t b : payload)
    putEscaped(out, b);
  const uint16_t crc = crc16(payload);
  putEscaped(out, static_cast<uint8_t>(crc & 0xFF));
  putEscaped(out, static_cast<uint8_t>(crc >> 8));
  out.push_back(ETX);
  return out;
}

void PicBootSim::run() {
  uint8_t buf[4096];
  while (!stop_) {
    pollfd p{pty_.masterFd(), POLLIN, 0};
    if (::poll(&p, 1, 10) <= 0 || !(p.revents & POLLIN))
      continue;
    const ssize_t n = ::read(pty_.masterFd(), buf, sizeof buf);
    for (ssize_t i = 0; i < n; ++i) {
      ++fed_;
      feed(buf[i]);
    }
    // feed() sends every reply before it returns, so settled_ never covers a byte whose frame is
    // still waiting for its answer.
    settle();
  }
}

void PicBootSim::settle() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    settled_ = fed_;
  }
  settledChanged_.notify_all();
}

void PicBootSim::feed(uint8_t b) {
  switch (state_) {
  case State::Idle:
    if (b == STX)
      state_ = State::OneStx;
    return;
  case State::OneStx:
    state_ = b == STX ? State::Body : State::Idle;
    body_.clear();
    escaped_ = false;
    return;
  case State::Body:
    if (escaped_) {
      body_.push_back(b);
      escaped_ = false;
    } else if (b == DLE) {
      escaped_ = true;
    } else if (b == STX) {
      // STX bytes right after the opening pair find body_ empty and are ignored, so a run of three
      // or more STX still opens one frame.
      if (!body_.empty()) { // a bare STX inside a frame starts a new one
        std::lock_guard<std::mutex> lock(mutex_);
        ++badFrames_;
        body_.clear();
      }
    } else if (b == ETX) {
      state_ = State::Idle;
      // A command byte plus two CRC bytes is the minimum; this is what guarantees handle() a
      // non-empty payload for payload[0].
      if (body_.size() < 3) {
        std::lock_guard<std::mutex> lock(mutex_);
        ++badFrames_;
        return;
      }
      const uint16_t got = static_cast<uint16_t>(body_[body_.size() - 2] | (body_[body_.size() - 1] << 8));
      body_.resize(body_.size() - 2);
      if (crc16(body_) != got) {
        std::lock_guard<std::mutex> lock(mutex_);
        ++badFrames_;
        return;
      }
      handle(body_);
    } else {
      body_.push_back(b);
    }
    return;
  }
}

// Effects and the commands_ entry are made under one lock, so a test that sees a command also sees
// what it did. reply() and onRun run after the lock is released, as onRun may call a locked
// accessor such as flash(), which would deadlock inside it.
void PicBootSim::handle(const std::vector<uint8_t> &payload) {
  const uint8_t cmd = payload[0];
  auto address = [&] { return static_cast<uint32_t>(payload[1] | (payload[2] << 8) | (payload[3] << 16)); };
  std::vector<uint8_t> answer;
  bool answered = true;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    switch (cmd) {
    case 0x00:
      if (payload.size() != 1) {
        ++badFrames_;
        return;
      }
      answer = {0x00, 0x0A, 0x01, 0x05, 0x00, 0x00, 0xFC, 0x00, 0x01};
      break;
    case 0x01: {
      if (payload.size() != 7) {
        ++badFrames_;
        return;
      }
      // Count is two bytes, low first, after the three-byte address; reading 4 bytes at 0x3FFFFC
      // answers FF FF and then the two deviceId bytes, since every other address reads blank.
      const int count = payload[5] | (payload[6] << 8);
      for (int i = 0; i < count; ++i) {
        const uint32_t a = address() + static_cast<uint32_t>(i);
        answer.push_back(a == 0x3FFFFE   ? behaviour_.deviceId[0]
                         : a == 0x3FFFFF ? behaviour_.deviceId[1]
                                         : 0xFF);
      }
      break;
    }
    case 0x03:
      if (payload.size() != 6) {
        ++badFrames_;
        return;
      }
      erases_.push_back({address(), payload[5]});
      // Starts at the page holding the address: address 0x47 with 2 pages clears 0x40 up to 0xC0,
      // stopping early at kFlashBytes.
      for (uint32_t a = address() / kPageBytes * kPageBytes, end = a + payload[5] * kPageBytes;
           a < end && a < kFlashBytes; ++a)
        flash_[a] = 0xFF;
      answer = {0x03};
      break;
    case 0x04: {
      // Exactly 6 header bytes plus 64 per block: 2 blocks need 134 bytes. A payload shorter than
      // 6 gets blocks 0 and fails the same check.
      const int blocks = payload.size() >= 6 ? payload[5] : 0;
      if (payload.size() != static_cast<size_t>(6 + 64 * blocks)) {
        ++badFrames_;
        return;
      }
      writes_.push_back({address(), blocks, std::vector<uint8_t>(payload.begin() + 6, payload.end())});
      for (size_t i = 6; i < payload.size() && address() + (i - 6) < kFlashBytes; ++i)
        flash_[address() + (i - 6)] = payload[i];
      answer = {0x04};
      break;
    }
    case 0x08:
      ++runCount_;
      answered = false;
      break;
    // Unknown commands with a good CRC are recorded in commands_ but get no answer.
    default:
      answered = false;
      break;
    }
    commands_.push_back(cmd);
  }
  if (answered)
    reply(cmd, answer);
  else if (cmd == 0x08 && behaviour_.onRun)
    behaviour_.onRun();
}

void PicBootSim::reply(uint8_t command, const std::vector<uint8_t> &payload) {
  // Counted before the silent and drop checks, so the 1-based numbers in drop count every reply,
  // including ones that were silenced.
  const int nth = ++replies_[command];
  if (behaviour_.silentCommands.count(command))
    return;
  auto dropped = behaviour_.drop.find(command);
  if (dropped != behaviour_.drop.end() && dropped->second.count(nth))
    return;
  if (behaviour_.replyDelayMs > 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(behaviour_.replyDelayMs));
  std::vector<uint8_t> out = behaviour_.junkPrefix;
  const std::vector<uint8_t> f = frame(payload, behaviour_.leadingStx);
  out.insert(out.end(), f.begin(), f.end());
  auto split = behaviour_.splitPauseMs.find(command);
  if (split != behaviour_.splitPauseMs.end()) {
    const size_t half = out.size() / 2;
    pty_.write(std::vector<uint8_t>(out.begin(), out.begin() + static_cast<long>(half)));
    settle(); // the program waits for the second half on its own clock
    std::this_thread::sleep_for(std::chrono::milliseconds(split->second));
    pty_.write(std::vector<uint8_t>(out.begin() + static_cast<long>(half), out.end()));
    return;
  }
  pty_.write(out);
}

std::vector<uint8_t> PicBootSim::commands() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return commands_;
}
std::vector<PicBootSim::Erase> PicBootSim::erases() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return erases_;
}
std::vector<PicBootSim::Write> PicBootSim::writes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return writes_;
}
int PicBootSim::runCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return runCount_;
}
std::vector<uint8_t> PicBootSim::flash() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return flash_;
}
int PicBootSim::badFrames() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return badFrames_;
}

uint64_t PicBootSim::bytesSettled() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return settled_;
}

bool PicBootSim::waitForBytesSettled(uint64_t count, int timeoutMs) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return settledChanged_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                  [&] { return settled_ >= count; });
}

// Polls every 5 ms since no condition variable signals commands; frames refused for their length
// never enter commands_ and are not counted.
bool PicBootSim::waitForFrames(size_t count, int timeoutMs) const {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < end) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (commands_.size() >= count)
        return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}
