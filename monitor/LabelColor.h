#pragma once
// The text colour of a run-time label (status line, BMS version, clock), set through the label's
// palette: a style sheet would draw the same pixels but costs a style-sheet style and a parse on
// every change, and the status line changes colour with every message.
#include <QColor>
#include <QLabel>
#include <QPalette>

inline void SetLabelTextColor(QLabel *label, const QColor &color) {
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, color);
  label->setPalette(palette);
}
