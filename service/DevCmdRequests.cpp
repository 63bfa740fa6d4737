// Request bytes of the commands that read the page's inputs. A value that does not fit the
// bytes it travels in, or a text without a number, is not sent: the command fails instead of
// sending something else than the user typed.
#include "DevCmdNumbers.h"
#include "DevCmdTable.h"

#include "AnsiCodec.h"

#include <cmath>
#include <optional>

namespace {

DevRequest refused() {
  DevRequest r;
  r.send = false;
  return r;
}

// LEN, then a 16-bit value high byte first.
DevRequest u16Request(int64_t value) {
  uint8_t hi = 0, lo = 0;
  if (!PutU16(value, hi, lo))
    return refused();
  DevRequest r;
  r.bytes = {0x02, hi, lo};
  return r;
}

std::optional<int64_t> wholeField(const DevCmdContext &c, DevField f) {
  return LeadingWholeNumber(c.field(f));
}

// A capacity spin edit holds ten times the device's number.
DevRequest capacityRequest(const DevCmdContext &c, DevField f) {
  const auto v = wholeField(c, f);
  return v && *v >= 0 ? u16Request(*v / 10) : refused();
}

// The device takes temperatures as degrees + 50, read back as a signed 16-bit number.
DevRequest temperatureRequest(const DevCmdContext &c, DevField f) {
  const auto degrees = wholeField(c, f);
  uint8_t hi = 0, lo = 0;
  if (!degrees || !PutS16(*degrees + 50, hi, lo))
    return refused();
  DevRequest r;
  r.bytes = {0x02, hi, lo};
  return r;
}

// The text in the wire code page, whole characters only, at most maxBytes bytes; none when the
// code page has no code for one of its characters (it would go out as '?').
std::optional<QByteArray> wireText(const DevCmdContext &c, const QString &text, int maxBytes) {
  if (!c.codec.canEncode(text))
    return std::nullopt;
  QByteArray bytes;
  for (int i = 0; i < text.size();) {
    const int len = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
    const QByteArray one = c.codec.encode(text.mid(i, len));
    if (bytes.size() + one.size() > maxBytes)
      break;
    bytes += one;
    i += len;
  }
  return bytes;
}

} // namespace

namespace devcmd {

DevRequest fullCapRequest(const DevCmdContext &c) {
  return capacityRequest(c, DevField::FullCap);
}

DevRequest nominalCapRequest(const DevCmdContext &c) {
  const DevRequest value = capacityRequest(c, DevField::NominalCap);
  if (!value.send)
    return value;
  DevRequest r;
  r.bytes = {0x03, 0x13, value.bytes[1], value.bytes[2]};
  return r;
}

// The remaining capacity as a whole percentage of the full one; above 100 is sent as it is.
DevRequest remainCapRequest(const DevCmdContext &c) {
  const auto remain = wholeField(c, DevField::RemainCap);
  const auto full = wholeField(c, DevField::FullCap);
  if (!remain || !full || *full <= 0 || *remain < 0 || *remain > INT32_MAX)
    return refused();
  return u16Request(*remain * 100 / *full);
}

DevRequest sysTimeRequest(const DevCmdContext &c) {
  const QDate d = c.now.date();
  const QTime t = c.now.time();
  DevRequest r;
  r.bytes = {0x06,
             static_cast<uint8_t>(d.year() % 100),
             static_cast<uint8_t>(d.month()),
             static_cast<uint8_t>(d.day()),
             static_cast<uint8_t>(t.hour()),
             static_cast<uint8_t>(t.minute()),
             static_cast<uint8_t>(t.second())};
  return r;
}

// LEN = n + 1, sub-index 01, at most 30 bytes of text, '^' as its end.
DevRequest snRequest(const DevCmdContext &c) {
  const std::optional<QByteArray> encoded = wireText(c, c.field(DevField::SnCode), 30);
  if (!encoded)
    return refused();
  const QByteArray &text = *encoded;
  DevRequest r;
  r.bytes.push_back(static_cast<uint8_t>(text.size() + 1));
  r.bytes.push_back(0x01);
  r.bytes.insert(r.bytes.end(), text.begin(), text.end());
  r.bytes.push_back('^');
  return r;
}

// LEN 18, then the code padded with blanks to 18 bytes.
DevRequest pcbBarCodeRequest(const DevCmdContext &c) {
  const std::optional<QByteArray> encoded = wireText(c, c.field(DevField::PcbBarCode), 18);
  if (!encoded)
    return refused();
  const QByteArray text = encoded->leftJustified(18, ' ');
  DevRequest r;
  r.bytes.push_back(0x12);
  r.bytes.insert(r.bytes.end(), text.begin(), text.end());
  return r;
}

// The factor in thousandths: ten-thousandths truncated, then rounded half up. Outside
// 0.5..1.5 (a text without a number reads as 0) nothing is sent and the edit shows "1".
DevRequest curSampCoeffRequest(const DevCmdContext &c) {
  const double x = LeadingDecimalNumber(c.field(DevField::CurSampCoeff)).value_or(0.0);
  if (!(x >= 0.5 && x <= 1.5)) {
    DevRequest r = refused();
    r.noticeZh = "电流采样系数必须在0.5-1.5范围内!";
    r.noticeEn = "The current sampling factor must be in the range of 0.5-1.5!";
    r.reset[DevField::CurSampCoeff] = QStringLiteral("1");
    return r;
  }
  const int64_t tenThousandths = static_cast<int64_t>(std::trunc(x * 10000));
  return u16Request((tenThousandths + 5) / 10);
}

DevRequest cellCntRequest(const DevCmdContext &c) {
  const auto index = wholeField(c, DevField::CellCntIdx);
  if (!index || *index < 0 || *index + 12 > 0xFF)
    return refused();
  DevRequest r;
  r.bytes = {0x02, 0x02, static_cast<uint8_t>(*index + 12)};
  return r;
}

DevRequest shuntParRequest(const DevCmdContext &c) {
  const auto scale = wholeField(c, DevField::ShuntScale);
  const auto volt = wholeField(c, DevField::ShuntVolt);
  uint8_t b[4] = {};
  if (!scale || !volt || !PutU16(*scale, b[0], b[1]) || !PutU16(*volt, b[2], b[3]))
    return refused();
  DevRequest r;
  r.bytes = {0x04, b[0], b[1], b[2], b[3]};
  return r;
}

DevRequest heatOnTempRequest(const DevCmdContext &c) {
  return temperatureRequest(c, DevField::HeatOnTemp);
}

DevRequest heatOffTempRequest(const DevCmdContext &c) {
  return temperatureRequest(c, DevField::HeatOffTemp);
}

// INFO DE, then the protocol id high byte first.
DevRequest pcsProtRequest(const DevCmdContext &c) {
  const auto id = wholeField(c, DevField::PcsProt);
  uint8_t hi = 0, lo = 0;
  if (!id || !PutU16(*id, hi, lo))
    return refused();
  DevRequest r;
  r.bytes = {0xDE, hi, lo};
  return r;
}

} // namespace devcmd
