/*
 * Simulates battery packs that answer device service commands. answer() finds the addressed pack
 * and runs the request on a copy of its values, through binary() or asciiHex() by frame kind. It
 * then applies any misbehaviour armed by misbehave() and keeps the copy only when the command was
 * neither refused nor silenced. One mutex guards the pack map, so a test can change values or
 * faults while the bus thread calls the responder. A nullopt from answer() leaves the request to
 * the next responder on the bus.
 */
#include "SimDevice.h"

#include <algorithm>

namespace {

// Callers check the size first; bytes 0x12 0x34 give 0x1234.
uint16_t be16(const std::vector<uint8_t> &d, size_t at) {
  return static_cast<uint16_t>(d[at] << 8 | d[at + 1]);
}

// High byte first, the inverse of be16: 0x1234 becomes 0x12, 0x34.
void put16(std::vector<uint8_t> &out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v & 0xFF));
}

// A request "LEN hi lo" carrying one 16-bit value.
bool oneValue(const std::vector<uint8_t> &d, uint16_t &v) {
  // Any other size or length byte leaves v untouched, and the caller then refuses the request.
  if (d.size() != 3 || d[0] != 0x02)
    return false;
  v = be16(d, 1);
  return true;
}

// Zero-filled text field of a fixed width.
void putText(std::vector<uint8_t> &out, const std::string &text, size_t width) {
  // Longer text is cut to width bytes and shorter text is padded with zeros, so the field size
  // never varies.
  for (size_t i = 0; i < width; ++i)
    out.push_back(i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
}

} // namespace

void SimDevice::addPack(uint8_t address, const SimDeviceValues &values) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Re-adding an address also resets its misbehaviour to None, with remaining -1.
  packs_[address] = Packs{values, Misbehave::None, -1};
}

std::optional<SimDeviceValues> SimDevice::values(uint8_t address) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = packs_.find(address);
  if (it == packs_.end())
    return std::nullopt;
  return it->second.values;
}

void SimDevice::setValues(uint8_t address, const SimDeviceValues &values) {
  std::lock_guard<std::mutex> lock(mutex_);
  // operator[] creates a default pack when the address was never added, so this also adds a pack.
  packs_[address].values = values;
}

void SimDevice::misbehave(uint8_t address, Misbehave how, int times) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Like setValues, this creates a pack with default values when the address is unknown.
  Packs &p = packs_[address];
  p.how = how;
  p.remaining = times;
}

SimBms::Responder SimDevice::responder() {
  // The lambda captures this, so the SimDevice must outlive every bus that holds the responder.
  return [this](const SimBms::Request &req) { return answer(req); };
}

void SimDevice::attach(SimBms &bus) {
  bus.addResponder(responder());
}

std::vector<uint8_t> SimDevice::manufacturerInfo(const SimDeviceValues &v) {
  std::vector<uint8_t> info;
  putText(info, v.batteryMaker, 20);
  putText(info, v.batteryModel, 2);
  putText(info, v.bmsMaker, 20);
  // The layout is 20 bytes of battery maker, 2 of battery model, 20 of BMS maker, then two model
  // and two version bytes: 20 + 2 + 20 + 4 = 46.
  info.insert(info.end(), {v.bmsModel[0], v.bmsModel[1], v.commVersion[0], v.commVersion[1]});
  return info;
}

