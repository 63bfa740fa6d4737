// Simulated packs for the demo: opens a pseudo-terminal, writes "ComPorts.ini" into the given
// folder so that COM1 is that terminal, and answers as packs 1 to 4 (each a little different,
// values drifting, the device service commands and the protection and alarm parameters answered
// from stores of their own) until a signal ends it or its parent goes away. A boot loader (device
// type 10, address 1) answers the upgrade page on the same line.
// The bus also serves a history store (answering with and without the address byte 1); its
// configuration file and "EscapeSeq.ini" go to <folder>/History/.
//   simpack_demo <folder> [first address] [pack count]
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "PackModel.h"
#include "ParamStore.h"
#include "PtyPair.h"
#include "SimBms.h"
#include "SimBoot.h"
#include "SimDevice.h"
#include "SimHistoryDemo.h"
#include "SimHistoryStore.h"

namespace {
volatile std::sig_atomic_t g_stop = 0;
void onSignal(int) {
  g_stop = 1;
}
} // namespace

int main(int argc, char **argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: simpack_demo <folder> [first address] [pack count]\n");
    return 2;
  }
  const std::string folder = argv[1];
  const int first = argc > 2 ? std::atoi(argv[2]) : 1;
  const int count = argc > 3 ? std::atoi(argv[3]) : 4;
  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);
  std::signal(SIGHUP, onSignal);

  PtyPair line;
  if (!line.ok()) {
    std::fprintf(stderr, "simpack_demo: no pseudo-terminal\n");
    return 1;
  }
  {
    std::ofstream ini(folder + "/ComPorts.ini", std::ios::binary | std::ios::trunc);
    ini << "[Ports]\r\nCOM1=" << line.slavePath() << "\r\n[Discovery]\r\nEnabled=0\r\n";
    if (!ini) {
      std::fprintf(stderr, "simpack_demo: cannot write %s/ComPorts.ini\n", folder.c_str());
      return 1;
    }
  }

  PackModel model;
  for (int i = 0; i < count && first + i < 16; ++i) {
    SimPack p;
    // One layout for all, so the multi-pack page lines the packs up row by row.
    p.cellMv.assign(16, 3300);
    p.tempsC.assign(4, 25.0);
    p.remainAh = 30.0 + 20.0 * i;
    p.fullAh = 100.0;
    p.cycles = 10 + 7 * i;
    p.version = "SIMPACK-V1.0" + std::to_string(i);
    if (i == 1)
      p.flags[1] = 0x01; // a pack with a cell overvoltage alarm
    if (i == 2)
      p.flags[0] = 0x04 | 0x02; // and one with a protection and an alarm
    model.setPack(static_cast<uint8_t>(first + i), p);
  }
  model.step(0.0);
  // The same packs answer the configuration page's device commands and the parameter page's
  // commands from stores of their own, declared before the bus so they outlive its thread.
  SimDevice devices;
  std::vector<std::unique_ptr<ParamStore>> paramStores;
  for (int i = 0; i < count && first + i < 16; ++i) {
    devices.addPack(static_cast<uint8_t>(first + i));
    paramStores.push_back(std::make_unique<ParamStore>(static_cast<uint8_t>(first + i)));
  }

  const std::string history = folder + "/History";
  ::mkdir(history.c_str(), 0755);
  for (const auto &file : {std::make_pair(std::string("/RtdsDemo.txt"), simhistory::demoConfigText()),
                           std::make_pair(std::string("/EscapeSeq.ini"), simhistory::demoEscapeText())}) {
    std::ofstream out(history + file.first, std::ios::binary | std::ios::trunc);
    out << file.second;
  }

  SimHistoryStore historyStore(1);
  simhistory::fillDemoStore(historyStore);

  SimBms bus(line);
  model.attach(bus);
  devices.attach(bus);
  for (const auto &store : paramStores)
    store->attach(bus);
  historyStore.attach(bus);
  // The demo's line is a pseudo-terminal whatever rates are chosen, so the boot loader answers at any.
  SimBoot::Settings bootSettings;
  bootSettings.appBaud = 0;
  bootSettings.bootBaud = 0;
  SimBoot boot(bus, line, bootSettings);
  if (!bus.start()) {
    std::fprintf(stderr, "simpack_demo: the bus did not start\n");
    return 1;
  }
  std::printf("%s\n", line.slavePath().c_str());
  std::fflush(stdout);

  // Values drift every 500 ms; the packs stop with the demo script that started them.
  const pid_t parent = getppid();
  while (!g_stop && getppid() == parent) {
    poll(nullptr, 0, 500);
    model.step(0.5);
  }
  bus.stop();
  return 0;
}
