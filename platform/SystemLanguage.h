#pragma once

#include <QString>

// Whether the system runs in English: the UI language taken from LC_ALL, LC_MESSAGES or LANG (the
// first one that is set and not empty, as the C library chooses it) is English, C or POSIX. With
// none of them set the process runs in the C locale, which counts as English.
class SystemLanguage {
public:
  // True when a locale name such as "en_US.UTF-8", "C", "C.UTF-8" or "POSIX" selects English.
  static bool isEnglishLocaleName(const QString &localeName);

  // The UI locale name from the environment ("" when none of the variables is set).
  static QString uiLocaleName();

  // The answer for this process: the test override when one is set, else the environment.
  static bool runsInEnglish();

  // Tests force the answer; clearEnglishOverride() returns to the environment.
  static void setEnglishOverride(bool english);
  static void clearEnglishOverride();
};
