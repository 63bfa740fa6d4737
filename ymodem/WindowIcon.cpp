/*
 * Builds the window icon by wrapping the compiled-in ARGB pixel table in a QImage and converting
 * it.
 */
#include "WindowIcon.h"

#include <QImage>
#include <QPixmap>

QIcon briselWindowIcon() {
  const QImage image(reinterpret_cast<const uchar *>(WindowIconPixels::argb), WindowIconPixels::width,
                     WindowIconPixels::height, QImage::Format_ARGB32);
  return QIcon(QPixmap::fromImage(image));
}
