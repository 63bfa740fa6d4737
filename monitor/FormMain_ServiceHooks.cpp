// Service-operation points of the main window's life cycle; the parameter, upgrade and history
// code fills these in.
#include "MultiMonitor.h"

void TForm_Main::ParCfgFileLoad() {}

void TForm_Main::ServiceStateFree() {}
