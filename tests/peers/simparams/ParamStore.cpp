/*
 * Keeps one pack's protection and alarm parameter values and answers the bus's binary parameter
 * commands for one address. The constructor builds two Param vectors from constant descriptor
 * tables, giving each row its position as whole-read id. Tests read and change values and faults
 * by key, while answer, reached on the bus thread through the responder, decodes a request, finds
 * the row, applies that row's fault, then either stores and logs a write or returns the value. All
 * of this state is guarded by one mutex; find and wholeRead take no lock themselves and rely on
 * their callers holding it.
 */
#include "ParamStore.h"

namespace {

// 0x43 is the whole read, 0x9B carries every alarm row with sub-index equal to its id, and 0xDB
// carries the protection rows reached by separate write and read sub-indexes.
constexpr uint8_t kWholeReadCmd = 0x43;
constexpr uint8_t kAlarmCmd = 0x9B;
constexpr uint8_t kEnvCmd = 0xDB;

// A sub-index of 0 marks rows where the command byte alone picks the parameter.
struct Descriptor {
  const char *key;
  uint8_t writeCmd, writeSub, readCmd, readSub;
  uint16_t raw; // the store's starting value
};

// Protection parameters in whole-read order (id = position). Temperatures carry 50 + degrees.
// clang-format off
const Descriptor kProtect[] = {
    {"CELL_OV_Start", 0x65, 0, 0x06, 0, 3650},   {"CELL_OV_Delay", 0x67, 0, 0x08, 0, 2000},
    {"CELL_OV_Stop", 0x66, 0, 0x07, 0, 3380},    {"CELL_UV_Start", 0x68, 0, 0x09, 0, 2600},
    {"CELL_UV_Delay", 0x6A, 0, 0x0B, 0, 2000},   {"CELL_UV_Stop", 0x69, 0, 0x0A, 0, 2950},
    {"PACK_OV_Start", 0x88, 0, 0x2A, 0, 5840},   {"PACK_OV_Delay", 0x8A, 0, 0x2C, 0, 2000},
    {"PACK_OV_Stop", 0x89, 0, 0x2B, 0, 5600},    {"PACK_UV_Start", 0x8C, 0, 0x2E, 0, 4160},
    {"PACK_UV_Delay", 0x8E, 0, 0x30, 0, 2000},   {"PACK_UV_Stop", 0x8D, 0, 0x2F, 0, 4800},
    {"Const_Pack_V", 0x91, 0, 0x35, 0, 5520},    {"Const_Current", 0x8B, 0, 0x2D, 0, 1500},
    {"CHG_OC1_Start", 0x6D, 0, 0x0E, 0, 10000},  {"CHG_OC1_Delay", 0x6E, 0, 0x0F, 0, 3000},
    {"DISC_OC1_Start", 0x71, 0, 0x12, 0, 11000}, {"DISC_OC1_Delay", 0x72, 0, 0x13, 0, 3000},
    {"CHG_OC2_Start", 0x6F, 0, 0x10, 0, 12000},  {"CHG_OC2_Delay", 0x70, 0, 0x11, 0, 400},
    {"DISC_OC2_Start", 0x73, 0, 0x14, 0, 14000}, {"DISC_OC2_Delay", 0x74, 0, 0x15, 0, 400},
    {"CHG_OT_Start", 0x75, 0, 0x16, 0, 105},     {"CHG_OT_Delay", 0x77, 0, 0x18, 0, 3000},
    {"CHG_OT_Stop", 0x76, 0, 0x17, 0, 100},      {"DISC_OT_Start", 0x7B, 0, 0x1C, 0, 110},
    {"DISC_OT_Delay", 0x7D, 0, 0x1E, 0, 3000},   {"DISC_OT_Stop", 0x7C, 0, 0x1D, 0, 102},
    {"CHG_UT_Start", 0x78, 0, 0x19, 0, 50},      {"CHG_UT_Delay", 0x7A, 0, 0x1B, 0, 3000},
    {"CHG_UT_Stop", 0x79, 0, 0x1A, 0, 53},       {"DISC_UT_Start", 0x7E, 0, 0x1F, 0, 30},
    {"DISC_UT_Delay", 0x80, 0, 0x21, 0, 3000},   {"DISC_UT_Stop", 0x7F, 0, 0x20, 0, 40},
    {"MOS_OT_Start", 0xEB, 0, 0xE8, 0, 155},     {"MOS_OT_Delay", 0xED, 0, 0xEA, 0, 3000},
    {"MOS_OT_Stop", 0xEC, 0, 0xE9, 0, 140},      {"ENV_OT_Start", 0xDB, 0x1F, 0xDB, 0x20, 108},
    {"ENV_OT_Delay", 0xDB, 0x23, 0xDB, 0x24, 3000}, {"ENV_OT_Stop", 0xDB, 0x21, 0xDB, 0x22, 103},
    {"ENV_UT_Start", 0xDB, 0x25, 0xDB, 0x26, 32}, {"ENV_UT_Delay", 0xDB, 0x29, 0xDB, 0x2A, 3000},
    {"ENV_UT_Stop", 0xDB, 0x27, 0xDB, 0x28, 38}, {"Bal_Start_Volt", 0x6B, 0, 0x0C, 0, 3450},
    {"Bal_Start_Diff", 0x6C, 0, 0x0D, 0, 30},    {"Sleep_Cell_Vol", 0x90, 0, 0x32, 0, 3100},
    {"ShortCircuit_Delay", 0x82, 0, 0x24, 0, 30}, {"Standby_Time", 0x94, 0, 0x38, 0, 1440},
    {"UV_OFF_Time", 0x9A, 0, 0x3E, 0, 60},       {"LC_Style", 0x83, 0, 0x25, 0, 2},
    {"Sleep_Time", 0x64, 0, 0x50, 0, 30},
};

// Alarm parameters in whole-read order; all on command 0x9B with sub-index = id.
const struct { const char *key; uint16_t raw; } kAlarm[] = {
    {"CELL_OV_Start", 3550}, {"CELL_OV_Delay", 1500}, {"CELL_OV_Stop", 3350}, {"CELL_UV_Start", 2750},
    {"CELL_UV_Delay", 1500}, {"CELL_UV_Stop", 3050},  {"PACK_OV_Start", 5680}, {"PACK_OV_Delay", 1500},
    {"PACK_OV_Stop", 5360},  {"PACK_UV_Start", 4400}, {"PACK_UV_Delay", 1500}, {"PACK_UV_Stop", 4880},
    {"CHG_OC_Start", 9000},  {"CHG_OC_Delay", 1500},  {"CHG_OC_Stop", 8000},   {"DISC_OC_Start", 9500},
    {"DISC_OC_Delay", 1500}, {"DISC_OC_Stop", 8500},  {"PACK_OT_Start", 98},   {"PACK_OT_Delay", 3000},
    {"PACK_OT_Stop", 93},    {"PACK_UT_Start", 52},   {"PACK_UT_Delay", 3000}, {"PACK_UT_Stop", 57},
    {"ENV_OT_Start", 103},   {"ENV_OT_Delay", 3000},  {"ENV_OT_Stop", 98},     {"ENV_UT_Start", 37},
    {"ENV_UT_Delay", 3000},  {"ENV_UT_Stop", 42},     {"MOS_OT_Start", 145},   {"MOS_OT_Delay", 3000},
    {"MOS_OT_Stop", 135},    {"Capacity_Low_Start", 15}, {"Capacity_Low_Stop", 20}, {"Vol_Diff_Start", 800},
    {"Vol_Diff_Stop", 400},
};
// clang-format on

uint16_t be16(const std::vector<uint8_t> &d, size_t at) {
  // No bounds check; answer calls it only after the request length is checked. Bytes 0E 42 give
  // 3650.
  return static_cast<uint16_t>(d[at] << 8 | d[at + 1]);
}

// DATA of a reply: LEN, then the payload.
SimBms::Reply withLen(const std::vector<uint8_t> &payload) {
  // The payload length goes first as one byte: withLen({0x00}) gives [01, 00].
  SimBms::Reply r;
  r.data.reserve(payload.size() + 1);
  r.data.push_back(static_cast<uint8_t>(payload.size()));
  for (uint8_t b : payload)
    r.data.push_back(b);
  return r;
}

SimBms::Reply silent() {
  SimBms::Reply r;
  r.silent = true;
  return r;
}

} // namespace

