/*
 * Lists the tty entries of a sysfs class folder, keeps those with a device link, and gives each a
 * COM number by its name family, mapping it to the same name in the device folder. suffixNumber
 * reads the trailing index, and hasHardware screens ttyS entries by their type file. The name sort
 * fixes the order in which other ttys take their numbers, so equal trees number alike on every
 * call.
 */
#include "PortDiscovery.h"

#include "PortMap.h"

#include <algorithm>
#include <cctype>
#include <dirent.h>
#include <fstream>
#include <sys/stat.h>
#include <vector>

namespace PortMap {
namespace {
bool exists(const std::string &path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

// Number after prefix when name is prefix + decimal digits; -1 otherwise.
int suffixNumber(const std::string &name, const std::string &prefix) {
  // The suffix must be one to four characters, so n cannot overflow; "ttyS12" with "ttyS" gives
  // 12, while "ttyS" alone or "ttyS1a" gives -1.
  if (name.size() <= prefix.size() || name.size() > prefix.size() + 4 ||
      name.compare(0, prefix.size(), prefix) != 0)
    return -1;
  int n = 0;
  for (size_t i = prefix.size(); i < name.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(name[i])))
      return -1;
    n = n * 10 + (name[i] - '0');
  }
  return n;
}

bool hasHardware(const std::string &entry) {
  std::ifstream f(entry + "/type");
  int type = 0;
  // A missing or unreadable type file fails the extraction and counts as no hardware.
  return (f >> type) && type != 0;
}
} // namespace

std::map<int, std::string> discoverSerialPorts(const std::string &sysClassTty, const std::string &devDir) {
  std::map<int, std::string> out;
  DIR *d = ::opendir(sysClassTty.c_str());
  if (!d)
    return out;
  std::vector<std::string> names;
  while (dirent *e = ::readdir(d)) {
    std::string name = e->d_name;
    if (name.compare(0, 3, "tty") == 0)
      names.push_back(name);
  }
  ::closedir(d);
  std::sort(names.begin(), names.end());

  // Names outside the three families take numbers upward from 129 until kMaxComNumber; any after
  // that get none.
  int nextOther = 129;
  for (const std::string &name : names) {
    const std::string entry = sysClassTty + "/" + name;
    if (!exists(entry + "/device"))
      continue; // virtual consoles, ptys and the like have no device
    int com = 0;
    int k;
    // A ttyS name with index 32 or more, or without hardware, stays unmapped and does not fall to
    // the other range; ttyS0 gives COM1 and ttyUSB2 gives COM35.
    if ((k = suffixNumber(name, "ttyS")) >= 0) {
      if (k < 32 && hasHardware(entry))
        com = k + 1;
    } else if ((k = suffixNumber(name, "ttyUSB")) >= 0) {
      if (k < 32)
        com = k + 33;
    } else if ((k = suffixNumber(name, "ttyACM")) >= 0) {
      if (k < 64)
        com = k + 65;
    } else if (nextOther <= kMaxComNumber) {
      com = nextOther++;
    }
    if (com)
      out[com] = devDir + "/" + name;
  }
  return out;
}

} // namespace PortMap
