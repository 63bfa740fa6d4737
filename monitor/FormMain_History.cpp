// History page: configuration, reading entry by entry, CSV files and the viewer.
#include "MultiMonitor.h"

void TForm_Main::HistorySignalsConnect() {}

void TForm_Main::HistoryStateFree() {}
