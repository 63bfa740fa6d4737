// "ComPorts.ini" parser: any text. Every port it yields is COM1..COM256 with a device name, and
// the settings written back as a file read the same again.
#include "PortMap.h"
#include "PortMapIni.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string text(reinterpret_cast<const char *>(data), size);
  const PortMap::IniSettings settings = PortMap::parseComPortsIni(text);
  std::string again = "[Ports]\n";
  for (const auto &port : settings.ports) {
    if (port.first < 1 || port.first > PortMap::kMaxComNumber || port.second.empty() ||
        port.second.find('\n') != std::string::npos)
      abort();
    again += "COM" + std::to_string(port.first) + "=\"" + port.second + "\"\n";
  }
  again += std::string("[Discovery]\nEnabled=") + (settings.discoveryEnabled ? "1" : "0") + "\n";
  const PortMap::IniSettings reread = PortMap::parseComPortsIni(again);
  if (reread.ports != settings.ports || reread.discoveryEnabled != settings.discoveryEnabled)
    abort();
  return 0;
}
