#include "UnlockPassword.h"

#include "ProfileIni.h"
#include "SafeFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace {

const char *const Section = "Unlock";
const char *const Algorithm = "PBKDF2-SHA256";
constexpr int SaltBytes = 16;
constexpr int HashBytes = 32;

struct StoredHash {
  int iterations = 0;
  QByteArray salt;
  QByteArray hash;
};

QString filePath(const QString &folder) {
  return QDir(folder).filePath(UnlockPassword::fileName());
}

// PBKDF2 with HMAC-SHA256 (RFC 8018), one 32-byte block: done with Qt Core's HMAC so that Orvane
// does not load Qt Network and its Kerberos libraries at every start for this alone.
QByteArray derive(const QString &password, const QByteArray &salt, int iterations) {
  static_assert(HashBytes == 32, "one HMAC-SHA256 block");
  QMessageAuthenticationCode mac(QCryptographicHash::Sha256, password.toUtf8());
  mac.addData(salt);
  mac.addData(QByteArray::fromRawData("\0\0\0\1", 4)); // block index 1, big-endian
  QByteArray u = mac.result();
  QByteArray key = u;
  for (int i = 1; i < iterations; ++i) {
    mac.reset();
    mac.addData(u);
    u = mac.result();
    for (int b = 0; b < HashBytes; ++b)
      key[b] = char(key[b] ^ u[b]);
  }
  return key;
}

QByteArray strictHex(const QString &text) {
  static const QRegularExpression hex(QStringLiteral("\\A(?:[0-9A-Fa-f]{2})+\\z"));
  return hex.match(text).hasMatch() ? QByteArray::fromHex(text.toLatin1()) : QByteArray();
}

// The stored salt and hash, or false when the file is absent, unreadable or not in the expected form.
bool readStored(const QString &folder, StoredHash *stored) {
  // An absent or unreadable file reads as empty, so it fails the algorithm check.
  const ProfileIni ini(filePath(folder), AnsiCodec(true));
  const QString section = QString::fromLatin1(Section);
  if (ini.readString(section, QStringLiteral("Algorithm"), QString()) != QLatin1String(Algorithm))
    return false;
  stored->iterations = ini.readInteger(section, QStringLiteral("Iterations"), 0);
  stored->salt = strictHex(ini.readString(section, QStringLiteral("Salt"), QString()));
  stored->hash = strictHex(ini.readString(section, QStringLiteral("Hash"), QString()));
  return stored->iterations >= 1 && stored->iterations <= UnlockPassword::MaxIterations &&
         stored->salt.size() >= 8 && stored->hash.size() == HashBytes;
}

bool constantTimeEqual(const QByteArray &a, const QByteArray &b) {
  if (a.size() != b.size())
    return false;
  unsigned char difference = 0;
  for (int i = 0; i < a.size(); ++i)
    difference |= static_cast<unsigned char>(a[i] ^ b[i]);
  return difference == 0;
}

} // namespace

QString UnlockPassword::fileName() {
  return QStringLiteral("Unlock.zvini");
}

bool UnlockPassword::isWellFormed(const QString &password) {
  static const QRegularExpression sixDigits(QStringLiteral("\\A[0-9]{6}\\z"));
  return sixDigits.match(password).hasMatch();
}

UnlockPassword::StoreResult UnlockPassword::store(const QString &folder, const QString &password) {
  return store(folder, password, DefaultIterations);
}

UnlockPassword::StoreResult UnlockPassword::store(const QString &folder, const QString &password,
                                                  int iterations) {
  if (!isWellFormed(password))
    return StoreResult::NotSixDigits;
  if (iterations < 1 || iterations > MaxIterations)
    return StoreResult::WriteFailed;

  QByteArray salt(SaltBytes, '\0');
  QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()), SaltBytes / 4);
  const QByteArray hash = derive(password, salt, iterations);

  const QByteArray text = QByteArray("[") + Section + "]\r\n" + "Algorithm=" + Algorithm + "\r\n" +
                          "Iterations=" + QByteArray::number(iterations) + "\r\n" + "Salt=" + salt.toHex() +
                          "\r\n" + "Hash=" + hash.toHex() + "\r\n";
  // Through a temporary file, and never into anything but a regular file.
  if (SafeFileWriteAtomic(filePath(folder), text) != SafeFileStatus::Ok)
    return StoreResult::WriteFailed;
  return StoreResult::Ok;
}

bool UnlockPassword::isSet(const QString &programFolder) {
  StoredHash stored;
  return readStored(programFolder, &stored);
}

SafeFileStatus UnlockPassword::fileStatus(const QString &programFolder) {
  const QString path = filePath(programFolder);
  if (SafeFileLookUp(path) == SafeFileStatus::NotFound)
    return SafeFileStatus::NotFound;
  const ProfileIni ini(path, AnsiCodec(true));
  ini.readSections();
  return ini.status();
}

bool UnlockPassword::matches(const QString &programFolder, const QString &typed) {
  // The box is checked on every key release: only a six-digit text is worth a key derivation.
  if (!isWellFormed(typed))
    return false;
  StoredHash stored;
  if (!readStored(programFolder, &stored))
    return false;
  return constantTimeEqual(derive(typed, stored.salt, stored.iterations), stored.hash);
}
