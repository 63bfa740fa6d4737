// Draws Brisel's window icon at build time: a black arrow pointing down into a tray,
// 225 x 225 pixels on a transparent ground. It is written as a C++ source holding the pixels
// (WindowIcon.h declares them), so that the window decodes no image file to show its icon.
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <out.cpp>\n", argv[0]);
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

  std::FILE *out = std::fopen(argv[1], "w");
  if (!out)
    return 1;
  std::fprintf(out,
               "// Drawn by icongen.cpp at build time.\n#include \"WindowIcon.h\"\n\n"
               "const int WindowIconPixels::width = %d;\nconst int WindowIconPixels::height = %d;\n"
               "const quint32 WindowIconPixels::argb[] = {\n",
               image.width(), image.height());
  for (int y = 0; y < image.height(); ++y) {
    const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x)
      std::fprintf(out, "0x%08x,%s", line[x], x % 8 == 7 || x + 1 == image.width() ? "\n" : " ");
  }
  std::fprintf(out, "};\n");
  return std::fclose(out) == 0 ? 0 : 1;
}