std::optional<SimDevice::Answer> SimDevice::binary(SimDeviceValues &v, uint8_t cmd,
                                                   const std::vector<uint8_t> &d) const {
  // done is a lone status byte 0, and refused a status byte 1 with the refused flag set, so
  // answer() drops the changes.
  const Answer done{false, false, {0x00}};
  const Answer refused{false, true, {0x01}};
  auto valueAnswer = [](uint16_t value) { // status, a reserved byte, the value
    Answer a{false, false, {0x00, 0x00}};
    put16(a.bytes, value);
    return a;
  };
  // A read is a request that holds only a length byte of 0.
  const bool readRequest = d.size() == 1 && d[0] == 0x00;
  switch (cmd) {
  case 0xC9:
    return oneValue(d, v.fullCap) ? done : refused;
  case 0xCA:
    return oneValue(d, v.remainPercent) ? done : refused;
  case 0xDB: // nominal capacity, by sub-index; other sub-indexes belong to other peers
    // Sub-index 0x14 reads: status, the sub-index, then the capacity. Sub-index 0x13 writes the
    // capacity from the last two bytes.
    if (d.size() == 4 && d[0] == 0x03 && d[1] == 0x14) {
      Answer a{false, false, {0x00, 0x14}};
      put16(a.bytes, v.nominalCap);
      return a;
    }
    if (d.size() == 4 && d[0] == 0x03 && d[1] == 0x13) {
      v.nominalCap = be16(d, 2);
      return Answer{false, false, {0x00, 0x13}};
    }
    // nullopt rather than refused, so another responder on the bus can answer this sub-index.
    return std::nullopt;
  case 0xCF:
    if (d.size() != 7 || d[0] != 0x06)
      return refused;
    // The six clock bytes follow the length byte, in the order of the clock field.
    std::copy(d.begin() + 1, d.end(), v.clock);
    return done;
  case 0x45:
    if (!readRequest)
      return std::nullopt;
    return Answer{false, false, std::vector<uint8_t>(v.clock, v.clock + 6)};
  case 0xDC: // serial number: 01 writes "text^", 06 reads it
    // Write form: the length byte is size - 2. For "AB^" the request is {3, 0x01, 'A', 'B', '^'}
    // and sn becomes "AB".
    if (d.size() >= 3 && d[1] == 0x01) {
      if (d[0] + 2u != d.size() || d.back() != '^')
        return refused;
      v.sn.assign(d.begin() + 2, d.end() - 1);
      return done;
    }
    // Read form: the answer is status, 0x06, the stored text, then '^' appended again.
    if (d.size() == 4 && d[0] == 0x03 && d[1] == 0x06) {
      Answer a{false, false, {0x00, 0x06}};
      a.bytes.insert(a.bytes.end(), v.sn.begin(), v.sn.end());
      a.bytes.push_back('^');
      return a;
    }
    return std::nullopt;
  case 0xCE:
    // Only exactly 18 bar-code bytes after a length byte of 0x12 are taken; blanks are kept as
    // written.
    if (d.size() != 19 || d[0] != 0x12)
      return refused;
    v.pcbBarCode.assign(d.begin() + 1, d.end());
    return done;
  case 0x42:
    if (!readRequest)
      return std::nullopt;
    return Answer{false, false, std::vector<uint8_t>(v.pcbBarCode.begin(), v.pcbBarCode.end())};
  case 0xD3:
    if (d.size() != 2 || d[0] != 0x01)
      return refused;
    // Sub-codes 1 and 2 turn cmosOn on and off, and 3 and 4 do the same for dmosOn.
    switch (d[1]) {
    case 0x01:
      v.cmosOn = true;
      return done;
    case 0x02:
      v.cmosOn = false;
      return done;
    case 0x03:
      v.dmosOn = true;
      return done;
    case 0x04:
      v.dmosOn = false;
      return done;
    default:
      return refused;
    }
  case 0xD1:
    // Only 0 or 1 is accepted as the buzzer flag.
    if (d.size() != 3 || d[0] != 0x02 || d[1] != 0x01 || d[2] > 1)
      return refused;
    v.buzzOn = d[2] == 1;
    return done;
  case 0xCD:
    // Only the exact request 02 00 01 puts the pack to sleep.
    if (d != std::vector<uint8_t>{0x02, 0x00, 0x01})
      return refused;
    v.asleep = true;
    return done;
  case 0xF0:
    return oneValue(d, v.curSampThousandths) ? done : refused;
  case 0xEF:
    // valueAnswer yields 4 bytes: status, reserved, then the value high byte first.
    return readRequest ? valueAnswer(v.curSampThousandths) : refused;
  case 0x92:
    if (d.size() != 3 || d[0] != 0x02 || d[1] != 0x02)
      return refused;
    v.cellCount = d[2];
    return done;
  case 0x5F: {
    if (!readRequest)
      return refused;
    // This read carries no status byte: the scale, then the voltage, 4 bytes in all.
    Answer a{false, false, {}};
    put16(a.bytes, v.shuntScaleA);
    put16(a.bytes, v.shuntVoltMv);
    return a;
  }
  case 0x5E:
    if (d.size() != 5 || d[0] != 0x04)
      return refused;
    v.shuntScaleA = be16(d, 1);
    v.shuntVoltMv = be16(d, 3);
    return done;
  case 0xF1:
    return readRequest ? valueAnswer(v.heatOn) : refused;
  case 0xF2:
    return oneValue(d, v.heatOn) ? done : refused;
  case 0xF3:
    return readRequest ? valueAnswer(v.heatOff) : refused;
  case 0xF4:
    return oneValue(d, v.heatOff) ? done : refused;
  default:
    // Unknown commands pass on to the next responder.
    return std::nullopt;
  }
}

