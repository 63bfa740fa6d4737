// Upgrade page: upgrade files and the boot-loader firmware upgrade.
#include "MultiMonitor.h"

void TForm_Main::UpgradeSignalsConnect() {}

void TForm_Main::UpgradeStateFree() {}
