#pragma once
// Finds present serial devices under a sysfs tty class folder and numbers them as COM ports.
#include <map>
#include <string>

namespace PortMap {

// COM number -> device path (devDir + "/" + name). ttyS<k> -> COM<k+1> (k < 32),
// ttyUSB<k> -> COM<k+33> (k < 32), ttyACM<k> -> COM<k+65> (k < 64), any other tty backed by a
// device from COM129 in name order. A device is present when its class entry has a "device" link; a
// ttyS<k> also needs a non-zero "type" (the 8250 driver lists ports that have no hardware).
std::map<int, std::string> discoverSerialPorts(const std::string &sysClassTty, const std::string &devDir);

} // namespace PortMap
