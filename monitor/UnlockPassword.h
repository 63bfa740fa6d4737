#pragma once

#include "SafeFile.h"

#include <QString>

// The unlock password that shows Orvane's service controls. It is kept only as a PBKDF2 hash with a
// random salt in "Unlock.zvini" in the program's folder; there is no default, and the password is
// never shown or logged. An absent or unreadable file means locked. The lock only hides controls.
class UnlockPassword {
public:
  static QString fileName(); // "Unlock.zvini"

  // Exactly six decimal digits.
  static bool isWellFormed(const QString &password);

  enum class StoreResult { Ok, NotSixDigits, WriteFailed };
  // Writes a new salt and hash into <folder>/Unlock.zvini (replacing any earlier one).
  static StoreResult store(const QString &folder, const QString &password);
  // The same with a chosen PBKDF2 iteration count (tests use a small one to run fast).
  static StoreResult store(const QString &folder, const QString &password, int iterations);

  static constexpr int DefaultIterations = 50000; // about 0.1 s per check on a desktop PC
  static constexpr int MaxIterations = 10000000;  // a file asking for more is not usable

  // A readable password file is present in the folder.
  static bool isSet(const QString &programFolder);
  // How the folder's password file reads: Ok, NotFound when absent, or why it is refused (no
  // regular file, too large, unreadable). Nothing of its content.
  static SafeFileStatus fileStatus(const QString &programFolder);

  // The typed text is the password stored in the folder (constant-time compare of the hashes).
  // False when no usable password file is there.
  static bool matches(const QString &programFolder, const QString &typed);
};
