#pragma once
// The configuration page's bridge between its controls and the device commands of service/, and
// the page's state behind TForm_Main's DevCmds pointer.
#include "DevCmdTable.h"

#include <cstdint>

class TForm_Main;

struct DevCmdState {
  int32_t waitCapMs = 0; // > 0: the commands wait no longer than this (tests)
};

// Runs one command with the page's controls as its inputs and outputs.
void DevCmdClick(TForm_Main &w, DevCmd cmd);
