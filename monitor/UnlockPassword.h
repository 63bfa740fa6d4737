#pragma once

#include <QString>

// The unlock password that shows Orvane's service controls. It is kept only as a PBKDF2 hash with a
// random salt in "Unlock.zvini" in the program's folder; there is no default, and the password is
// never shown or logged. An absent or unreadable file means locked. The lock only hides controls.
class UnlockPassword
{
public:
    static QString fileName();   // "Unlock.zvini"

    // Exactly six decimal digits.
    static bool isWellFormed(const QString &password);

    enum class StoreResult { Ok, NotSixDigits, WriteFailed };
    // Writes a new salt and hash into <folder>/Unlock.zvini (replacing any earlier one).
    static StoreResult store(const QString &folder, const QString &password);

    // A readable password file is present in the folder.
    static bool isSet(const QString &programFolder);

    // The typed text is the password stored in the folder (constant-time compare of the hashes).
    // False when no usable password file is there.
    static bool matches(const QString &programFolder, const QString &typed);
};
