#pragma once
// The battery picture of the live view: a picture per run state with the SOC text and a bar
// tinted in the colour of the charge level.
#include "LiveDecode.h" // runStateOfCurrent

#include <QColor>
#include <QImage>
#include <cstdint>

namespace live {

// A fresh copy of the 200 x 200 picture of the run state ("ChargePic", "DischargePic", else
// "StandingPic") from the program's resources.
QImage batteryPicture(uint8_t runState);

// Whole-number fill (0..100) and bar height in rows (fill x 72 / 100).
int socFill(double soc);
int socBarHeight(double soc);
// Orange above 20 and below 60, green from 60, red at 20 or below.
QColor socBarColor(double soc);
// (old x 53 + target x 47) / 100 per colour byte.
QRgb PixelBlend(QRgb old, const QColor &target);
// "56.00%"
QString socText(double soc);

// Draws the SOC text and the bar on a copy of base.
QImage renderBatteryStatus(const QImage &base, double soc);

} // namespace live
