/*
 * Turns each simulated pack's values into the byte replies of the bus and lets those values drift
 * over time. Packs and per-address faults sit in two maps behind one mutex: setPack, removePack,
 * setFault and step change them while answer, reached on the bus thread through the responder,
 * copies one pack and its fault under the lock and encodes the copy outside it. The encoders are
 * static and read only their argument, so tests can call them without a model. answer picks the
 * encoder from frame kind and command, then spoils the copy or the encoded bytes as the pack's
 * fault asks.
 */
#include "PackModel.h"

#include <cmath>

namespace {

void put16(std::vector<uint8_t> &v, int value) {
  const uint16_t u = static_cast<uint16_t>(value);
  v.push_back(static_cast<uint8_t>(u >> 8));
  v.push_back(static_cast<uint8_t>(u & 0xFF));
}

// Tenths of a kelvin with 273.1 as zero.
int kelvinTenths(double c) {
  // For example 25.0 °C gives 250 + 2731 = 2981.
  return static_cast<int>(std::lround(c * 10.0)) + 2731;
}
int hundredths(double v) {
  return static_cast<int>(std::lround(v * 100.0));
}

// Positions past the end of the code list read as 0, so an empty list means every code is 0.
uint8_t codeAt(const std::vector<uint8_t> &codes, size_t i) {
  return i < codes.size() ? codes[i] : 0;
}

} // namespace

std::vector<uint8_t> PackModel::encodeAnalog(const SimPack &p) {
  // Two fixed bytes, then the cell count cut to one byte; each cell's millivolts are also summed
  // in volts for the total used when totalV is negative.
  std::vector<uint8_t> v{0x00, 0x01, static_cast<uint8_t>(p.cellMv.size())};
  double sumV = 0;
  for (int mv : p.cellMv) {
    put16(v, mv);
    sumV += mv / 1000.0;
  }
  v.push_back(static_cast<uint8_t>(p.tempsC.size()));
  for (double t : p.tempsC)
    put16(v, kelvinTenths(t));
  put16(v, kelvinTenths(p.envC));
  put16(v, kelvinTenths(p.mosC));
  put16(v, hundredths(p.currentA));
  // With the default cells 3301 + 3305 + 3298 + 3310 mV the sum is 13.214 V, sent as 1321
  // hundredths.
  put16(v, hundredths(p.totalV < 0 ? sumV : p.totalV));
  put16(v, hundredths(p.remainAh));
  put16(v, hundredths(p.fullAh));
  put16(v, p.cycles);
  v.push_back(static_cast<uint8_t>(p.extraValues.size()));
  for (int x : p.extraValues)
    put16(v, x);
  return v;
}

std::vector<uint8_t> PackModel::encodeAlarm(const SimPack &p) {
  // Same prefix as the analog reply, then one code per cell and per temperature, so the counts
  // agree with encodeAnalog unless a fault changes the copy.
  std::vector<uint8_t> v{0x00, 0x01, static_cast<uint8_t>(p.cellMv.size())};
  for (size_t i = 0; i < p.cellMv.size(); ++i)
    v.push_back(codeAt(p.cellCodes, i));
  v.push_back(static_cast<uint8_t>(p.tempsC.size()));
  for (size_t i = 0; i < p.tempsC.size(); ++i)
    v.push_back(codeAt(p.tempCodes, i));
  v.push_back(p.envCode);
  v.push_back(p.mosCode);
  v.push_back(0); // current code
  v.push_back(p.totalCode);
  v.push_back(0);
  v.insert(v.end(), p.flags, p.flags + 7);
  v.push_back(0);
  // The balance word goes out most significant byte first: bit 2 set gives 00 00 00 04.
  for (int shift : {24, 16, 8, 0})
    v.push_back(static_cast<uint8_t>(p.balance >> shift));
  v.push_back(p.lastByte);
  return v;
}

std::vector<uint8_t> PackModel::encodeVersion(const SimPack &p) {
  std::vector<uint8_t> v;
  v.push_back(static_cast<uint8_t>(p.version.size()));
  v.insert(v.end(), p.version.begin(), p.version.end());
  return v;
}

void PackModel::setPack(uint8_t address, const SimPack &pack) {
  std::lock_guard<std::mutex> lock(mutex_);
  packs_[address] = pack;
}

void PackModel::removePack(uint8_t address) {
  std::lock_guard<std::mutex> lock(mutex_);
  packs_.erase(address);
}

// Returns a copy, so the caller reads it without holding the lock.
std::optional<SimPack> PackModel::pack(uint8_t address) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = packs_.find(address);
  if (it == packs_.end())
    return std::nullopt;
  return it->second;
}

void PackModel::setFault(uint8_t address, PackFault fault) {
  std::lock_guard<std::mutex> lock(mutex_);
  faults_[address] = fault;
}