// Ids are positions in the tables. Protection rows keep their descriptor commands; alarm rows use
// 0x9B with write and read sub-index both equal to the id, so alarm CELL_OV_Delay is id 1,
// sub-index 1.
ParamStore::ParamStore(uint8_t address) : address_(address) {
  uint8_t id = 0;
  for (const Descriptor &d : kProtect)
    protect_.push_back({d.key, id++, d.writeCmd, d.writeSub, d.readCmd, d.readSub, d.raw});
  id = 0;
  for (const auto &a : kAlarm) {
    alarm_.push_back({a.key, id, kAlarmCmd, id, kAlarmCmd, id, a.raw});
    ++id;
  }
}

// Linear search returning the first row whose key matches; nullptr for an unknown key.
ParamStore::Param *ParamStore::find(Table table, const std::string &key) {
  for (Param &p : params(table)) {
    if (p.key == key)
      return &p;
  }
  return nullptr;
}

const ParamStore::Param *ParamStore::find(Table table, const std::string &key) const {
  for (const Param &p : params(table)) {
    if (p.key == key)
      return &p;
  }
  return nullptr;
}

std::optional<uint16_t> ParamStore::value(Table table, const std::string &key) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const Param *p = find(table, key);
  return p ? std::optional<uint16_t>(p->raw) : std::nullopt;
}

