#include "QtOwnTranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

bool useQtOwnTranslation(bool chinese) {
  // One translator for the application's life, installed at most once.
  static QTranslator *translator = nullptr;
  static bool installed = false;
  if (!translator)
    translator = new QTranslator(QCoreApplication::instance());
  if (!chinese) {
    if (installed)
      QCoreApplication::removeTranslator(translator);
    installed = false;
    return true;
  }
  if (installed)
    return true;
  // Debian's qttranslations5-l10n puts the catalogues into Qt's translations folder.
  if (!translator->load(QStringLiteral("qtbase_zh_CN"),
                        QLibraryInfo::location(QLibraryInfo::TranslationsPath)))
    return false;
  installed = QCoreApplication::installTranslator(translator);
  return installed;
}
