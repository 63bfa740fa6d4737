#pragma once
// The demo's history store: three apps with a layout described by a configuration file and an
// "EscapeSeq.ini" written for them, and entries that follow that layout.
//   app 0 "PackLog": Voltage UINT16 x0.01, Current INT16 x0.1, SOC UINT8, Temp UINT8 -40,
//                    State UINT8 (byte escape), Alarm HEX 2 bytes (bit escape) - 9 bytes
//   app 1 "Events":  Code UINT16, Text CHAR 8 - 10 bytes
//   app 2 "Cells":   Cell1..Cell4 UINT16 x0.001, Cycles UINT32 - 12 bytes
#include <cstdint>
#include <string>
#include <vector>

class SimHistoryStore;

namespace simhistory {

constexpr uint32_t kFirstEntrySeconds = 1772323200u; // 2026-03-01 00:00:00
constexpr uint32_t kEntryPeriodSeconds = 60;

std::string demoConfigText();
std::string demoEscapeText();

// The item bytes of PackLog entry i (from 0).
std::vector<uint8_t> packLogItems(int i);
// Fills the store: `packLogEntries` PackLog entries, 20 Events, 60 Cells.
void fillDemoStore(SimHistoryStore &store, int packLogEntries = 437);

} // namespace simhistory
