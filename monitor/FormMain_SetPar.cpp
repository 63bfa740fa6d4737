// Parameter page: protection and alarm parameters, one by one, whole, and in files.
#include "MultiMonitor.h"

void TForm_Main::SetParSignalsConnect() {}

void TForm_Main::ParCfgFileLoad() {}
