#pragma once
// Simulated packs that answer the device service commands on a SimBms bus, from a store of the
// values they were told: a write then a read gives the value back. Binary frame: capacities,
// serial number, PCB bar code, MOS switches, buzzer, sleep, current-sampling factor, clock, cell
// count, shunt, heating temperatures. ASCII-hex frame: factory reset, heater, reboot, zero
// statistics, save data, PCS protocol, manufacturer information. The layouts are written here
// from the frame descriptions on their own, apart from Orvane's code.
//
// A pack can be told to misbehave on the commands it owns: refuse (status byte or RTN 1), stay
// silent, answer one byte short, or one byte long. Requests it does not own pass on to the next
// responder of the bus. Thread-safe: the bus thread asks while a test reads or changes values.
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "SimBms.h"

struct SimDeviceValues {
  uint16_t fullCap = 10000; // device numbers (the page shows ten times them)
  uint16_t remainPercent = 50;
  uint16_t nominalCap = 10000;
  std::string sn = "SIM-SN-0001";
  std::string pcbBarCode = "PCB-SIM-000001    "; // the 18 bytes as written, blanks included
  uint8_t clock[6] = {26, 1, 2, 3, 4, 5};        // year in the century, month, day, hour, minute, second
  uint16_t curSampThousandths = 1000;
  uint8_t cellCount = 16;
  uint16_t shuntScaleA = 10, shuntVoltMv = 5000;
  uint16_t heatOn = 50, heatOff = 60; // degrees + 50
  bool dmosOn = true, cmosOn = true, buzzOn = true, asleep = false, heaterOn = false;
  uint16_t pcsProt = 0;
  int factoryResets = 0, statisticsZeroed = 0, dataSaves = 0, reboots = 0;
  std::string batteryMaker = "SimCell", batteryModel = "LF", bmsMaker = "SimBMS Works";
  uint8_t bmsModel[2] = {1, 6}, commVersion[2] = {2, 7};
};

class SimDevice {
public:
  enum class Misbehave { None, Refuse, Silent, Short, Long };

  void addPack(uint8_t address, const SimDeviceValues &values = SimDeviceValues());
  std::optional<SimDeviceValues> values(uint8_t address) const;
  void setValues(uint8_t address, const SimDeviceValues &values);
  // times < 0: until changed, else for the next `times` commands of that pack.
  void misbehave(uint8_t address, Misbehave how, int times = -1);

  SimBms::Responder responder();
  // Adds the responder to the bus, after those already there.
  void attach(SimBms &bus);

  // The 46 INFO bytes of the manufacturer information of a set of values.
  static std::vector<uint8_t> manufacturerInfo(const SimDeviceValues &v);

private:
  struct Answer {
    bool silent = false;
    bool refused = false;       // the request was not taken: status byte 1 or RTN 1
    std::vector<uint8_t> bytes; // binary payload (LEN added when sent) or ASCII-hex INFO
  };
  std::optional<Answer> binary(SimDeviceValues &v, uint8_t cmd, const std::vector<uint8_t> &data) const;
  std::optional<Answer> asciiHex(SimDeviceValues &v, uint8_t cid2, const std::vector<uint8_t> &info) const;
  std::optional<SimBms::Reply> answer(const SimBms::Request &req);

  struct Packs {
    SimDeviceValues values;
    Misbehave how = Misbehave::None;
    int remaining = -1;
  };
  mutable std::mutex mutex_;
  std::map<uint8_t, Packs> packs_;
};
