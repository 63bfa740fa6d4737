#pragma once
// The configuration page's bridge between its controls and the device commands of service/.
#include "DevCmdTable.h"

class TForm_Main;

// Runs one command with the page's controls as its inputs and outputs.
void DevCmdClick(TForm_Main &w, DevCmd cmd);
