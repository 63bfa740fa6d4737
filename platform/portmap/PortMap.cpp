/*
 * Keeps process-wide settings behind one mutex and rebuilds the COM map from them on every query.
 * Discovery comes first, then the ini file, then entries set through setPort, and each later
 * source overwrites equal COM numbers. A query copies the settings under the lock and does the
 * file and directory work outside it, so setters do not wait for disk access. reset returns every
 * field to the defaults State starts with.
 */
#include "PortMap.h"

#include "PortDiscovery.h"
#include "PortMapIni.h"

#include <climits>
#include <map>
#include <mutex>
#include <unistd.h>

namespace PortMap {
namespace {
struct State {
  std::mutex mutex;
  std::string configDir;
  std::string sysClassTty = "/sys/class/tty";
  std::string devDir = "/dev";
  bool discoveryOn = true;
  std::map<int, std::string> apiPorts;
};

State &state() {
  // Function-local static: built on first use and shared by every caller in the process.
  static State s;
  return s;
}

std::string executableDir() {
  char path[PATH_MAX];
  // One byte is left free and readlink adds no terminator, so the string is built from the
  // returned length n.
  ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0)
    return ".";
  std::string p(path, static_cast<size_t>(n));
  auto slash = p.rfind('/');
  // "/opt/app/bin/tool" gives "/opt/app/bin"; a failed readlink or a path without a slash falls
  // back to the current directory.
  return slash == std::string::npos ? "." : p.substr(0, slash);
}

std::map<int, std::string> buildMap() {
  State &s = state();
  std::string configDir, sysDir, devDir;
  bool discoveryOn;
  std::map<int, std::string> api;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    configDir = s.configDir.empty() ? executableDir() : s.configDir;
    sysDir = s.sysClassTty;
    devDir = s.devDir;
    discoveryOn = s.discoveryOn;
    api = s.apiPorts;
  }
  const IniSettings ini = readComPortsIni(configDir + "/ComPorts.ini");
  std::map<int, std::string> map;
  // Both the API switch and the ini Enabled key must allow discovery; with either one off, only
  // ini and API entries remain.
  if (discoveryOn && ini.discoveryEnabled)
    map = discoverSerialPorts(sysDir, devDir);
  for (const auto &p : ini.ports)
    map[p.first] = p.second;
  for (const auto &p : api)
    map[p.first] = p.second;
  return map;
}
} // namespace

std::vector<Entry> entries() {
  std::vector<Entry> out;
  for (const auto &p : buildMap())
    out.push_back(Entry{p.first, p.second});
  return out;
}

std::string devicePath(int comNumber) {
  if (comNumber < 1 || comNumber > kMaxComNumber)
    return std::string();
  const auto map = buildMap();
  auto it = map.find(comNumber);
  return it == map.end() ? std::string() : it->second;
}

std::string devicePathForIndex(int portIndex) {
  return devicePath(portIndex + 1);
}

std::string comName(int comNumber) {
  return "COM" + std::to_string(comNumber);
}

bool portIndexOf(const std::string &name, int &index) {
  long long n = 0;
  bool digit = false;
  for (char c : name) {
    if (c < '0' || c > '9')
      continue;
    digit = true;
    n = n * 10 + (c - '0');
    // Every decimal digit anywhere in the name counts, so "A1B2" reads 12. n grows by one digit
    // before each check, so it stays far inside long long. "COM12" gives index 11, while "COM300"
    // and "COM0" fail.
    if (n > kMaxComNumber)
      return false; // also stops the number growing without bound
  }
  if (!digit || n < 1)
    return false;
  index = static_cast<int>(n - 1);
  return true;
}

void setConfigDir(const std::string &dir) {
  std::lock_guard<std::mutex> lock(state().mutex);
  state().configDir = dir;
}

void setDiscoveryRoots(const std::string &sysClassTty, const std::string &devDir) {
  std::lock_guard<std::mutex> lock(state().mutex);
  state().sysClassTty = sysClassTty;
  state().devDir = devDir;
}

void setDiscoveryEnabled(bool on) {
  std::lock_guard<std::mutex> lock(state().mutex);
  state().discoveryOn = on;
}

// Out-of-range numbers are dropped silently. An empty device erases only the API entry, so a
// discovered or ini mapping for that number appears again.
void setPort(int comNumber, const std::string &device) {
  if (comNumber < 1 || comNumber > kMaxComNumber)
    return;
  std::lock_guard<std::mutex> lock(state().mutex);
  if (device.empty())
    state().apiPorts.erase(comNumber);
  else
    state().apiPorts[comNumber] = device;
}

void reset() {
  std::lock_guard<std::mutex> lock(state().mutex);
  State &s = state();
  s.configDir.clear();
  s.sysClassTty = "/sys/class/tty";
  s.devDir = "/dev";
  s.discoveryOn = true;
  s.apiPorts.clear();
}

} // namespace PortMap
