#pragma once
// The parameter page's operations: single read and write of the selected parameter, whole read
// and whole write of a table. Each opens the exchange (library, gate, port), talks to the pack at
// `address` and logs its lines to the parameter log in the host's language, coloured by the
// operation's message kinds: single operations green/red; whole operations by table (protection
// red, alarm orange) and their failures black.
#include "ParTables.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

class ServiceHost;

// The parameter selected in either grid. It stays as it is until another row is selected.
struct ParSelection {
  bool valid = false;
  ParTable page = ParTable::Protect;
  int tableRow = 0;
  const ParDescriptor &row() const { return *ParRow(page, tableRow); }
};

// The value text read, when the pack answered with it.
std::optional<QString> ParSingleRead(ServiceHost &host, uint8_t address, const ParSelection &selection,
                                     int32_t waitMs);
// True when the pack took the value. A text that gives no value the pack can hold (no number, or
// a raw number outside 0..65535) is not sent and logs the failure line.
bool ParSingleWrite(ServiceHost &host, uint8_t address, const ParSelection &selection,
                    const QString &valueText, int32_t waitMs);

// Reads a whole table in one exchange and hands each value taken to `show`.
using ParShowValue = std::function<void(int tableRow, const QString &text)>;
void ParWholeRead(ServiceHost &host, ParTable table, uint8_t address, int32_t waitMs,
                  const ParShowValue &show);

// Writes every parameter row of a table, one exchange per row with up to five tries; the value
// texts come from `valueText`.
using ParValueText = std::function<QString(int tableRow)>;
void ParWholeWrite(ServiceHost &host, ParTable table, uint8_t address, int32_t waitMs,
                   const ParValueText &valueText);
