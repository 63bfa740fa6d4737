#pragma once
// Binding of the serial library ("Comm.dll"; libComm.so on Linux), loaded by name at run time.
#include <cstdint>
#include <string>

// The six entry points as the link layer calls them. TDllLoad is the real binding; unit tests
// may stand a scripted fake in its place.
class ICommApi {
public:
  virtual ~ICommApi() = default;
  // portIdx = COM number - 1; dataBitsIdx 0..3 = 5..8 bits; parityIdx 0 none, 1 odd, 2 even;
  // stopBitsIdx 0, 1, 2 = 1, 1.5, 2 stop bits; byteInterval in ms (the quiet gap ending a reply).
  virtual bool OpenAndSetComm(uint8_t portIdx, uint32_t baud, uint8_t dataBitsIdx, uint8_t parityIdx,
                              uint8_t stopBitsIdx, int32_t byteInterval) = 0;
  virtual bool CloseComm() = 0;
  // Number of bytes written; a send is good only when it equals count.
  virtual int32_t CommOutputByte(const uint8_t *bytes, int32_t count) = 0;
  // Length of one whole reply (buffer holds 4096 bytes), 0 = none within waitMs. A wait made by
  // CommWaitForCount asks for exactly that many bytes (fewer only when time ran out); a stand-in
  // that ignores it and returns a whole reply is taken as it is.
  virtual int32_t CommInputByte(uint8_t *buffer, int32_t waitMs) = 0;
  // Makes a receive pending on another thread give up at once.
  virtual bool CommRecForceExit() = 0;
};

// Passes every call on to another binding; a stand-in that watches some calls overrides those
// and calls the base for the rest.
class ForwardingCommApi : public ICommApi {
public:
  explicit ForwardingCommApi(ICommApi &next) : next_(next) {}
  bool OpenAndSetComm(uint8_t portIdx, uint32_t baud, uint8_t dataBitsIdx, uint8_t parityIdx,
                      uint8_t stopBitsIdx, int32_t byteInterval) override {
    return next_.OpenAndSetComm(portIdx, baud, dataBitsIdx, parityIdx, stopBitsIdx, byteInterval);
  }
  bool CloseComm() override { return next_.CloseComm(); }
  int32_t CommOutputByte(const uint8_t *bytes, int32_t count) override {
    return next_.CommOutputByte(bytes, count);
  }
  int32_t CommInputByte(uint8_t *buffer, int32_t waitMs) override {
    return next_.CommInputByte(buffer, waitMs);
  }
  bool CommRecForceExit() override { return next_.CommRecForceExit(); }

private:
  ICommApi &next_;
};

// The wait of a CommInputByte that asks for exactly `count` bytes (1..4096): the library's
// encoding, -(count * 65536 + waitMs). The first byte is awaited for waitMs, the rest for waitMs
// plus their line time; no quiet gap ends such a read.
inline int32_t CommWaitForCount(int32_t count, int32_t waitMs) {
  return -(count * 65536 + (waitMs < 0 ? 0 : waitMs > 0xFFFF ? 0xFFFF : waitMs));
}
// The count and the wait a CommWaitForCount value carries; false for a plain wait.
inline bool CommCountOfWait(int32_t wait, int32_t &count, int32_t &waitMs) {
  if (wait >= 0)
    return false;
  const int64_t packed = -static_cast<int64_t>(wait);
  count = static_cast<int32_t>(packed >> 16);
  waitMs = static_cast<int32_t>(packed & 0xFFFF);
  return count >= 1 && count <= 4096;
}

// C signatures exported by the library.
extern "C" {
typedef bool (*OpenAndSetCommFn)(uint8_t, uint32_t, uint8_t, uint8_t, uint8_t, int32_t);
typedef bool (*CloseCommFn)(void);
typedef int32_t (*CommInputByteFn)(uint8_t *, int32_t);
typedef int32_t (*CommOutputByteFn)(const uint8_t *, int32_t);
typedef uint32_t (*GetAppVersionFn)(void);
typedef bool (*CommRecForceExitFn)(void);
}

class TDllLoad : public ICommApi {
public:
  TDllLoad() = default;
  ~TDllLoad() override; // frees the library when loaded
  TDllLoad(const TDllLoad &) = delete;
  TDllLoad &operator=(const TDllLoad &) = delete;

  static constexpr const char *kLibraryName = "libComm.so";

  // Loads the library from `folder` first (empty: the running program's folder), then by bare
  // name through the system's search, and resolves OpenAndSetComm, CloseComm, CommInputByte,
  // CommOutputByte, GetAppVersion, CommRecForceExit in that order. The first name that does not
  // resolve frees the library again. True when all six resolved. A missing library and a
  // missing entry fail alike; while not loaded no entry is ever called.
  bool loadDll(const std::string &fileName = kLibraryName, const std::string &folder = std::string());
  // Frees the library (no entry is called afterwards).
  void freeDll();

  // Forwarders; when not loaded they call nothing and report failure (false / 0).
  bool OpenAndSetComm(uint8_t portIdx, uint32_t baud, uint8_t dataBitsIdx, uint8_t parityIdx,
                      uint8_t stopBitsIdx, int32_t byteInterval) override;
  bool CloseComm() override;
  int32_t CommOutputByte(const uint8_t *bytes, int32_t count) override;
  int32_t CommInputByte(uint8_t *buffer, int32_t waitMs) override;
  bool CommRecForceExit() override;
  uint32_t GetAppVersion(); // 0 when not loaded

private:
  void *handle_ = nullptr;
  OpenAndSetCommFn openAndSetComm_ = nullptr;
  CloseCommFn closeComm_ = nullptr;
  CommInputByteFn commInputByte_ = nullptr;
  CommOutputByteFn commOutputByte_ = nullptr;
  GetAppVersionFn getAppVersion_ = nullptr;
  CommRecForceExitFn commRecForceExit_ = nullptr;
};
