#pragma once
// The PCS protocol list of the service configuration page: the keys of section "PCS_CommProt" of
// "Config.zvini" (name = key, id = value), or the 22 built-in protocols when it has none.
#include <QString>
#include <QVector>
#include <cstdint>

class ProfileIni;

struct PcsCommProtRow {
  QString name; // at most 50 characters
  uint8_t id = 0;
};

// One row per key, in file order: the name cut to 50 characters, the id's low byte (0 when the
// value is not a number).
QVector<PcsCommProtRow> PcsCommProtListRead(const ProfileIni &config);
