// Draws Brisel's window icon at build time: a black arrow pointing down into a tray,
// 225 x 225 pixels on a transparent ground.
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <out.png>\n", argv[0]);
    return 2;
  }
  QImage image(225, 225, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::black);

  QPainterPath arrow; // shaft and head, pointing down
  arrow.moveTo(92, 12);
  arrow.lineTo(133, 12);
  arrow.lineTo(133, 92);
  arrow.lineTo(172, 92);
  arrow.lineTo(112.5, 158);
  arrow.lineTo(53, 92);
  arrow.lineTo(92, 92);
  arrow.closeSubpath();
  p.drawPath(arrow);

  QPainterPath tray; // open box the arrow drops into
  tray.moveTo(14, 132);
  tray.lineTo(38, 132);
  tray.lineTo(38, 188);
  tray.lineTo(187, 188);
  tray.lineTo(187, 132);
  tray.lineTo(211, 132);
  tray.lineTo(211, 212);
  tray.lineTo(14, 212);
  tray.closeSubpath();
  p.drawPath(tray);
  p.end();
  return image.save(QString::fromLocal8Bit(argv[1]), "PNG") ? 0 : 1;
}
