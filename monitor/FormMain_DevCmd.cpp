// Configuration page: the device service commands over both frames.
#include "MultiMonitor.h"

void TForm_Main::DevCmdSignalsConnect() {}
