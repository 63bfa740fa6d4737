#include "AnsiCodec.h"

#include "SystemLanguage.h"

#include <QTextCodec>

namespace {

QTextCodec *codecFor(bool english) {
  // Both come with QtCore (ICU): GBK for Chinese text, windows-1252 (Western) for English.
  static QTextCodec *const gbk = QTextCodec::codecForName("GBK");
  static QTextCodec *const latin = QTextCodec::codecForName("windows-1252");
  return english ? latin : gbk;
}

// A high surrogate not followed by a low one, or a low one not after a high one, is no
// character: converters drop it without counting it as unencodable.
bool hasLoneSurrogate(const QString &text) {
  for (int i = 0; i < text.size(); ++i) {
    const QChar ch = text.at(i);
    if (ch.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
      ++i;
    else if (ch.isSurrogate())
      return true;
  }
  return false;
}

bool hasControlOtherThanTab(const QString &text) {
  for (const QChar ch : text) {
    if (ch.category() == QChar::Other_Control && ch != QLatin1Char('\t'))
      return true;
  }
  return false;
}

} // namespace

AnsiCodec::AnsiCodec(bool englishSystem) : m_english(englishSystem) {}

AnsiCodec AnsiCodec::system() {
  return AnsiCodec(SystemLanguage::runsInEnglish());
}

QByteArray AnsiCodec::codecName() const {
  return m_english ? QByteArrayLiteral("windows-1252") : QByteArrayLiteral("GBK");
}

QByteArray AnsiCodec::encode(const QString &text) const {
  QTextCodec *codec = codecFor(m_english);
  return codec ? codec->fromUnicode(text) : text.toLatin1();
}

QString AnsiCodec::decode(const QByteArray &bytes) const {
  QTextCodec *codec = codecFor(m_english);
  if (!codec)
    return QString::fromLatin1(bytes);
  // The converter keeps a lead byte cut off at the end for a next call and leaves it out of the
  // text. A line end fed after the bytes flushes it as U+FFFD, like any other invalid sequence,
  // so that text read from a line does not lose the byte (and read differently once a written
  // '=' follows it).
  QTextCodec::ConverterState state;
  QString text = codec->toUnicode(bytes.constData(), bytes.size(), &state);
  const QString rest = codec->toUnicode("\n", 1, &state);
  text += rest.left(rest.size() - 1);
  return text;
}

bool AnsiCodec::canEncode(const QString &text) const {
  QTextCodec *codec = codecFor(m_english);
  return codec && !hasLoneSurrogate(text) && codec->canEncode(text);
}

bool AnsiCodec::isValid(const QByteArray &bytes) const {
  // The converter does not count every bad sequence, so a text is valid when it decodes without a
  // replacement character and encodes back to the same bytes.
  const QString text = decode(bytes);
  return !text.contains(QChar(QChar::ReplacementCharacter)) && encode(text) == bytes;
}

int AnsiCodec::byteLength(const QString &text) const {
  return encode(text).size();
}

bool AnsiCodec::isShowable(const QString &text) const {
  return canEncode(text) && !hasControlOtherThanTab(text);
}

bool AnsiCodec::isShowable(const QByteArray &bytes) const {
  return isValid(bytes) && !hasControlOtherThanTab(decode(bytes));
}
