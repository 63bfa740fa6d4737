// What an accepted reply shows. The acceptance rule of each command's row has already made sure
// the reply holds every byte read here.
#include "DevCmdTable.h"

#include "AnsiCodec.h"
#include "ServiceHost.h"

namespace {

uint16_t be16(const uint8_t *b, int at) {
  return static_cast<uint16_t>(b[at] << 8 | b[at + 1]);
}

// A device temperature (degrees + 50, signed 16 bits) in whole degrees.
QString degrees(const uint8_t *b) {
  return QString::number(static_cast<int16_t>(be16(b, 2)) - 50);
}

// Bytes up to the first zero byte, at most max of them.
QString zeroEnded(const DevCmdContext &c, const uint8_t *b, int max) {
  int n = 0;
  while (n < max && b[n] != 0)
    ++n;
  return c.codec.decode(QByteArray(reinterpret_cast<const char *>(b), n));
}

} // namespace

namespace devcmd {

void nominalCapEffect(const uint8_t *b, int, const DevCmdContext &, DevEffect &e) {
  e.fields[DevField::NominalCap] = QString::number(be16(b, 2) * 10);
}

void bmsTimeEffect(const uint8_t *b, int, const DevCmdContext &, DevEffect &e) {
  e.fields[DevField::BmsTime] =
      QString::asprintf("20%02d-%02d-%02d %02d:%02d:%02d", b[0], b[1], b[2], b[3], b[4], b[5]);
}

// From byte 2 up to the first '^', within the reply.
void snEffect(const uint8_t *b, int n, const DevCmdContext &c, DevEffect &e) {
  int end = 2;
  while (end < n && b[end] != '^')
    ++end;
  e.fields[DevField::SnCode] = c.codec.decode(QByteArray(reinterpret_cast<const char *>(b + 2), end - 2));
}

void pcbBarCodeEffect(const uint8_t *b, int n, const DevCmdContext &c, DevEffect &e) {
  while (n > 0 && b[n - 1] == ' ')
    --n;
  e.fields[DevField::PcbBarCode] = c.codec.decode(QByteArray(reinterpret_cast<const char *>(b), n));
}

void curSampCoeffEffect(const uint8_t *b, int, const DevCmdContext &, DevEffect &e) {
  e.fields[DevField::CurSampCoeff] = QString::asprintf("%.3f", be16(b, 2) * 0.001);
}

void shuntParEffect(const uint8_t *b, int, const DevCmdContext &, DevEffect &e) {
  e.fields[DevField::ShuntScale] = QString::number(be16(b, 0));
  e.fields[DevField::ShuntVolt] = QString::number(be16(b, 2));
}

void heatOnTempEffect(const uint8_t *b, int, const DevCmdContext &, DevEffect &e) {
  e.fields[DevField::HeatOnTemp] = degrees(b);
}

void heatOffTempEffect(const uint8_t *b, int, const DevCmdContext &, DevEffect &e) {
  e.fields[DevField::HeatOffTemp] = degrees(b);
}

// The 46 INFO bytes: battery maker (20), battery model (2), BMS maker (20), BMS model (two
// numbers), communication software version (major, minor).
void devMaInfoEffect(const uint8_t *b, int, const DevCmdContext &c, DevEffect &e) {
  e.paneLines = {
      {ServiceText(c.chinese, "电池生产厂商信息: ", "Battery manufacturer information: ") +
           zeroEnded(c, b, 20),
       MsgKind::Green},
      {ServiceText(c.chinese, "电池型号: ", "Battery model: ") + zeroEnded(c, b + 20, 2), MsgKind::Blue},
      {ServiceText(c.chinese, "BMS生产厂商: ", "BMS Manufacturer: ") + zeroEnded(c, b + 22, 20),
       MsgKind::Green},
      {ServiceText(c.chinese, "BMS型号: ", "BMS model: ") + QString::number(b[42]) + QString::number(b[43]),
       MsgKind::Blue},
      {ServiceText(c.chinese, "BMS通信软件版本号: V", "BMS Communication software version number: V") +
           QString::number(b[44]) + QLatin1Char('.') + QString::number(b[45]),
       MsgKind::Green},
  };
}

} // namespace devcmd