void PackModel::step(double seconds) {
  std::lock_guard<std::mutex> lock(mutex_);
  clock_ += seconds;
  int n = 0;
  for (auto &entry : packs_) {
    SimPack &p = entry.second;
    // Packs are taken in address order and each is offset by 1.3 rad, so they do not charge and
    // discharge in step.
    const double phase = clock_ / 20.0 + n * 1.3;
    // Charge and discharge in turn; the capacity follows the current.
    p.currentA = std::round(std::sin(phase) * 1200.0) / 100.0;
    p.remainAh += p.currentA * seconds / 3600.0 * 40.0; // a faster pack than life, so it shows
    if (p.remainAh > p.fullAh)
      p.remainAh = p.fullAh;
    if (p.remainAh < 0)
      p.remainAh = 0;
    // A zero full capacity gives a state of charge of 0 instead of a division by zero.
    const double soc = p.fullAh > 0 ? p.remainAh / p.fullAh : 0;
    for (size_t i = 0; i < p.cellMv.size(); ++i)
      p.cellMv[i] = static_cast<int>(3000 + soc * 400 + p.currentA * 3 + std::sin(clock_ + i * 0.7 + n) * 8);
    for (size_t i = 0; i < p.tempsC.size(); ++i)
      p.tempsC[i] =
          std::round((25.0 + std::fabs(p.currentA) * 0.4 + std::sin(clock_ / 7 + i) * 1.5) * 10) / 10;
    p.mosC = std::round((28.0 + std::fabs(p.currentA) * 0.6) * 10) / 10;
    // DMOS and CMOS on, the balance bit walks along the cells while charging.
    p.flags[6] = static_cast<uint8_t>((p.flags[6] & ~0x0F) | 0x03 | (p.currentA > 8 ? 0x04 : 0));
    // While charging one bit is set at the whole-second clock modulo the cell count: 16 cells at
    // clock 21.5 give bit 5; the modulo 32 keeps the shift inside the word.
    p.balance =
        p.currentA > 0 && !p.cellMv.empty() ? 1u << (static_cast<int>(clock_) % p.cellMv.size() % 32) : 0;
    ++n;
  }
}

std::vector<uint8_t> PackModel::analogInfo(uint8_t address) const {
  auto p = pack(address);
  return p ? encodeAnalog(*p) : std::vector<uint8_t>{};
}

std::vector<uint8_t> PackModel::alarmInfo(uint8_t address) const {
  auto p = pack(address);
  return p ? encodeAlarm(*p) : std::vector<uint8_t>{};
}

std::vector<uint8_t> PackModel::versionData(uint8_t address) const {
  auto p = pack(address);
  return p ? encodeVersion(*p) : std::vector<uint8_t>{};
}

// The pack is copied under the lock and encoded after it is released, so faults below change only
// this reply, never the stored pack; an unknown address gets no reply from this model.
std::optional<SimBms::Reply> PackModel::answer(const SimBms::Request &req) const {
  SimPack p;
  PackFault fault = PackFault::None;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = packs_.find(req.address);
    if (it == packs_.end())
      return std::nullopt;
    p = it->second;
    auto f = faults_.find(req.address);
    if (f != faults_.end())
      fault = f->second;
  }
  SimBms::Reply r;
  if (fault == PackFault::TooManyRows) {
    // The codes are cleared so the alarm reply, built from the same copy, sends 0 for each of the
    // 90 cells.
    p.cellMv.assign(90, 3300);
    p.cellCodes.clear();
  }
  if (req.kind == SimBms::FrameKind::AsciiHex && req.command == 0x42) {
    r.data = encodeAnalog(p);
    // Drops the final two bytes of the encoded analog data.
    if (fault == PackFault::ShortAnalog)
      r.data.resize(r.data.size() - 2);
  } else if (req.kind == SimBms::FrameKind::AsciiHex && req.command == 0x44) {
    // The extra cell or temperature goes into this copy only, so the alarm reply counts one more
    // than the analog reply does.
    if (fault == PackFault::AlarmCellCount) {
      p.cellMv.push_back(3300);
    } else if (fault == PackFault::AlarmTempCount) {
      p.tempsC.push_back(25.0);
    }
    r.data = encodeAlarm(p);
    if (fault == PackFault::ShortAlarm)
      r.data.pop_back();
  } else if (req.kind == SimBms::FrameKind::Binary && req.command == 0x33) {
    r.data = encodeVersion(p);
    // Only the reply's command byte changes; the payload stays a valid version reply.
    if (fault == PackFault::VersionCommand)
      r.command = 0x34;
  } else {
    return std::nullopt;
  }
  return r;
}

SimBms::Responder PackModel::responder() {
  // The lambda keeps this pointer, so the model must outlive the thread of any bus it is attached
  // to.
  return [this](const SimBms::Request &req) { return answer(req); };
}

void PackModel::attach(SimBms &bus) {
  bus.setResponder(responder());
}
