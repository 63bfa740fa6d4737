#pragma once
// A run that holds the window thread (the boot-loader runs, the whole parameter writes) gives the
// event loop no turn, so the clicks and keys of an impatient user wait in the queue and would be
// carried out when the handler returns, on controls that are enabled again by then: a click on
// the greyed "Upgrade start" would flash the firmware a second time. The run calls this at its end,
// before it enables its controls again: every queued event is delivered except user input, which
// is thrown away.
void DiscardQueuedInput();