// An unknown key changes nothing and returns false.
bool ParamStore::setValue(Table table, const std::string &key, uint16_t raw) {
  std::lock_guard<std::mutex> lock(mutex_);
  Param *p = find(table, key);
  if (p)
    p->raw = raw;
  return p != nullptr;
}

bool ParamStore::setFault(Table table, const std::string &key, Fault fault) {
  std::lock_guard<std::mutex> lock(mutex_);
  Param *p = find(table, key);
  if (p)
    p->fault = fault;
  return p != nullptr;
}

// One run fault per table; a new call replaces the earlier one, and atRecord counts records from
// 0.
void ParamStore::setRunFault(Table table, RunFault fault, int atRecord) {
  std::lock_guard<std::mutex> lock(mutex_);
  runFaults_[table] = {fault, atRecord};
}

std::vector<std::string> ParamStore::keys(Table table) const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> k;
  for (const Param &p : params(table))
    k.push_back(p.key);
  return k;
}

// Returns a copy of the log, taken under the lock.
std::vector<ParamStore::Write> ParamStore::writes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return writes_;
}

SimBms::Responder ParamStore::responder() {
  return [this](const SimBms::Request &req) { return answer(req); };
}

void ParamStore::attach(SimBms &bus) {
  bus.addResponder(responder());
}

// Records come in table order as [id, 02, hi, lo]; the first protection record is CELL_OV_Start
// 3650, [00, 02, 0E, 42].
std::optional<SimBms::Reply> ParamStore::wholeRead(Table table) {
  const std::vector<Param> &all = params(table);
  const auto it = runFaults_.find(table);
  const RunFault fault = it == runFaults_.end() ? RunFault::None : it->second.first;
  const int at = it == runFaults_.end() ? 0 : it->second.second;
  std::vector<uint8_t> records;
  for (int i = 0; i < static_cast<int>(all.size()); ++i) {
    const Param &p = all[static_cast<size_t>(i)];
    const uint8_t hi = static_cast<uint8_t>(p.raw >> 8), lo = static_cast<uint8_t>(p.raw & 0xFF);
    // RunsPast ends the run at this record, declaring four value bytes after sending two.
    if (fault == RunFault::RunsPast && i == at) {
      records.insert(records.end(), {p.id, 4, hi, lo}); // four value bytes declared, two sent
      break;
    }
    // StopEarly keeps the position but sends the next id, so record 3 would carry id 4.
    const uint8_t id = fault == RunFault::StopEarly && i == at ? static_cast<uint8_t>(p.id + 1) : p.id;
    records.insert(records.end(), {id, 2, hi, lo});
  }
  // ExtraId appends one record with the id one past the last row and value 1.
  if (fault == RunFault::ExtraId)
    records.insert(records.end(), {static_cast<uint8_t>(all.size()), 2, 0x00, 0x01});
  return withLen(records);
}

