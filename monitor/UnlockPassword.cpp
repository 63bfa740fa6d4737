#include "UnlockPassword.h"

#include <QRegularExpression>

QString UnlockPassword::fileName() { return QStringLiteral("Unlock.zvini"); }
bool UnlockPassword::isWellFormed(const QString &password)
{
    static const QRegularExpression sixDigits(QStringLiteral("\\A[0-9]{6}\\z"));
    return sixDigits.match(password).hasMatch();
}
UnlockPassword::StoreResult UnlockPassword::store(const QString &, const QString &) { return StoreResult::WriteFailed; }
bool UnlockPassword::isSet(const QString &) { return false; }
bool UnlockPassword::matches(const QString &, const QString &) { return false; }
