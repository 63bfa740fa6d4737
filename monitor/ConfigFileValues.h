#pragma once
// The settings of "Config.zvini" that the configuration page shows and the exit writes back: as
// read at start, and as the page's lists stand at the exit.
#include <QString>

// Values of "Config.zvini" as read at start (the exit compares against the file again).
struct SavedConfig {
  bool Language = false;
  QString PortNum;
  int AppBaudrate = 2, BootBaudrate = 7, DataBits = 3, Parity = 0, StopBits = 0, ByteInterval = 58;
  int BatteryType = 0;
  int RtdsWithAdrFlg = 0;
};

// What the exit writes back to "Config.zvini": the lists' item indexes as they stand.
struct ConfigChoices {
  int AppBaudrate = 0, BootBaudrate = 0, DataBits = 0, Parity = 0, StopBits = 0, ByteInterval = 0;
  int BatteryType = 0;
  bool RtdsWithAdrFlg = false;
};
