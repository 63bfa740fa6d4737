// Round indicator lamp.
#include "Shape.h"

#include <QPainter>

// The lamp starts white.
TShape::TShape(QWidget *parent) : QWidget(parent), brush_(Qt::white) {}

void TShape::setBrushColor(const QColor &color) {
  brush_ = color;
  // Schedules the repaint.
  update();
}

void TShape::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(brush_);
  // The half-pixel inset keeps the antialiased one-pixel outline inside the widget.
  p.drawEllipse(QRectF(0.5, 0.5, width() - 1.0, height() - 1.0));
}
