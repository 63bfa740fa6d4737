#pragma once
// A pack's protection and alarm parameter store behind one address of the simulated BMS bus. It
// answers the parameter commands of the binary frame:
// - single read: the read command with [00] (protection) or [03, read sub-index, 00, 00]
//   (indexed); reply payload [status 0, 02, hi, lo];
// - single write: the write command with [02, hi, lo], [03, write sub-index, hi, lo] (0xDB rows)
//   or [04, sub-index, 02, hi, lo] (alarm rows, command 0x9B); reply payload [status 0];
// - whole read: command 0x43 with [E0] (protection) or [00] (alarm); reply payload the records
//   [id, 02, hi, lo] for ids 0, 1, 2, ...
// The descriptors (command bytes, sub-indexes, whole-read ids) are restated here from the
// device's command list, apart from Orvane's tables. Thread-safe: the bus thread asks while a test
// changes values and faults.
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "SimBms.h"

class ParamStore {
public:
  enum class Table { Protect, Alarm };

  // What the store does with a request for one parameter.
  enum class Fault {
    None,
    Refuse, // status 2 (a read answers [02] without a value)
    Silent, // no reply
    Short,  // a write answers with no payload, a read with [00, 02] and no value
  };
  // What a whole-read reply does to its record run.
  enum class RunFault {
    None,
    StopEarly, // the record at `atRecord` carries the id after the expected one
    RunsPast,  // the record at `atRecord` declares more value bytes than the payload holds
    ExtraId,   // one more record after the table's last id
  };

  explicit ParamStore(uint8_t address);

  uint8_t address() const { return address_; }
  // Raw value of a parameter by its key (English name); nullopt for an unknown key.
  std::optional<uint16_t> value(Table table, const std::string &key) const;
  bool setValue(Table table, const std::string &key, uint16_t raw);
  bool setFault(Table table, const std::string &key, Fault fault);
  void setRunFault(Table table, RunFault fault, int atRecord = 0);
  // Keys in whole-read order.
  std::vector<std::string> keys(Table table) const;

  struct Write {
    Table table;
    std::string key;
    uint16_t raw;
  };
  // Writes taken (refused and silent ones are not), in order.
  std::vector<Write> writes() const;

  SimBms::Responder responder();
  void attach(SimBms &bus); // adds the responder to the bus

private:
  struct Param {
    std::string key;
    uint8_t id;
    uint8_t writeCmd, writeSub, readCmd, readSub;
    uint16_t raw;
    Fault fault = Fault::None;
  };
  std::optional<SimBms::Reply> answer(const SimBms::Request &req);
  std::optional<SimBms::Reply> wholeRead(Table table);
  Param *find(Table table, const std::string &key);
  const Param *find(Table table, const std::string &key) const;
  std::vector<Param> &params(Table table) { return table == Table::Protect ? protect_ : alarm_; }
  const std::vector<Param> &params(Table table) const { return table == Table::Protect ? protect_ : alarm_; }

  uint8_t address_;
  mutable std::mutex mutex_;
  std::vector<Param> protect_, alarm_;
  std::map<Table, std::pair<RunFault, int>> runFaults_;
  std::vector<Write> writes_;
};
