#pragma once
// A model of up to 16 battery packs behind one simulated BMS bus. Each pack's values (cells,
// temperatures, current, capacities, alarm and protection bits, MOS states, version text) become
// the INFO of the analog (CID2 0x42) and alarm (CID2 0x44) replies and the payload of the version
// reply (binary command 0x33). The byte layout is written here on its own, apart from Orvane's
// decoders. Thread-safe: the bus thread asks while a test changes values.
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "SimBms.h"

struct SimPack {
  std::vector<int> cellMv{3301, 3305, 3298, 3310};
  std::vector<uint8_t> cellCodes; // per cell: 1 under-, 2 overvoltage; empty = all 0
  std::vector<double> tempsC{25.0, 26.0};
  std::vector<uint8_t> tempCodes; // per temperature: 1 low, 2 high
  double envC = 24.0, mosC = 27.0;
  uint8_t envCode = 0, mosCode = 0, totalCode = 0;
  double currentA = -1.5;
  double totalV = -1; // < 0: sum of the cells
  double remainAh = 50.0, fullAh = 100.0;
  int cycles = 12;
  std::vector<int> extraValues;                // the P values after the counts
  uint8_t flags[7] = {0, 0, 0, 0, 0, 0, 0x03}; // seventh: bit 0 DMOS, 1 CMOS, 2 limiter, 3 heater
  uint32_t balance = 0;
  uint8_t lastByte = 0; // bit 0: internal resistance alarm
  std::string version = "SIMPACK-V1.00";
};

// Replies a pack can spoil on its own (bus faults such as silence are SimBms::setFault's).
enum class PackFault {
  None,
  AlarmCellCount, // the alarm reply declares one cell more than the analog reply
  AlarmTempCount, // the alarm reply declares one temperature more
  ShortAnalog,    // the analog reply stops before its last declared field
  ShortAlarm,     // the alarm reply stops before its last byte
  TooManyRows,    // the analog reply declares 90 cells (with all their values)
  VersionCommand, // the version reply carries command 0x34
};

class PackModel {
public:
  void setPack(uint8_t address, const SimPack &pack);
  void removePack(uint8_t address);
  std::optional<SimPack> pack(uint8_t address) const;
  void setFault(uint8_t address, PackFault fault);
  // Lets the values drift as a real pack's would (current, SOC, cells, temperatures); seconds
  // since the last step.
  void step(double seconds);

  std::vector<uint8_t> analogInfo(uint8_t address) const;
  std::vector<uint8_t> alarmInfo(uint8_t address) const;
  std::vector<uint8_t> versionData(uint8_t address) const; // LEN, then the text

  // Answers 0x42, 0x44 and 0x33 for the model's packs; nothing for other addresses.
  SimBms::Responder responder();
  // Installs the responder on a bus.
  void attach(SimBms &bus);

  static std::vector<uint8_t> encodeAnalog(const SimPack &p);
  static std::vector<uint8_t> encodeAlarm(const SimPack &p);
  static std::vector<uint8_t> encodeVersion(const SimPack &p); // LEN, then the text

private:
  std::optional<SimBms::Reply> answer(const SimBms::Request &req) const;
  mutable std::mutex mutex_;
  std::map<uint8_t, SimPack> packs_;
  std::map<uint8_t, PackFault> faults_;
  double clock_ = 0;
};
