#pragma once
// COM-name map: which Linux device stands behind "COMn". One shared library, so Orvane's port
// list and the Comm library loaded at run time see the same map in one process.
//
// The map is built on every query from, in this order (later sources override earlier ones):
//  1. discovery of present serial devices (unless switched off): ttyS<k> -> COM<k+1>,
//     ttyUSB<k> -> COM<k+33>, ttyACM<k> -> COM<k+65>, any other serial device from COM129 on
//     (in name order);
//  2. "ComPorts.ini" in the program's folder: section [Ports] with lines such as
//     COM7=/dev/pts/5, and section [Discovery] with Enabled=0 to switch discovery off;
//  3. entries set through this API (in-process tests).
// Only COM1..COM256 exist; a device path given for any other name is ignored.
#include <string>
#include <vector>

namespace PortMap {

constexpr int kMaxComNumber = 256;

struct Entry {
  int comNumber = 0;  // 1..256
  std::string device; // e.g. "/dev/ttyUSB0" or "/dev/pts/5"
};

// The current map, ordered by COM number.
std::vector<Entry> entries();
// Device path for COM<comNumber>; empty when the name is not mapped.
std::string devicePath(int comNumber);
// Device path for port index (COM number - 1), as OpenAndSetComm receives it.
std::string devicePathForIndex(int portIndex);
// "COM<comNumber>".
std::string comName(int comNumber);
// Port index of a port name: the number formed by all decimal digits of the name, minus 1.
// False (index untouched) when the name has no digit or the number is outside 1..256.
bool portIndexOf(const std::string &name, int &index);

// ---- Settings, for the program and for in-process tests ----
// Folder that holds "ComPorts.ini"; empty means the folder of the running executable.
void setConfigDir(const std::string &dir);
// sysfs tty class folder used by discovery (default "/sys/class/tty") and the device folder
// the discovered names are placed in (default "/dev"); tests point them at a fake tree.
void setDiscoveryRoots(const std::string &sysClassTty, const std::string &devDir);
// Switches discovery on or off independently of "ComPorts.ini" (both must allow it).
void setDiscoveryEnabled(bool on);
// Adds or overrides one name; an empty device removes an API entry again.
void setPort(int comNumber, const std::string &device);
// Forgets every API setting (entries, folders, discovery switch).
void reset();

} // namespace PortMap
