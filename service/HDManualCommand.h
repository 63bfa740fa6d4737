#pragma once
// The history page's manual commands: one request, the answer awaited, and a line in the history
// log saying whether the store answered.
#include "HDFrame.h"

#include <cstdint>

class ServiceHost;

// `item` is the command list's index: 0 erases the app's data, 1 the whole chip, any other
// selects the app. Nothing is logged when the request cannot be written.
void HDManualCommand(ServiceHost &host, HDLine &line, int item, uint8_t app);
