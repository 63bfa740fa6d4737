/*
 * Builds and reads the boot-loader's hex-text frames. buildFrame wraps a payload of hex pairs in
 * "0F0F" and a closing "04", puts an escape 05 ahead of each 04, 05 or 0F pair, and appends the
 * CRC with its low byte first. stringToHex turns that text into the bytes sent on the line.
 * calcCrc16 reads its parameters from hex-text constants. matchReply compares a received chunk, as
 * lowercase hex text, with three fixed replies.
 */
#include "BootFrame.h"

#include <QStringList>

namespace bootframe {

const char *const kBootloaderInfo = "0F 0F 00 00 00 04";
const char *const kReadFlash = "0F 0F 01 FE FF 3F 00 02 00 B4 6D 04";
const char *const kEraseEntryPage = "0F 0F 03 C0 FB 00 00 01 2B 6C 04";
const char *const kRunApplication = "0F 0F 08 08 81 04";

QString entryPagePayloadPrefix() {
  // The 120 F characters are 60 bytes of 0xFF following the six-byte prefix.
  return QStringLiteral("04C0FB000001") + QString(120, QLatin1Char('F'));
}

namespace {
// Parameters kept as hex text, read where they are used.
const char *const kCrcPoly = "1021";
const char *const kCrcInit = "0000";
const char *const kCrcXorOut = "0000";

bool needsEscape(const QString &pair) {
  return pair == QLatin1String("04") || pair == QLatin1String("05") || pair == QLatin1String("0f") ||
         pair == QLatin1String("0F");
}

int hexValue(QChar c) {
  const ushort u = c.unicode();
  // Characters above Latin-1 give 0 instead of being cut to one byte, just as convertHexChar gives
  // 0 for any non-hex digit.
  return u > 255 ? 0 : convertHexChar(static_cast<char>(u));
}
} // namespace

QString calcCrc16(const unsigned char *data, int length) {
  const quint16 poly = static_cast<quint16>(QString(kCrcPoly).toUInt(nullptr, 16));
  quint16 crc = static_cast<quint16>(QString(kCrcInit).toUInt(nullptr, 16));
  for (int i = 0; i < length; ++i) {
    crc ^= static_cast<quint16>(data[i] << 8);
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc & 0x8000) ? static_cast<quint16>((crc << 1) ^ poly) : static_cast<quint16>(crc << 1);
  }
  crc ^= static_cast<quint16>(QString(kCrcXorOut).toUInt(nullptr, 16));
  // Gives four lowercase digits, high byte first, which is why needsEscape must also match "0f".
  return QString::asprintf("%04x", crc);
}

QString buildFrame(const QString &payload) {
  // The unescaped payload bytes go to the CRC; the text keeps each pair as given and gets
  // the escape 05 in front of every 04, 05 or 0F pair. The byte buffer grows with the payload.
  const int pairs = payload.size() / 2;
  // With an odd-length payload, the last character is left out of both the text and the CRC. A
  // non-hex pair counts as byte 0 for the CRC but is still copied into the text as given.
  QByteArray bytes(pairs, '\0');
  QString out = QStringLiteral("0F0F");
  out.reserve(4 + payload.size() * 2 + 12);
  for (int i = 0; i < pairs; ++i) {
    const QString pair = payload.mid(2 * i, 2);
    bool ok = false;
    const uint v = pair.toUInt(&ok, 16);
    bytes[i] = static_cast<char>(ok ? (v & 0xFF) : 0);
    if (needsEscape(pair))
      out += QLatin1String("05");
    out += pair;
  }
  const QString crc = calcCrc16(reinterpret_cast<const unsigned char *>(bytes.constData()), pairs);
  // The low byte goes first, so a CRC of 0x1234 gives "34" and then "12".
  for (const QString &pair : {crc.mid(2, 2), crc.left(2)}) {
    if (needsEscape(pair))
      out += QLatin1String("05");
    out += pair;
  }
  out += QLatin1String("04");
  return out;
}

char convertHexChar(char ch) {
  if (ch >= '0' && ch <= '9')
    return static_cast<char>(ch - '0');
  if (ch >= 'A' && ch <= 'F')
    return static_cast<char>(ch - 'A' + 10);
  if (ch >= 'a' && ch <= 'f')
    return static_cast<char>(ch - 'a' + 10);
  return 0;
}

void stringToHex(const QString &str, QByteArray &senddata) {
  // Each byte takes two characters, so size/2 is enough room; the final resize drops whatever
  // skipped spaces left unused.
  senddata.resize(str.size() / 2);
  int k = 0;
  int i = 0;
  while (i < str.size()) {
    if (str.at(i) == QLatin1Char(' ')) {
      ++i;
      continue;
    }
    if (i + 1 >= str.size())
      break; // a lone last digit is dropped
    senddata[k++] = static_cast<char>(hexValue(str.at(i)) * 16 + hexValue(str.at(i + 1)));
    i += 2;
  }
  senddata.resize(k);
}

QString toHexText(const QByteArray &bytes) {
  return QString::fromLatin1(bytes.toHex());
}

Reply matchReply(const QByteArray &chunk) {
  QString text = toHexText(chunk);
  // Only one leading 0F 0F is removed, and the rest must match a reply exactly, so any longer
  // chunk gives None.
  if (text.startsWith(QLatin1String("0f0f")))
    text.remove(0, 4);
  if (text == QLatin1String("0504844004"))
    return Reply::WriteAck;
  if (text == QLatin1String("03633004"))
    return Reply::EraseAck;
  if (text == QLatin1String("d352c33a04"))
    return Reply::DeviceId;
  return Reply::None;
}

} // namespace bootframe