std::optional<SimBms::Reply> ParamStore::answer(const SimBms::Request &req) {
  // Only binary frames for this store's address with at least one data byte; d[0] is read below
  // without a further size check.
  if (req.kind != SimBms::FrameKind::Binary || req.address != address_ || req.data.empty())
    return std::nullopt;
  std::lock_guard<std::mutex> lock(mutex_);
  const std::vector<uint8_t> &d = req.data;
  // A whole read is exactly one byte: E0 for protection, 00 for alarm; any other byte gets no
  // reply.
  if (req.command == kWholeReadCmd && d.size() == 1) {
    if (d[0] == 0xE0)
      return wholeRead(Table::Protect);
    if (d[0] == 0x00)
      return wholeRead(Table::Alarm);
    return std::nullopt;
  }

  // Which parameter, and whether it is written (with which value) or read.
  Table table = Table::Protect;
  Param *param = nullptr;
  bool write = false;
  uint16_t raw = 0;
  if (req.command == kAlarmCmd) {
    table = Table::Alarm;
    // Alarm write is [04, sub, 02, hi, lo] and read is [03, sub, x, x]; since sub-index equals id
    // for every alarm row, [03, 05, 00, 00] reads CELL_UV_Stop, 3050.
    if (d[0] == 0x04 && d.size() == 5 && d[2] == 0x02) {
      write = true;
      raw = be16(d, 3);
    } else if (!(d[0] == 0x03 && d.size() == 4)) {
      return std::nullopt;
    }
    for (Param &p : alarm_) {
      if (p.writeSub == d[1])
        param = &p;
    }
  } else if (req.command == kEnvCmd) {
    // Every 0xDB request is four bytes starting 03; the sub-index alone says write or read, so
    // [03, 1F, 00, 6C] writes ENV_OT_Start 108, while a read's two value bytes are ignored.
    if (d[0] != 0x03 || d.size() != 4)
      return std::nullopt;
    for (Param &p : protect_) {
      if (p.writeCmd == kEnvCmd && p.writeSub == d[1]) {
        param = &p;
        write = true;
        raw = be16(d, 2);
      } else if (p.readCmd == kEnvCmd && p.readSub == d[1]) {
        param = &p;
      }
    }
  } else {
    // Any other command is matched against protection rows: the write command with [02, hi, lo],
    // or the read command with [00]; command 0x65 with [02, 0E, 42] writes CELL_OV_Start 3650. No
    // match gives no reply.
    for (Param &p : protect_) {
      if (p.writeCmd == req.command && d[0] == 0x02 && d.size() == 3) {
        param = &p;
        write = true;
        raw = be16(d, 1);
      } else if (p.readCmd == req.command && d[0] == 0x00 && d.size() == 1) {
        param = &p;
      }
    }
  }
  if (!param)
    return std::nullopt;

  // Faults are applied before the write is stored, so a refused, silent or short write leaves both
  // the value and the write log unchanged.
  switch (param->fault) {
  case Fault::Silent:
    return silent();
  case Fault::Refuse:
    // Refuse replies [01, 02]; Short replies [00] to a write and [02, 00, 02] to a read.
    return withLen({0x02});
  case Fault::Short:
    return write ? withLen({}) : withLen({0x00, 0x02});
  case Fault::None:
    break;
  }
  if (write) {
    param->raw = raw;
    writes_.push_back({table, param->key, raw});
    return withLen({0x00});
  }
  // A read of 3650 replies [04, 00, 02, 0E, 42].
  return withLen(
      {0x00, 0x02, static_cast<uint8_t>(param->raw >> 8), static_cast<uint8_t>(param->raw & 0xFF)});
}