std::optional<SimDevice::Answer> SimDevice::asciiHex(SimDeviceValues &v, uint8_t cid2,
                                                     const std::vector<uint8_t> &info) const {
  // ASCII-hex answers carry their status in RTN, so both have an empty INFO; answer() turns
  // refused into RTN 1.
  const Answer done{false, false, {}};
  const Answer refused{false, true, {}};
  auto is = [&info](std::initializer_list<uint8_t> bytes) { return info == std::vector<uint8_t>(bytes); };
  switch (cid2) {
  case 0x45:
    // Factory reset replaces every value with the defaults but carries the reset counter over, one
    // higher: after two resets it reads 2.
    if (is({0x05, 0x0F})) {
      SimDeviceValues fresh;
      fresh.factoryResets = v.factoryResets + 1;
      v = fresh;
      return done;
    }
    if (is({0x03, 0x0F}) || is({0x03, 0x1F})) {
      // 0x0F turns the heater on and 0x1F turns it off.
      v.heaterOn = info[1] == 0x0F;
      return done;
    }
    if (is({0x06, 0x0F})) {
      // The answer is silent but not refused, so answer() still keeps the raised reboot count.
      ++v.reboots;
      return Answer{true, false, {}}; // gone rebooting
    }
    return refused;
  case 0x51:
    // Manufacturer information is given only for an empty INFO.
    return info.empty() ? Answer{false, false, manufacturerInfo(v)} : refused;
  case 0x49:
    if (is({0xD1, 0x00, 0x00})) {
      ++v.statisticsZeroed;
      return done;
    }
    if (is({0xD2, 0x00, 0x00})) {
      ++v.dataSaves;
      return done;
    }
    // 0xDE followed by a big-endian 16-bit value sets pcsProt.
    if (info.size() == 3 && info[0] == 0xDE) {
      v.pcsProt = be16(info, 1);
      return done;
    }
    return refused;
  default:
    return std::nullopt;
  }
}

std::optional<SimBms::Reply> SimDevice::answer(const SimBms::Request &req) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = packs_.find(req.address);
  if (it == packs_.end())
    return std::nullopt;
  Packs &pack = it->second;
  // The command works on a copy, so a refused command leaves the stored values as they were.
  SimDeviceValues after = pack.values;
  const bool isBinary = req.kind == SimBms::FrameKind::Binary;
  std::optional<Answer> a =
      isBinary ? binary(after, req.command, req.data) : asciiHex(after, req.command, req.data);
  // A command this device does not own consumes no misbehaviour count.
  if (!a)
    return std::nullopt;

  bool refuse = a->refused;
  Misbehave how = Misbehave::None;
  // remaining counts down only when it is positive: -1 keeps the fault until changed, and 0 turns
  // it off. With misbehave(a, Short, 2), the next two owned commands are short and then how falls
  // back to None.
  if (pack.how != Misbehave::None && pack.remaining != 0) {
    how = pack.how;
    if (pack.remaining > 0 && --pack.remaining == 0)
      pack.how = Misbehave::None;
  }
  // The reply matches the one for a silent Answer, but it returns before the commit, so a silenced
  // write changes nothing.
  if (how == Misbehave::Silent)
    return SimBms::Reply{true, 0, {}, std::nullopt, std::nullopt};
  if (how == Misbehave::Refuse) {
    refuse = true;
    // Binary: a lone status byte 1, also for the reads that carry no status; ASCII-hex: RTN 1.
    a->bytes = isBinary ? std::vector<uint8_t>{0x01} : std::vector<uint8_t>{};
  }
  if (!refuse)
    pack.values = after; // a refused or unanswered command changes nothing
  // A rebooting pack keeps its changes, yet still sends the silent reply.
  if (a->silent)
    return SimBms::Reply{true, 0, {}, std::nullopt, std::nullopt};
  // An empty ASCII-hex INFO has no byte to remove, so it goes out unchanged.
  if (how == Misbehave::Short && !a->bytes.empty())
    a->bytes.pop_back();
  if (how == Misbehave::Long)
    a->bytes.push_back(0x00);

  SimBms::Reply reply;
  if (isBinary) {
    // LEN precedes the payload, so a 4-byte valueAnswer goes out as 04 00 00 hi lo.
    reply.data.push_back(static_cast<uint8_t>(a->bytes.size())); // LEN
    reply.data.insert(reply.data.end(), a->bytes.begin(), a->bytes.end());
  } else {
    // For ASCII-hex, refusal travels in RTN and the bytes are the INFO.
    reply.rtn = refuse ? 0x01 : 0x00;
    reply.data = a->bytes;
  }
  return reply;
}
