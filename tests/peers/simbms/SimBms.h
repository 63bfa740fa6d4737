#pragma once
// A simulated BMS bus on the master side of a PtyPair, running in its own thread. It answers the
// binary frame (7E ADR CMD DATA CS 0D) and the ASCII-hex frame ("~20" ADR CID1 CID2 LENGTH INFO
// CHKSUM CR). Its codec is written here on its own, apart from the product's, so a mistake
// shared by both cannot hide.
//
// Reply content: a responder callback (set by other test peers, e.g. a pack model) is asked
// first for every request; when it gives no answer, the built-in replies serve the packs added
// with addPack(): binary 0x33 (version text), ASCII-hex 0x42 (analog values) and 0x44 (alarm
// information). Requests to other addresses get no reply.
//
// Misbehaviour is chosen per address: silence, a reply from another address, a bad check, a
// non-zero RTN, a truncated reply, or a reply split by a pause.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

class PtyPair;

class SimBms {
public:
  enum class FrameKind { Binary, AsciiHex };

  struct Request {
    FrameKind kind = FrameKind::Binary;
    uint8_t address = 0;
    uint8_t command = 0;       // CMD (binary) or CID2 (ASCII-hex)
    uint8_t cid1 = 0;          // ASCII-hex only
    std::vector<uint8_t> data; // DATA bytes (binary, LEN first) or INFO bytes (ASCII-hex)
    std::vector<uint8_t> raw;  // the frame as received
  };

  struct Reply {
    bool silent = false;            // send nothing
    uint8_t rtn = 0;                // ASCII-hex RTN
    std::vector<uint8_t> data;      // binary: DATA bytes after CMD (LEN first); ASCII-hex: INFO
    std::optional<uint8_t> command; // binary: reply CMD (default: the request's)
    std::optional<uint8_t> cid1;    // ASCII-hex: reply CID1 (default: the BMS's, see setCid1)
  };

  using Responder = std::function<std::optional<Reply>(const Request &)>;
  // Sees every chunk before it is parsed, for frames of other layouts (boot loader, history).
  // Bytes returned are written as they stand (an empty vector: handled, no reply); nullopt
  // passes the chunk on.
  using RawResponder = std::function<std::optional<std::vector<uint8_t>>(const std::vector<uint8_t> &chunk)>;

  enum class Fault {
    None,
    Silence,      // no reply
    OtherAddress, // the reply carries address + 1
    BadCheck,     // check byte / CHKSUM corrupted
    RtnNotZero,   // ASCII-hex RTN = faultValue (default 2); binary: first byte after LEN = faultValue
    Truncated,    // only the first half of the frame is sent
    SplitByPause, // first half, a pause of pauseMs, then the rest
  };

  explicit SimBms(PtyPair &line);
  ~SimBms(); // stops the thread
  SimBms(const SimBms &) = delete;
  SimBms &operator=(const SimBms &) = delete;

  // Adds a pack with built-in replies.
  void addPack(uint8_t address, const std::string &versionText = "SIMBMS-V1.00");
  void setResponder(Responder responder);
  // Further responders, asked in the order added after the one set by setResponder, so several
  // peers (pack model, parameter store, device store) can serve one bus.
  void addResponder(Responder responder);
  void addRawResponder(RawResponder responder);
  // Fault for one address; times < 0: until changed, else for the next `times` requests only.
  void setFault(uint8_t address, Fault fault, int pauseMs = 0, int times = -1, uint8_t faultValue = 2);
  // CID1 of ASCII-hex replies; 0 (default) echoes the request's CID1.
  void setCid1(uint8_t cid1);
  // Delay between the end of a request and the reply.
  void setReplyDelayMs(int ms);
  // Quiet time on the line that ends a request (default 15 ms); benchmarks on a paced line
  // shorten it.
  void setRequestGapMs(int ms) { requestGapMs_ = ms; }

  bool start();
  void stop();

  // Requests received so far (frames that parsed), in order.
  std::vector<Request> requests() const;
  // Chunks that were no frame.
  std::vector<std::vector<uint8_t>> garbage() const;
  size_t repliesSent() const { return repliesSent_.load(); }
  // Waits (bounded) until at least n requests arrived.
  bool waitForRequests(size_t n, int timeoutMs) const;
  // Bytes read from the line whose chunk has been handled (its reply, if any, written), counted
  // from start(). A test line that waits for this after each write keeps the program in step
  // with the bus: the reply is on the line before the program starts waiting for it, and the
  // bus has looked at the line (its rate) before the program can change it.
  uint64_t bytesHandled() const;
  // Waits (bounded) until at least n bytes are handled.
  bool waitForBytesHandled(uint64_t n, int timeoutMs) const;

  // Built-in INFO contents, for tests that want to compare decoded values.
  static std::vector<uint8_t> cannedAnalogInfo();
  static std::vector<uint8_t> cannedAlarmInfo();

  // The peer's own codec, public so tests can build replies by hand.
  static uint8_t binaryCheck(const std::vector<uint8_t> &bytes);
  static std::vector<uint8_t> binaryFrame(uint8_t address, uint8_t command, const std::vector<uint8_t> &data);
  static std::string asciiFrame(uint8_t address, uint8_t cid1, uint8_t cid2OrRtn,
                                const std::vector<uint8_t> &info);

private:
  struct FaultSetting {
    Fault fault = Fault::None;
    int pauseMs = 0;
    int remaining = -1;
    uint8_t value = 2;
  };

  void run();
  void handleChunk(const std::vector<uint8_t> &chunk);
  std::optional<Request> parse(const std::vector<uint8_t> &chunk) const;
  std::optional<Reply> cannedReply(const Request &req) const;
  void sendReply(const Request &req, const Reply &reply);

  PtyPair &line_;
  mutable std::mutex mutex_;
  mutable std::condition_variable requestArrived_;
  std::map<uint8_t, std::string> packs_;
  std::map<uint8_t, FaultSetting> faults_;
  Responder responder_;
  std::vector<Responder> moreResponders_;
  std::vector<RawResponder> rawResponders_;
  uint8_t cid1_ = 0;
  int replyDelayMs_ = 5;
  std::vector<Request> requests_;
  std::vector<std::vector<uint8_t>> garbage_;
  std::atomic<size_t> repliesSent_{0};
  uint64_t bytesHandled_ = 0;
  mutable std::condition_variable bytesHandledChanged_;
  std::atomic<int> requestGapMs_{15};
  std::thread thread_;
  int stopPipe_[2] = {-1, -1};
};
