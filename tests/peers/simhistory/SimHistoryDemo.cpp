/*
 * Builds the demo's history data: a layout configuration and an escape file as text, and a store
 * filled app by app with entries that follow that layout. The field sizes of each app in
 * demoConfigText add up to the itemBytes that fillDemoStore sets (9, 10 and 12). demoEscapeText
 * names the State and Alarm values that packLogItems produces.
 */
#include "SimHistoryDemo.h"

#include "SimHistoryStore.h"

#include <cstdio>

namespace simhistory {

std::string demoConfigText() {
  // The block between #if 0 and #endif also declares index 2; Cells is the app 2 that
  // fillDemoStore fills.
  return "// History layout of the demo's simulated packs\r\n"
         ";RTDS_APP_PackLog,0,0,\r\n"
         "@Voltage,TYPE_UINT16,2,0.01,0,0,\r\n"
         "@Current,TYPE_INT16,2,0.1,0,0,\r\n"
         "@SOC,TYPE_UINT8,1,1,0,0,\r\n"
         "@Temp,TYPE_UINT8,1,1,-40,0,\r\n"
         "@State,TYPE_UINT8,1,1,0,0,\r\n"
         "@Alarm,TYPE_HEX,2,1,0,0,\r\n"
         "@end\r\n"
         ";RTDS_APP_Events,1,0,\r\n"
         "@Code,TYPE_UINT16,2,1,0,0,\r\n"
         "@Text,TYPE_CHAR,8,1,0,0,\r\n"
         "@end\r\n"
         "#if 0\r\n"
         ";RTDS_APP_Retired,2,0,\r\n"
         "@Old,TYPE_UINT8,1,1,0,0,\r\n"
         "@end\r\n"
         "#endif\r\n"
         ";RTDS_APP_Cells,2,0,\r\n"
         "@Cell1,TYPE_UINT16,2,0.001,0,0,\r\n"
         "@Cell2,TYPE_UINT16,2,0.001,0,0,\r\n"
         "@Cell3,TYPE_UINT16,2,0.001,0,0,\r\n"
         "@Cell4,TYPE_UINT16,2,0.001,0,0,\r\n"
         "@Cycles,TYPE_UINT32,4,1,0,0,\r\n"
         "@end\r\n";
}

std::string demoEscapeText() {
  return "[State]\r\n"
         "DataType=BYTE_ESCAPE\r\n"
         "BYTE_0=Idle\r\n"
         "BYTE_1=Charging\r\n"
         "BYTE_2=Discharging\r\n"
         "[Alarm]\r\n"
         "DataType=BIT_ESCAPE\r\n"
         "BIT_0_1=Cell over voltage\r\n"
         "BIT_1_1=Cell under voltage\r\n"
         "BIT_2_1=Over temperature\r\n"
         "BIT_8_1=Charge over current\r\n";
}

std::vector<uint8_t> packLogItems(int i) {
  // (i * 7) % 300 keeps the raw voltage within 5120 to 5419, which is 51.20 to 54.19 V at the 0.01
  // scale.
  const uint16_t volt = static_cast<uint16_t>(5120 + (i * 7) % 300);                 // 51.20 V ...
  // The sign factor cycles through -1, 0 and +1 every 50 entries. i = 10 gives -110 (-11.0 A), and
  // i = 60 gives 0.
  const int16_t current = static_cast<int16_t>(((i / 50) % 3 - 1) * (100 + i % 40)); // +-10.0 A
  const uint8_t soc = static_cast<uint8_t>(20 + i % 80);
  // The layout subtracts 40, so a raw 60 reads as 20 C.
  const uint8_t temp = static_cast<uint8_t>(60 + i % 15); // 20 .. 34 C
  // 1 (charging) and 2 (discharging) match BYTE_1 and BYTE_2 of the escape text, and 0 is Idle.
  const uint8_t state = static_cast<uint8_t>(current > 0 ? 1 : current < 0 ? 2 : 0);
  // Every 17th entry sets bit 0 and every 23rd sets bits 2 and 8. Entry 0 sets both, giving
  // 0x0105.
  const uint16_t alarm = static_cast<uint16_t>((i % 17 == 0 ? 0x0001 : 0) | (i % 23 == 0 ? 0x0104 : 0));
  // The current's two's-complement bits go out high byte first.
  const uint16_t c = static_cast<uint16_t>(current);
  return {uint8_t(volt >> 8),  uint8_t(volt), uint8_t(c >> 8), uint8_t(c), soc, temp, state,
          uint8_t(alarm >> 8), uint8_t(alarm)};
}

void fillDemoStore(SimHistoryStore &store, int packLogEntries) {
  SimHistoryStore::App packLog;
  // 2 + 2 + 1 + 1 + 1 + 2 bytes, the PackLog fields in order.
  packLog.itemBytes = 9;
  for (int i = 0; i < packLogEntries; ++i)
    packLog.entries.push_back(SimHistoryStore::entry(
        kFirstEntrySeconds + kEntryPeriodSeconds * static_cast<uint32_t>(i), packLogItems(i)));
  store.setApp(0, packLog);

  SimHistoryStore::App events;
  events.itemBytes = 10;
  static const char *const texts[] = {"BOOT", "CHG ON", "CHG OFF", "DSG ON", "DSG OFF"};
  for (int i = 0; i < 20; ++i) {
    // Code is big-endian with a high byte of 0, cycling 100 to 104. The text below is zero-padded
    // to its 8-byte field.
    std::vector<uint8_t> items = {0, static_cast<uint8_t>(100 + i % 5)};
    std::string t = texts[i % 5];
    t.resize(8, '\0');
    items.insert(items.end(), t.begin(), t.end());
    events.entries.push_back(
        SimHistoryStore::entry(kFirstEntrySeconds + 3600u * static_cast<uint32_t>(i), items));
  }
  // Events are one hour apart, and Cells (below) ten minutes apart.
  store.setApp(1, events);

  SimHistoryStore::App cells;
  cells.itemBytes = 12;
  for (int i = 0; i < 60; ++i) {
    std::vector<uint8_t> items;
    for (int k = 0; k < 4; ++k) {
      // Each cell lies in 3280 to 3319 at the 0.001 scale, with the four cells offset by 5.
      const uint16_t mv = static_cast<uint16_t>(3280 + (i * 3 + k * 5) % 40);
      items.push_back(uint8_t(mv >> 8));
      items.push_back(uint8_t(mv));
    }
    const uint32_t cycles = 100u + static_cast<uint32_t>(i);
    // Cycles goes out as four bytes, high byte first.
    for (int s = 24; s >= 0; s -= 8)
      items.push_back(static_cast<uint8_t>(cycles >> s));
    cells.entries.push_back(
        SimHistoryStore::entry(kFirstEntrySeconds + 600u * static_cast<uint32_t>(i), items));
  }
  store.setApp(2, cells);
}

} // namespace simhistory
