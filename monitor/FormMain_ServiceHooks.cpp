// Service points of the main window's life cycle.
#include "MultiMonitor.h"

void TForm_Main::ServiceStateFree() {
  SetParStateFree();
  UpgradeStateFree();
  HistoryStateFree();
}
