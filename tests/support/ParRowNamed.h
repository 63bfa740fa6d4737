#pragma once
// Rows of the parameter tables found by their English name, for tests.
#include "ParTables.h"

#include <gtest/gtest.h>

#include <cstring>

// The index of the row named `nameEn`, or -1 when the table has no such row.
inline int parRowIndex(ParTable table, const char *nameEn) {
  for (int i = 0; i < ParRowCount(table); ++i) {
    if (std::strcmp(ParRow(table, i)->nameEn, nameEn) == 0)
      return i;
  }
  return -1;
}

// The index of a row the test counts on: a missing one fails the test and gives row 0.
inline int rowIndex(ParTable table, const char *nameEn) {
  const int i = parRowIndex(table, nameEn);
  if (i >= 0)
    return i;
  ADD_FAILURE() << "no row " << nameEn;
  return 0;
}
