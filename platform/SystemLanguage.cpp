/*
 * Decides whether the process runs in English, from an override set in code or else from the
 * locale the environment names.
 */
#include "SystemLanguage.h"

#include <QtGlobal>

namespace {
int g_override = -1; // -1 none, 0 not English, 1 English
}

bool SystemLanguage::isEnglishLocaleName(const QString &localeName) {
  // Strip ".codeset" and "@modifier": "en_US.UTF-8@euro" -> "en_US".
  QString name = localeName.trimmed();
  for (const QChar stop : {QLatin1Char('.'), QLatin1Char('@')}) {
    const int cut = name.indexOf(stop);
    if (cut >= 0)
      name.truncate(cut);
  }
  // An unset locale, "C" and "POSIX" count as English.
  if (name.isEmpty() || name == QLatin1String("C") || name == QLatin1String("POSIX"))
    return true;
  const QString language = name.section(QLatin1Char('_'), 0, 0);
  return language.compare(QLatin1String("en"), Qt::CaseInsensitive) == 0;
}

QString SystemLanguage::uiLocaleName() {
  // The first non-empty variable wins, with the usual precedence: LC_ALL, then LC_MESSAGES, then
  // LANG.
  for (const char *variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const QString value = qEnvironmentVariable(variable);
    if (!value.isEmpty())
      return value;
  }
  return QString();
}

bool SystemLanguage::runsInEnglish() {
  if (g_override >= 0)
    return g_override == 1;
  return isEnglishLocaleName(uiLocaleName());
}

void SystemLanguage::setEnglishOverride(bool english) {
  g_override = english ? 1 : 0;
}

void SystemLanguage::clearEnglishOverride() {
  g_override = -1;
}
