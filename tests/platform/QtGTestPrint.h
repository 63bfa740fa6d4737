/*
 * Overloads that gtest finds by argument-dependent lookup for QString, QByteArray and QStringList;
 * the list overload prints each element through the QString one.
 */
#pragma once

// Readable gtest failure output for Qt value types (found by argument-dependent lookup).

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <ostream>

inline void PrintTo(const QString &text, std::ostream *os) {
  *os << '"' << text.toUtf8().constData() << '"';
}

inline void PrintTo(const QByteArray &bytes, std::ostream *os) {
  *os << "bytes[" << bytes.toHex(' ').constData() << "] \"" << bytes.toPercentEncoding(" []=;\"'").constData()
      << '"';
}

inline void PrintTo(const QStringList &list, std::ostream *os) {
  *os << '{';
  for (int i = 0; i < list.size(); ++i) {
    *os << (i ? ", " : "");
    PrintTo(list[i], os);
  }
  *os << '}';
}
