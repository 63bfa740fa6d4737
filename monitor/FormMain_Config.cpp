// "Config.zvini": read once at start, changed keys written back at exit, and the PCS protocol list.
#include "MultiMonitor.h"

#include "ParTables.h"
#include "ProfileIni.h"

#include <QCheckBox>
#include <QComboBox>

namespace {

const QString kSystemPar = QStringLiteral("SystemPar");
const QString kPcsSection = QStringLiteral("PCS_CommProt");

// Sizes of the lists the saved indexes select in.
constexpr int kBaudItems = 8, kDataBitItems = 4, kParityItems = 3, kStopBitItems = 3, kByteIntItems = 999,
              kBatTypeItems = 3;

// A saved index outside its list falls back to the key's default, so no list or table row
// outside its range is ever taken.
int indexOrDefault(int value, int items, int defaultValue) {
  return value >= 0 && value < items ? value : defaultValue;
}

struct BuiltinPcs {
  const char *name;
  uint8_t id;
};
const BuiltinPcs kBuiltinPcs[22] = {
    {"Growatt_485", 0},  {"Voltronic_485", 1}, {"Smk_485", 2},      {"Pylon_485", 3},    {"Schneider_485", 4},
    {"Schneider_CAN", 5}, {"Growatt_CAN", 6},  {"Wow_485", 7},      {"Aiswei_485", 8},   {"Sol-ark_CAN", 9},
    {"SMA_CAN", 10},      {"Sofar_CAN", 11},   {"Solis_CAN", 12},   {"Gerenal_CAN", 13}, {"Victron_CAN", 14},
    {"Goodwe_CAN", 15},   {"Deye_CAN", 16},    {"Sigineer_CAN", 17}, {"SAJ_CAN", 18},     {"Dyness_CAN", 19},
    {"INVT_CAN", 20},     {"Megarevo_CAN", 21},
};

} // namespace

void TForm_Main::ConfigFileRead() {
  const ProfileIni ini(ConfigFilePath(), Codec());
  Saved.Language = ini.readBool(kSystemPar, QStringLiteral("Language"), false);
  Saved.PortNum = ini.readString(kSystemPar, QStringLiteral("PortNum"), QString());
  Saved.AppBaudrate = indexOrDefault(ini.readInteger(kSystemPar, QStringLiteral("AppBaudrate"), 2), kBaudItems, 2);
  Saved.BootBaudrate =
      indexOrDefault(ini.readInteger(kSystemPar, QStringLiteral("BootBaudrate"), 7), kBaudItems, 7);
  Saved.DataBits = indexOrDefault(ini.readInteger(kSystemPar, QStringLiteral("DataBits"), 3), kDataBitItems, 3);
  Saved.Parity = indexOrDefault(ini.readInteger(kSystemPar, QStringLiteral("Parity"), 0), kParityItems, 0);
  Saved.StopBits = indexOrDefault(ini.readInteger(kSystemPar, QStringLiteral("StopBits"), 0), kStopBitItems, 0);
  Saved.ByteInterval =
      indexOrDefault(ini.readInteger(kSystemPar, QStringLiteral("ByteInterval"), 58), kByteIntItems, 58);
  Saved.BatteryType =
      indexOrDefault(ini.readInteger(kSystemPar, QStringLiteral("BatteryType"), 0), kBatTypeItems, 0);
  Saved.RtdsWithAdrFlg = ini.readInteger(kSystemPar, QStringLiteral("RtdsWithAdrFlg"), 0);
}

void TForm_Main::PcsCommProtListBuild() {
  PcsCommProtList.clear();
  const ProfileIni ini(ConfigFilePath(), Codec());
  const QStringList keys = ini.readSection(kPcsSection);
  if (keys.isEmpty()) {
    for (const BuiltinPcs &row : kBuiltinPcs)
      PcsCommProtList.append({QString::fromLatin1(row.name), row.id});
    return;
  }
  for (const QString &key : keys) {
    PcsCommProtRow row;
    row.name = key.left(50);
    row.id = static_cast<uint8_t>(ini.readInteger(kPcsSection, key, 0) & 0xFF);
    PcsCommProtList.append(row);
  }
}

void TForm_Main::ParaValuesDefault() {
  ProParaValue.clear();
  AlarmParaValue.clear();
  for (int i = 0; i < ProParaCount; ++i)
    ProParaValue.append(parDefaultText(ProParaTab[i]));
  for (int i = 0; i < AlarmParaCount; ++i)
    AlarmParaValue.append(parDefaultText(AlarmParaTab[i]));
}

// Writes only the keys whose value differs from the file; an absent integer counts as -1, so the
// first exit writes the serial keys and the battery type. Other keys, comments and sections stay
// byte for byte.
void TForm_Main::ConfigFileWrite() {
  ProfileIni ini(ConfigFilePath(), Codec());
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
}
