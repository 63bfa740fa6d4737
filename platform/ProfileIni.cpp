#include "ProfileIni.h"

#include <QFileInfo>

ProfileIni::ProfileIni(const QString &filePath) : ProfileIni(filePath, AnsiCodec::system()) {}
ProfileIni::ProfileIni(const QString &filePath, const AnsiCodec &codec) : m_path(filePath), m_codec(codec) {}

bool ProfileIni::fileExists() const { return QFileInfo(m_path).isFile(); }
QString ProfileIni::readString(const QString &, const QString &, const QString &defaultValue) const { return defaultValue; }
int ProfileIni::readInteger(const QString &, const QString &, int defaultValue) const { return defaultValue; }
bool ProfileIni::readBool(const QString &, const QString &, bool defaultValue) const { return defaultValue; }
bool ProfileIni::writeString(const QString &, const QString &, const QString &) { return false; }
bool ProfileIni::writeInteger(const QString &, const QString &, int) { return false; }
bool ProfileIni::writeBool(const QString &, const QString &, bool) { return false; }
bool ProfileIni::sectionExists(const QString &) const { return false; }
bool ProfileIni::valueExists(const QString &, const QString &) const { return false; }
QStringList ProfileIni::readSections() const { return {}; }
QStringList ProfileIni::readSection(const QString &) const { return {}; }
QStringList ProfileIni::readSectionValues(const QString &) const { return {}; }
