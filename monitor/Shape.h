#pragma once
// A round indicator (the MOS and run state lamps).
#include <QColor>
#include <QWidget>

class TShape : public QWidget {
  Q_OBJECT
public:
  explicit TShape(QWidget *parent = nullptr);
  void setBrushColor(const QColor &color);
  QColor brushColor() const { return brush_; }

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  QColor brush_;
};
