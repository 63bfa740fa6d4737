#include "MsgKindColor.h"

QColor MsgKindColor(MsgKind kind) {
  switch (kind) {
  case MsgKind::Red:
    return QColor(255, 0, 0);
  case MsgKind::Green:
    return QColor(0, 128, 0);
  case MsgKind::Blue:
    return QColor(0, 0, 255);
  case MsgKind::Orange:
    return QColor(218, 128, 0);
  default:
    return QColor(0, 0, 0); // Black, and any value outside the enum
  }
}
