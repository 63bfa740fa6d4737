/*
 * Turns section PCS_CommProt of a profile into the list of PCS protocol rows, or into the 22
 * built-in name and id pairs when the section gives no keys.
 */
#include "PcsCommProt.h"

#include "ProfileIni.h"

namespace {
struct BuiltinPcs {
  const char *name;
  uint8_t id;
};
const BuiltinPcs kBuiltinPcs[22] = {
    {"Growatt_485", 0},   {"Voltronic_485", 1}, {"Smk_485", 2},      {"Pylon_485", 3},
    {"Schneider_485", 4}, {"Schneider_CAN", 5}, {"Growatt_CAN", 6},  {"Wow_485", 7},
    {"Aiswei_485", 8},    {"Sol-ark_CAN", 9},   {"SMA_CAN", 10},     {"Sofar_CAN", 11},
    {"Solis_CAN", 12},    {"Gerenal_CAN", 13},  {"Victron_CAN", 14}, {"Goodwe_CAN", 15},
    {"Deye_CAN", 16},     {"Sigineer_CAN", 17}, {"SAJ_CAN", 18},     {"Dyness_CAN", 19},
    {"INVT_CAN", 20},     {"Megarevo_CAN", 21},
};
} // namespace

QVector<PcsCommProtRow> PcsCommProtListRead(const ProfileIni &config) {
  const QString section = QStringLiteral("PCS_CommProt");
  QVector<PcsCommProtRow> list;
  const QStringList keys = config.readSection(section);
  // A section with any key replaces the built-in list entirely; the two lists are never merged.
  if (keys.isEmpty()) {
    for (const BuiltinPcs &row : kBuiltinPcs)
      list.append({QString::fromLatin1(row.name), row.id});
    return list;
  }
  for (const QString &key : keys)
    list.append({key.left(50), static_cast<uint8_t>(config.readInteger(section, key, 0) & 0xFF)});
  return list;
}
