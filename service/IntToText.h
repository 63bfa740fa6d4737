#pragma once
// Decimal text of an integer, with a minus sign when negative.
#include <QString>

QString IntToText(int value);
