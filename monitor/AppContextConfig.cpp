// "Config.zvini": read once at start, changed keys written back at exit.
#include "AppContext.h"

#include "ProfileIni.h"

namespace {

const QString kSystemPar = QStringLiteral("SystemPar");

// Sizes of the lists the saved indexes select in.
constexpr int kBaudItems = 8, kDataBitItems = 4, kParityItems = 3, kStopBitItems = 3, kByteIntItems = 999,
              kBatTypeItems = 3;

// A saved index; one outside its list falls back to the key's default, so no list or table row
// outside its range is ever taken.
int savedIndex(const ProfileIni &ini, const char *key, int defaultValue, int items) {
  const int value = ini.readInteger(kSystemPar, QString::fromLatin1(key), defaultValue);
  return value >= 0 && value < items ? value : defaultValue;
}

} // namespace

void AppContext::ConfigFileRead(const ProfileIni &ini) {
  Saved.Language = ini.readBool(kSystemPar, QStringLiteral("Language"), false);
  Saved.PortNum = ini.readString(kSystemPar, QStringLiteral("PortNum"), QString());
  Saved.AppBaudrate = savedIndex(ini, "AppBaudrate", 2, kBaudItems);
  Saved.BootBaudrate = savedIndex(ini, "BootBaudrate", 7, kBaudItems);
  Saved.DataBits = savedIndex(ini, "DataBits", 3, kDataBitItems);
  Saved.Parity = savedIndex(ini, "Parity", 0, kParityItems);
  Saved.StopBits = savedIndex(ini, "StopBits", 0, kStopBitItems);
  Saved.ByteInterval = savedIndex(ini, "ByteInterval", 58, kByteIntItems);
  Saved.BatteryType = savedIndex(ini, "BatteryType", 0, kBatTypeItems);
  Saved.RtdsWithAdrFlg = ini.readInteger(kSystemPar, QStringLiteral("RtdsWithAdrFlg"), 0);
}

// Other keys, comments and sections stay byte for byte. The changes go to the file in one write
// at the end (or not at all, when the file is no regular file).
void AppContext::ConfigFileWrite(const ConfigChoices &choices) {
  ProfileIni ini(ConfigFilePath(), Codec());
  ini.deferWrites();
  if (ini.readBool(kSystemPar, QStringLiteral("Language"), false) != LanguageFlg)
    ini.writeBool(kSystemPar, QStringLiteral("Language"), LanguageFlg);
  if (ini.readBool(kSystemPar, QStringLiteral("RtdsWithAdrFlg"), false) != choices.RtdsWithAdrFlg)
    ini.writeBool(kSystemPar, QStringLiteral("RtdsWithAdrFlg"), choices.RtdsWithAdrFlg);
  if (ini.readInteger(kSystemPar, QStringLiteral("BatteryType"), -1) != choices.BatteryType)
    ini.writeInteger(kSystemPar, QStringLiteral("BatteryType"), choices.BatteryType);
  if (!PortNum.isEmpty() && ini.readString(kSystemPar, QStringLiteral("PortNum"), QString()) != PortNum)
    ini.writeString(kSystemPar, QStringLiteral("PortNum"), PortNum);
  const struct {
    const char *key;
    int index;
  } lists[] = {{"AppBaudrate", choices.AppBaudrate}, {"BootBaudrate", choices.BootBaudrate},
               {"DataBits", choices.DataBits},       {"Parity", choices.Parity},
               {"StopBits", choices.StopBits},       {"ByteInterval", choices.ByteInterval}};
  for (const auto &entry : lists) {
    const QString key = QString::fromLatin1(entry.key);
    if (ini.readInteger(kSystemPar, key, -1) != entry.index)
      ini.writeInteger(kSystemPar, key, entry.index);
  }
  ini.commit();
}
