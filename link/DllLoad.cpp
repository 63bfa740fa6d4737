/*
 * Loads the serial library with dlopen, resolves its six C entry points by name into function
 * pointers, and forwards each interface call to them. loadDll frees any earlier library first, so
 * a reload starts clean. freeDll clears the handle and every pointer together. Each forwarder
 * checks only the handle, which stays set only after all six pointers resolved.
 */
#include "DllLoad.h"

#include <climits>
#include <dlfcn.h>
#include <unistd.h>

namespace {
// Folder of the running executable, with a trailing slash; empty when unknown.
std::string programFolder() {
  char path[PATH_MAX];
  // readlink writes no terminating zero, hence the byte kept free and the string built from the
  // returned length; a failure or an empty result gives an empty folder.
  ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0)
    return std::string();
  std::string p(path, static_cast<size_t>(n));
  auto slash = p.rfind('/');
  return slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
}

template <typename Fn> bool resolve(void *handle, const char *name, Fn &out) {
  // dlsym returns a void pointer; a missing symbol yields null and so false.
  out = reinterpret_cast<Fn>(::dlsym(handle, name));
  return out != nullptr;
}
} // namespace

TDllLoad::~TDllLoad() {
  freeDll();
}

bool TDllLoad::loadDll(const std::string &fileName, const std::string &folder) {
  freeDll();
  if (fileName.empty())
    return false;
  std::string dir = folder.empty() ? programFolder() : folder;
  if (!dir.empty() && dir.back() != '/')
    dir += '/';
  std::string path;
  void *h = nullptr;
  // A name with a slash is a path already; otherwise the program's folder first, then the
  // system's library search by bare name.
  if (fileName.find('/') != std::string::npos) {
    path = fileName;
    // RTLD_NOW resolves the library's own symbols at load, so an unresolved dependency fails here
    // rather than at a later call; RTLD_LOCAL keeps its symbols out of later loads.
    h = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  } else {
    if (!dir.empty()) {
      path = dir + fileName;
      h = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    }
    if (!h) {
      path = fileName;
      h = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    }
  }
  if (!h)
    return false;
  // Resolve in this order; the first missing name frees the library.
  bool ok = resolve(h, "OpenAndSetComm", openAndSetComm_) && resolve(h, "CloseComm", closeComm_) &&
            resolve(h, "CommInputByte", commInputByte_) && resolve(h, "CommOutputByte", commOutputByte_) &&
            resolve(h, "GetAppVersion", getAppVersion_) && resolve(h, "CommRecForceExit", commRecForceExit_);
  // Stored before the check so that freeDll closes the library when a name failed to resolve.
  handle_ = h;
  if (!ok) {
    freeDll();
    return false;
  }
  return true;
}

void TDllLoad::freeDll() {
  if (handle_)
    ::dlclose(handle_);
  handle_ = nullptr;
  openAndSetComm_ = nullptr;
  closeComm_ = nullptr;
  commInputByte_ = nullptr;
  commOutputByte_ = nullptr;
  getAppVersion_ = nullptr;
  commRecForceExit_ = nullptr;
}

bool TDllLoad::OpenAndSetComm(uint8_t portIdx, uint32_t baud, uint8_t dataBitsIdx, uint8_t parityIdx,
                              uint8_t stopBitsIdx, int32_t byteInterval) {
  return handle_ ? openAndSetComm_(portIdx, baud, dataBitsIdx, parityIdx, stopBitsIdx, byteInterval) : false;
}

bool TDllLoad::CloseComm() {
  return handle_ ? closeComm_() : false;
}

int32_t TDllLoad::CommOutputByte(const uint8_t *bytes, int32_t count) {
  return handle_ ? commOutputByte_(bytes, count) : 0;
}

int32_t TDllLoad::CommInputByte(uint8_t *buffer, int32_t waitMs) {
  return handle_ ? commInputByte_(buffer, waitMs) : 0;
}

bool TDllLoad::CommRecForceExit() {
  return handle_ ? commRecForceExit_() : false;
}

uint32_t TDllLoad::GetAppVersion() {
  return handle_ ? getAppVersion_() : 0;
}
