/*
 * Maps each of the two tables to its INI section through kSections and keys each row by its
 * English name. Reading checks that the file is present, loads its sections and copies only
 * non-empty, acceptable values. Writing defers every key and then commits once, folding the read
 * status into the one status it reports.
 */
#include "ParFile.h"

#include "AnsiCodec.h"
#include "ProfileIni.h"

const char kParStartupFileName[] = "ProtectAndAlarmPar.ini";

namespace {

constexpr int kSlotBytes = 50;

struct Section {
  ParTable table;
  const char *name;
};
const Section kSections[] = {{ParTable::Protect, "ProtectParCfg"}, {ParTable::Alarm, "AlarmParCfg"}};

} // namespace

bool ParValueFitsSlot(const QString &text, const AnsiCodec &codec) {
  return codec.byteLength(text) < kSlotBytes;
}

bool ParValueAcceptable(const QString &text, const AnsiCodec &codec) {
  // Any character in the Other_Control category, such as NUL or a line feed, rejects the text
  // before its byte length is measured.
  for (const QChar c : text) {
    if (c.category() == QChar::Other_Control)
      return false;
  }
  return ParValueFitsSlot(text, codec);
}

bool ParFileRead(const QString &path, const AnsiCodec &codec, QStringList &proValues,
                 QStringList &alarmValues, SafeFileStatus *status) {
  const ProfileIni ini(path, codec);
  // Read once up front: an absent file or one that is no regular file changes nothing.
  const bool present = SafeFileLookUp(path) != SafeFileStatus::NotFound;
  ini.readSections();
  if (status)
    *status = present ? ini.status() : SafeFileStatus::NotFound;
  if (!present || ini.status() != SafeFileStatus::Ok)
    return false;
  for (const Section &s : kSections) {
    QStringList &values = s.table == ParTable::Protect ? proValues : alarmValues;
    const QString section = QString::fromLatin1(s.name);
    // The bound is the smaller of the table's row count and the list's size, so a short list is
    // filled only partly and is never indexed past its end.
    for (int i = 0; i < ParRowCount(s.table) && i < values.size(); ++i) {
      const QString text = ini.readString(section, ParNameEn(*ParRow(s.table, i)), QString());
      // A missing key reads as the empty default, so it leaves the slot as it was, just like an
      // empty value.
      if (!text.isEmpty() && ParValueAcceptable(text, codec))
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

bool ParFileWrite(const QString &path, const AnsiCodec &codec, const ParFileValue &value,
                  SafeFileStatus *status) {
  ProfileIni ini(path, codec);
  // Every writeString below runs in this deferred mode; commit() at the end is the single write,
  // and an early return never reaches it.
  ini.deferWrites();
  for (const Section &s : kSections) {
    const QString section = QString::fromLatin1(s.name);
    for (int i = 0; i < ParRowCount(s.table); ++i) {
      if (!ini.writeString(section, ParNameEn(*ParRow(s.table, i)), value(s.table, i))) {
        if (status) {
          // The file could not be read first (a FIFO or device is no file to update), or the value
          // cannot be stored.
          const SafeFileStatus read = ini.status();
          *status = read == SafeFileStatus::Ok ? SafeFileStatus::WriteFailed
                    : read == SafeFileStatus::NotRegular || read == SafeFileStatus::LinkLoop
                        ? SafeFileStatus::TargetNotRegular
                        : read;
        }
        return false;
      }
    }
  }
  const SafeFileStatus written = ini.commit();
  // On success or failure of the commit, status carries commit's own result.
  if (status)
    *status = written;
  return written == SafeFileStatus::Ok;
}
