#pragma once
// Reads "ComPorts.ini": [Ports] COMn=device lines and [Discovery] Enabled=0|1.
// Profile rules: section and key names case-insensitive, first match wins, values trimmed,
// one pair of surrounding quotes stripped, ';' starts a comment line.
#include <map>
#include <string>

namespace PortMap {

struct IniSettings {
  bool discoveryEnabled = true;
  std::map<int, std::string> ports; // COM number -> device
};

// Parses the text of a ComPorts.ini; unknown sections and keys are ignored.
IniSettings parseComPortsIni(const std::string &text);
constexpr long kComPortsIniMaxBytes = 1024 * 1024;

// Reads the file; a missing or unreadable file, one that is no regular file or is larger than
// kComPortsIniMaxBytes gives the defaults.
IniSettings readComPortsIni(const std::string &path);

} // namespace PortMap
