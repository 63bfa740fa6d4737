#include "ParFile.h"

#include "AnsiCodec.h"
#include "ProfileIni.h"

#include <QFileInfo>

const char kParStartupFileName[] = "ProtectAndAlarmPar.ini";

namespace {

constexpr int kSlotBytes = 50;

struct Section {
  ParTable table;
  const char *name;
};
const Section kSections[] = {{ParTable::Protect, "ProtectParCfg"}, {ParTable::Alarm, "AlarmParCfg"}};

} // namespace

bool parValueFitsSlot(const QString &text, const AnsiCodec &codec) {
  return codec.byteLength(text) < kSlotBytes;
}

bool ParFileRead(const QString &path, const AnsiCodec &codec, QStringList &proValues,
                 QStringList &alarmValues) {
  if (!QFileInfo(path).isFile())
    return false;
  const ProfileIni ini(path, codec);
  for (const Section &s : kSections) {
    QStringList &values = s.table == ParTable::Protect ? proValues : alarmValues;
    const QString section = QString::fromLatin1(s.name);
    for (int i = 0; i < parRowCount(s.table) && i < values.size(); ++i) {
      const QString text = ini.readString(section, parNameEn(*parRow(s.table, i)), QString());
      if (!text.isEmpty() && parValueFitsSlot(text, codec))
        values[i] = text;
    }
  }
  return true;
}

QString ParExportPath(const QString &chosen) {
  if (chosen.endsWith(QLatin1String(".ini"), Qt::CaseInsensitive))
    return chosen;
  return chosen + QLatin1String(".ini");
}

bool ParFileWrite(const QString &path, const AnsiCodec &codec, const ParFileValue &value) {
  ProfileIni ini(path, codec);
  for (const Section &s : kSections) {
    const QString section = QString::fromLatin1(s.name);
    for (int i = 0; i < parRowCount(s.table); ++i) {
      if (!ini.writeString(section, parNameEn(*parRow(s.table, i)), value(s.table, i)))
        return false;
    }
  }
  return true;
}
