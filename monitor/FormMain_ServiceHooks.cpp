// Service points of the main window's life cycle.
#include "MultiMonitor.h"

#include "HistoryPage.h"
#include "UpgradePage.h"

void TForm_Main::ServiceStateFree() {
  Page_Upgrade->UpgradeStateFree();
  Page_History->HistoryStateFree();
}
