#pragma once
// The colour of a message kind, for the status line, the panes and the controls that use them.
#include "MsgKind.h"

#include <QColor>

QColor MsgKindColor(MsgKind kind);
