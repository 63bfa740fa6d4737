#include "BatteryPicture.h"

#include <QFont>
#include <QPainter>

static void initBatteryPictureResources() {
  Q_INIT_RESOURCE(BatteryPictures);
}

namespace {
// The pictures live in a static library: register them at start-up so ":/StandingPic" and the
// others resolve wherever they are loaded.
struct RegisterBatteryPictures {
  RegisterBatteryPictures() { initBatteryPictureResources(); }
} registerBatteryPictures;
} // namespace

namespace live {

QImage batteryPicture(uint8_t runState) {
  // The resources live in a static library: register them before the first use.
  static const bool registered = (initBatteryPictureResources(), true);
  (void)registered;
  const char *name = runState == 1 ? ":/ChargePic" : runState == 2 ? ":/DischargePic" : ":/StandingPic";
  QImage img(QString::fromLatin1(name));
  if (img.isNull()) {
    img = QImage(200, 200, QImage::Format_RGB888);
    img.fill(Qt::darkGray);
  }
  return img.convertToFormat(QImage::Format_RGB888);
}

int socFill(double soc) {
  if (soc > 100)
    return 100;
  if (soc < 0)
    return 0;
  return int(soc);
}

int socBarHeight(double soc) {
  return socFill(soc) * 72 / 100;
}

QColor socBarColor(double soc) {
  if (soc >= 60)
    return QColor(0, 255, 0);
  if (soc > 20)
    return QColor(255, 128, 0);
  return QColor(255, 0, 0);
}

QRgb PixelBlend(QRgb old, const QColor &target) {
  return qRgb((qRed(old) * 53 + target.red() * 47) / 100, (qGreen(old) * 53 + target.green() * 47) / 100,
              (qBlue(old) * 53 + target.blue() * 47) / 100);
}

QString socText(double soc) {
  return QString::asprintf("%.2f%%", soc);
}

QImage renderBatteryStatus(const QImage &base, double soc) {
  QImage img = base.convertToFormat(QImage::Format_RGB32);
  const QString text = socText(soc);
  {
    QPainter p(&img);
    // 30 pt of this face: 40 pixels high with 20-pixel half-width digits, which the centring
    // below counts on. A wider fallback face is scaled down to the same width.
    QFont font(QString::fromUtf8("黑体"));
    font.setPixelSize(40);
    font.setStyleHint(QFont::SansSerif);
    p.setFont(font);
    const int wantWidth = 20 * text.size();
    const int width = p.fontMetrics().horizontalAdvance(text);
    if (width > wantWidth) {
      font.setPixelSize(qMax(8, 40 * wantWidth / width));
      p.setFont(font);
    }
    p.setPen(Qt::white);
    const int x = 9 + (182 - 20 * text.size()) / 2;
    p.drawText(QRect(x, 118, 200 - x, 60), Qt::AlignLeft | Qt::AlignTop, text);
  }
  const int b = socBarHeight(soc);
  if (b != 0) {
    const QColor target = socBarColor(soc);
    for (int y = 175 - b; y <= 175 && y < img.height(); ++y) {
      QRgb *line = reinterpret_cast<QRgb *>(img.scanLine(y));
      for (int x = 9; x <= 190 && x < img.width(); ++x)
        line[x] = PixelBlend(line[x], target);
    }
  }
  return img;
}

} // namespace live
