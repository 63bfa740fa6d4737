#pragma once
// Brisel's window icon. Its pixels are drawn at build time (icongen.cpp) and compiled in, so the
// window decodes no image file for it at start.
#include <QIcon>
#include <QtGlobal>

struct WindowIconPixels {
  static const int width;
  static const int height;
  static const quint32 argb[]; // 0xAARRGGBB, not premultiplied, row after row
};

QIcon briselWindowIcon();
