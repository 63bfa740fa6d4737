/*
 * Fills files with repeatable content made from a seed by a shift-and-xor generator, and reads
 * them back whole. A file that cannot be opened reads as "<missing>", so it never matches expected
 * empty content.
 */
#pragma once
// Test files with recognisable content, and whole-file reads for byte comparison.
#include <QByteArray>
#include <QFile>
#include <QString>

inline QByteArray patternBytes(int size, int seed = 1) {
  QByteArray b(size, '\0');
  quint32 x = 2463534242u ^ static_cast<quint32>(seed);
  for (int i = 0; i < size; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b[i] = static_cast<char>(x & 0xFF);
  }
  return b;
}

inline bool writeFile(const QString &path, const QByteArray &data) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

inline QByteArray readFile(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}
