#pragma once
// The live monitor's working state that the window keeps behind one pointer: the decode results
// of the pack being polled, the record chains, the extra rows of "TelemetryCustom.ini".
#include "LiveDecode.h"
#include "RecordFile.h"

class TForm_Main;

namespace live {

struct LiveMonitorState {
  PackDecode pack;
  TelemetryCustom custom;
  RecordChains records;
};

} // namespace live
