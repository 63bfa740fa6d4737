// The simulated PIC for Keltro's demo: opens a pseudo-terminal, prints its path on the first line
// of stdout and answers there as the PIC serial boot loader (always in the boot loader: a
// pseudo-terminal carries no BREAK), until a signal ends it or its parent goes away. Its program
// memory below the boot loader (0x0000 to 0xFBFF, the entry page included; blank reads 0xFF)
// goes to <folder>/pic-flash.hex, as 16-byte Intel HEX records, each time Keltro tells it to run
// the application and when it ends; a file left by an earlier run is removed at the start, as the
// device starts blank.
//   picboot_demo <folder>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <poll.h>
#include <string>
#include <unistd.h>

#include "PicBootSim.h"
#include "PtyPair.h"

namespace {
constexpr uint32_t kBootLoaderStart = 0xFC00;

volatile std::sig_atomic_t g_stop = 0;
void onSignal(int) {
  g_stop = 1;
}

std::string hexRecord(uint32_t address, uint8_t type, const uint8_t *data, size_t length) {
  unsigned sum = static_cast<unsigned>(length) + ((address >> 8) & 0xFF) + (address & 0xFF) + type;
  std::string line = ":";
  char digits[16];
  std::snprintf(digits, sizeof digits, "%02X%04X%02X", static_cast<unsigned>(length), address & 0xFFFF,
                static_cast<unsigned>(type));
  line += digits;
  for (size_t i = 0; i < length; ++i) {
    std::snprintf(digits, sizeof digits, "%02X", static_cast<unsigned>(data[i]));
    line += digits;
    sum += data[i];
  }
  std::snprintf(digits, sizeof digits, "%02X", (0x100 - (sum & 0xFF)) & 0xFF);
  return line + digits + "\r\n";
}

// Written beside the target first and renamed over it, so a reader never sees half a file.
bool writeFlash(const std::vector<uint8_t> &flash, const std::string &path) {
  const std::string part = path + ".part";
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    for (uint32_t a = 0; a < kBootLoaderStart; a += 16)
      out << hexRecord(a, 0x00, flash.data() + a, 16);
    out << hexRecord(0, 0x01, nullptr, 0);
    if (!out)
      return false;
  }
  return std::rename(part.c_str(), path.c_str()) == 0;
}
} // namespace

int main(int argc, char **argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: picboot_demo <folder>\n");
    return 2;
  }
  const std::string flashPath = std::string(argv[1]) + "/pic-flash.hex";
  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);
  std::signal(SIGHUP, onSignal);
  std::remove(flashPath.c_str());

  PtyPair line;
  if (!line.ok()) {
    std::fprintf(stderr, "picboot_demo: no pseudo-terminal\n");
    return 1;
  }
  std::mutex writing;                        // the device's thread and the end of main both write the file
  std::atomic<PicBootSim *> device{nullptr}; // set before the path is printed, so before any frame
  auto save = [&](const char *why) {
    std::lock_guard<std::mutex> lock(writing);
    if (writeFlash(device.load()->flash(), flashPath))
      std::fprintf(stderr, "Simulated PIC: %s; its memory is in %s\n", why, flashPath.c_str());
    else
      std::fprintf(stderr, "picboot_demo: cannot write %s\n", flashPath.c_str());
  };
  PicBootSim::Behaviour behaviour;
  behaviour.onRun = [&] { save("told to run the application"); };
  PicBootSim sim(line, behaviour);
  device.store(&sim);
  std::printf("%s\n", line.slavePath().c_str());
  std::fflush(stdout);

  const pid_t parent = getppid();
  while (!g_stop && getppid() == parent)
    poll(nullptr, 0, 200);
  save("stopped");
  return 0;
}
