// "Config.zvini": read once at start, changed keys written back at exit.
#include "MultiMonitor.h"

#include "ProfileIni.h"

#include <QCheckBox>
#include <QComboBox>

namespace {

const QString kSystemPar = QStringLiteral("SystemPar");

// Sizes of the lists the saved indexes select in.
constexpr int kBaudItems = 8, kDataBitItems = 4, kParityItems = 3, kStopBitItems = 3, kByteIntItems = 999,
              kBatTypeItems = 3;

// A saved index outside its list falls back to the key's default, so no list or table row
// outside its range is ever taken.
int indexOrDefault(int value, int items, int defaultValue) {
  return value >= 0 && value < items ? value : defaultValue;
}

} // namespace

void TForm_Main::ConfigFileRead(const ProfileIni &ini) {
  Saved.Language = ini.readBool(kSystemPar, QStringLiteral("Language"), false);
  Saved.PortNum = ini.readString(kSystemPar, QStringLiteral("PortNum"), QString());
  Saved.AppBaudrate =
      indexOrDefault(ini.readInteger(kSystemPar, QStringLiteral("AppBaudrate"), 2), kBaudItems, 2);
  Saved.BootBaudrate =
      indexOrDefault(ini.readInteger(kSystemPar, QStringLiteral("BootBaudrate"), 7), kBaudItems, 7);
  Saved.DataBits =
      indexOrDefault(ini.readInteger(kSystemPar, QStringLiteral("DataBits"), 3), kDataBitItems, 3);
  Saved.Parity = indexOrDefault(ini.readInteger(kSystemPar, QStringLiteral("Parity"), 0), kParityItems, 0);
  Saved.StopBits =
      indexOrDefault(ini.readInteger(kSystemPar, QStringLiteral("StopBits"), 0), kStopBitItems, 0);
  Saved.ByteInterval =
      indexOrDefault(ini.readInteger(kSystemPar, QStringLiteral("ByteInterval"), 58), kByteIntItems, 58);
  Saved.BatteryType =
      indexOrDefault(ini.readInteger(kSystemPar, QStringLiteral("BatteryType"), 0), kBatTypeItems, 0);
  Saved.RtdsWithAdrFlg = ini.readInteger(kSystemPar, QStringLiteral("RtdsWithAdrFlg"), 0);
}

// Writes only the keys whose value differs from the file; an absent integer counts as -1, so the
// first exit writes the serial keys and the battery type. Other keys, comments and sections stay
// byte for byte. The changes go to the file in one write at the end (or not at all, when the file
// is no regular file).
void TForm_Main::ConfigFileWrite() {
  ProfileIni ini(ConfigFilePath(), Codec());
  ini.deferWrites();
  if (ini.readBool(kSystemPar, QStringLiteral("Language"), false) != LanguageFlg)
    ini.writeBool(kSystemPar, QStringLiteral("Language"), LanguageFlg);
  if (ini.readBool(kSystemPar, QStringLiteral("RtdsWithAdrFlg"), false) != RtdsWithAdrFlg)
    ini.writeBool(kSystemPar, QStringLiteral("RtdsWithAdrFlg"), RtdsWithAdrFlg);
  if (CBox_BatType->currentIndex() >= 0)
    BatTypeIdx = CBox_BatType->currentIndex();
  if (ini.readInteger(kSystemPar, QStringLiteral("BatteryType"), -1) != BatTypeIdx)
    ini.writeInteger(kSystemPar, QStringLiteral("BatteryType"), BatTypeIdx);
  if (!PortNum.isEmpty() && ini.readString(kSystemPar, QStringLiteral("PortNum"), QString()) != PortNum)
    ini.writeString(kSystemPar, QStringLiteral("PortNum"), PortNum);
  const struct {
    const char *key;
    QComboBox *list;
  } lists[] = {{"AppBaudrate", CBox_Baud}, {"BootBaudrate", CBox_BootBaud}, {"DataBits", CBox_DataBit},
               {"Parity", CBox_Verify},    {"StopBits", CBox_StopBit},      {"ByteInterval", CBox_ByteInt}};
  for (const auto &entry : lists) {
    const QString key = QString::fromLatin1(entry.key);
    if (ini.readInteger(kSystemPar, key, -1) != entry.list->currentIndex())
      ini.writeInteger(kSystemPar, key, entry.list->currentIndex());
  }
  ini.commit();
}
