// Profile (INI) reader and writer: any file, then one write of any value to an existing or a new
// key. A successful write reads back (trimmed, one pair of quotes stripped, as every value
// reads), every other key reads as before, and a refused write leaves the file byte for byte.
#include "ProfileIni.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <cstdlib>

namespace {
QString expectedReadBack(const QString &value) {
  const QString t = value.trimmed();
  if (t.size() >= 2 && (t.front() == '"' || t.front() == '\'') && t.back() == t.front())
    return t.mid(1, t.size() - 2);
  return t;
}

// Case-folded "section\nkey" -> value, for every key of every section as the reader lists them.
QMap<QString, QString> snapshot(const ProfileIni &ini) {
  QMap<QString, QString> out;
  for (const QString &section : ini.readSections())
    for (const QString &key : ini.readSection(section)) {
      const QString id = section.toCaseFolded() + '\n' + key.toCaseFolded();
      if (!out.contains(id))
        out.insert(id, ini.readString(section, key, QStringLiteral("\x01absent")));
    }
  return out;
}

QByteArray fileBytes(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString pick(const QStringList &names, uint8_t selector, const QString &value) {
  if (selector < names.size())
    return names.at(selector);
  if (selector >= 0xF0) // a name made of the value's characters
    return value;
  return QStringLiteral("New%1").arg(selector);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // flags, section selector, key selector, value length in UTF-16 units, the value, the file.
  if (size < 4)
    return 0;
  const AnsiCodec codec(data[0] & 1);
  const uint8_t sectionSel = data[1], keySel = data[2];
  const size_t valueUnits = data[3] % 32;
  data += 4;
  size -= 4;
  if (size < 2 * valueUnits)
    return 0;
  QString value(static_cast<int>(valueUnits), Qt::Uninitialized);
  for (int i = 0; i < value.size(); ++i)
    value[i] = QChar(static_cast<ushort>(data[2 * i] | (data[2 * i + 1] << 8)));
  data += 2 * valueUnits;
  size -= 2 * valueUnits;

  static QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("fuzz.ini"));
  {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
      abort();
    f.write(reinterpret_cast<const char *>(data), static_cast<qint64>(size));
  }
  const QByteArray before = fileBytes(path);

  ProfileIni ini(path, codec);
  const QMap<QString, QString> old = snapshot(ini);
  const QString section = pick(ini.readSections(), sectionSel, value);
  const QString key = pick(ini.readSection(section), keySel, value);
  ini.readInteger(section, key, 7);

  if (!ini.writeString(section, key, value)) {
    if (fileBytes(path) != before)
      abort();
    return 0;
  }
  ProfileIni fresh(path, codec);
  if (fresh.readString(section, key, QStringLiteral("\x01absent")) != expectedReadBack(value))
    abort();
  const QMap<QString, QString> now = snapshot(fresh);
  const QString written = section.trimmed().toCaseFolded() + '\n' + key.trimmed().toCaseFolded();
  for (auto it = old.cbegin(); it != old.cend(); ++it)
    if (it.key() != written && now.value(it.key(), QStringLiteral("\x01gone")) != it.value())
      abort();
  return 0;
}
