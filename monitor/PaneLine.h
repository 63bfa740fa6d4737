#pragma once
// The rule of every message pane and of the frame log: cleared at 500 lines, one coloured line a
// message, "Illegal character!" when the text cannot be shown in the code page.
#include "MsgKind.h"

#include <QString>

class AnsiCodec;
class QTextEdit;

// Nothing when pane is null (a page not built yet).
void PaneLineAdd(QTextEdit *pane, const QString &text, MsgKind kind, const AnsiCodec &codec, bool chinese);
