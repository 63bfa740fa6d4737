/*
 * Uses QString::number in base 10: -42 becomes "-42".
 */
#include "IntToText.h"

QString IntToText(int value) {
  return QString::number(value);
}
