#include "PortMapIni.h"

#include "PortMap.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <fcntl.h>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace PortMap {
namespace {
std::string trim(const std::string &s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b])))
    ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1])))
    --e;
  return s.substr(b, e - b);
}

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

std::string unquote(const std::string &v) {
  if (v.size() >= 2 && ((v.front() == '"' && v.back() == '"') || (v.front() == '\'' && v.back() == '\'')))
    return v.substr(1, v.size() - 2);
  return v;
}

// "COM<n>" (any case) with n in 1..256; 0 otherwise.
int comNumberOfKey(const std::string &key) {
  const std::string k = lower(key);
  if (k.size() < 4 || k.size() > 6 || k.compare(0, 3, "com") != 0)
    return 0;
  int n = 0;
  for (size_t i = 3; i < k.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(k[i])))
      return 0;
    n = n * 10 + (k[i] - '0');
  }
  return (n >= 1 && n <= kMaxComNumber) ? n : 0;
}
} // namespace

IniSettings parseComPortsIni(const std::string &text) {
  IniSettings out;
  std::istringstream in(text);
  std::string line, section;
  std::set<std::string> seenSections; // a repeated section: only the first counts
  bool sectionActive = false;
  bool discoverySeen = false;
  std::set<int> seenPorts;
  while (std::getline(in, line)) {
    line = trim(line);
    if (line.empty() || line[0] == ';')
      continue;
    if (line[0] == '[') {
      auto close = line.find(']');
      section = lower(trim(line.substr(1, close == std::string::npos ? std::string::npos : close - 1)));
      sectionActive = seenSections.insert(section).second;
      continue;
    }
    if (!sectionActive)
      continue;
    auto eq = line.find('=');
    if (eq == std::string::npos)
      continue;
    const std::string key = trim(line.substr(0, eq));
    const std::string value = unquote(trim(line.substr(eq + 1)));
    if (section == "ports") {
      const int n = comNumberOfKey(key);
      if (n && seenPorts.insert(n).second && !value.empty())
        out.ports[n] = value;
    } else if (section == "discovery" && lower(key) == "enabled" && !discoverySeen) {
      discoverySeen = true;
      out.discoveryEnabled = !(value == "0" || lower(value) == "false" || lower(value) == "no");
    }
  }
  return out;
}

IniSettings readComPortsIni(const std::string &path) {
  // Only a regular file is read (this library has no Qt, so it does not share Orvane's file
  // module): a FIFO would block open() and a device would be read without end. O_NONBLOCK keeps
  // a FIFO swapped in after the stat() from blocking; fstat() checks what was opened.
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    return IniSettings();
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0)
    return IniSettings();
  std::string text;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kComPortsIniMaxBytes) {
    text.resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    while (done < text.size()) {
      const ssize_t n = ::read(fd, &text[done], text.size() - done);
      if (n < 0 && errno == EINTR)
        continue;
      if (n <= 0)
        break;
      done += static_cast<size_t>(n);
    }
    if (done != text.size())
      text.clear(); // a failed or short read is no file content
  }
  ::close(fd);
  return text.empty() ? IniSettings() : parseComPortsIni(text);
}

} // namespace PortMap
