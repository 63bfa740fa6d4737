#include "AnsiCodec.h"

#include "SystemLanguage.h"

AnsiCodec::AnsiCodec(bool englishSystem) : m_english(englishSystem) {}

AnsiCodec AnsiCodec::system()
{
    return AnsiCodec(SystemLanguage::runsInEnglish());
}

QByteArray AnsiCodec::codecName() const
{
    return m_english ? QByteArrayLiteral("windows-1252") : QByteArrayLiteral("GBK");
}

QByteArray AnsiCodec::encode(const QString &text) const { return text.toLatin1(); }
QString AnsiCodec::decode(const QByteArray &bytes) const { return QString::fromLatin1(bytes); }
bool AnsiCodec::canEncode(const QString &) const { return true; }
bool AnsiCodec::isValid(const QByteArray &) const { return true; }
int AnsiCodec::byteLength(const QString &text) const { return encode(text).size(); }
bool AnsiCodec::isShowable(const QString &) const { return true; }
bool AnsiCodec::isShowable(const QByteArray &) const { return true; }
