/*
 * Tests for UnlockPassword, which turns a six-digit code into a PBKDF2-SHA256 record in
 * Unlock.zvini under a folder, and later checks typed codes against that record. Each test gets
 * its own empty temporary folder and drives the store, isSet and matches functions through it.
 * Some tests write the record by hand to check the reading side against known hashes or damaged
 * files. The last test runs the SetUnlockPassword tool beside the test binary and checks that it
 * does not echo the code.
 */
#include "UnlockPassword.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The small count keeps each store quick; the damaged-file test relies on the text "Iterations=64"
// that this value produces.
constexpr int FastIterations = 64; // the stored count is what a check uses

// A file that cannot be opened reads as empty, so the content checks fail instead of stopping the
// test.
QByteArray readFile(const QString &path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failed open ends only this helper; the test that called it is marked failed but goes on.
void writeFile(const QString &path, const QByteArray &bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(bytes);
}

// Each test gets a fresh folder, deleted with the fixture, so no stored code carries from one test
// to the next.
class UnlockPasswordTest : public ::testing::Test {
protected:
  QString folder() const { return m_dir.path(); }
  QString file() const { return QDir(m_dir.path()).filePath(QStringLiteral("Unlock.zvini")); }
  QTemporaryDir m_dir;
};

// With no file present, even an empty string must not unlock.
TEST_F(UnlockPasswordTest, NoFileMeansLocked) {
  EXPECT_FALSE(UnlockPassword::isSet(folder()));
  EXPECT_FALSE(UnlockPassword::matches(folder(), QStringLiteral("000000")));
  EXPECT_FALSE(UnlockPassword::matches(folder(), QString()));
}

TEST_F(UnlockPasswordTest, StoredPasswordMatchesOnlyItself) {
  ASSERT_EQ(UnlockPassword::store(folder(), QStringLiteral("428571"), FastIterations),
            UnlockPassword::StoreResult::Ok);
  EXPECT_TRUE(UnlockPassword::isSet(folder()));
  EXPECT_TRUE(UnlockPassword::matches(folder(), QStringLiteral("428571")));
  // Near misses: one digit short or extra, one digit changed, a leading or trailing space, empty,
  // and letters.
  for (const char *typed : {"42857", "4285711", "428570", "528571", " 428571", "428571 ", "", "ABCDEF"})
    EXPECT_FALSE(UnlockPassword::matches(folder(), QString::fromLatin1(typed))) << typed;

  // Only a salted hash is kept: the digits appear nowhere in the file.
  const QByteArray bytes = readFile(file());
  EXPECT_FALSE(bytes.contains("428571"));
  // Neither the plain digits nor their hex form may appear.
  EXPECT_FALSE(bytes.contains(QByteArray("428571").toHex()));
  EXPECT_TRUE(bytes.contains("Algorithm=PBKDF2-SHA256"));
}

TEST_F(UnlockPasswordTest, ReadsAStandardPbkdf2Record) {
  // Salt 00..0f, 1000 rounds of PBKDF2-HMAC-SHA256 over "246810", computed with Python's hashlib.
  writeFile(file(),
            "[Unlock]\nAlgorithm=PBKDF2-SHA256\nIterations=1000\nSalt=000102030405060708090a0b0c0d0e0f\n"
            "Hash=5f24ead33ae7a13106e8b40eee798dbef1c6ee6e35904e51c3b8dfd32a7d3f24\n");
  // A match against a record made by another PBKDF2 implementation shows the same derivation. The
  // next line checks that a code one digit off is refused.
  EXPECT_TRUE(UnlockPassword::matches(folder(), QStringLiteral("246810")));
  EXPECT_FALSE(UnlockPassword::matches(folder(), QStringLiteral("246811")));

  // The first rounds, where a fault in the chaining of rounds would show: "428571", salt 00112233..ff.
  const struct {
    const char *iterations, *hash;
  } rounds[] = {{"1", "a2f0547491474ca09ce1dbdc6da8fd8ca3e88e5ea17150c5b421257e0258d720"},
                {"2", "833fccfabd1df99e2990a8af5a2c54eed7425c9fb458500b510b37dad0ef97d9"}};
  // With one and two rounds, an error in how rounds feed each other would give a different hash.
  for (const auto &r : rounds) {
    // Each write truncates the file, so only the record for the current round count is present.
    writeFile(file(), QByteArray("[Unlock]\nAlgorithm=PBKDF2-SHA256\nIterations=") + r.iterations +
                          "\nSalt=00112233445566778899aabbccddeeff\nHash=" + r.hash + "\n");
    EXPECT_TRUE(UnlockPassword::matches(folder(), QStringLiteral("428571"))) << r.iterations;
    EXPECT_FALSE(UnlockPassword::matches(folder(), QStringLiteral("428570"))) << r.iterations;
  }
}

TEST_F(UnlockPasswordTest, EachStoreUsesAFreshSaltAndReplacesTheOldPassword) {
  ASSERT_EQ(UnlockPassword::store(folder(), QStringLiteral("111111"), FastIterations),
            UnlockPassword::StoreResult::Ok);
  const QByteArray first = readFile(file());
  ASSERT_EQ(UnlockPassword::store(folder(), QStringLiteral("111111"), FastIterations),
            UnlockPassword::StoreResult::Ok);
  EXPECT_NE(readFile(file()), first); // same password, different salt and hash
  ASSERT_EQ(UnlockPassword::store(folder(), QStringLiteral("222222"), FastIterations),
            UnlockPassword::StoreResult::Ok);
  // The last store replaces the earlier record, so the old code no longer matches.
  EXPECT_FALSE(UnlockPassword::matches(folder(), QStringLiteral("111111")));
  EXPECT_TRUE(UnlockPassword::matches(folder(), QStringLiteral("222222")));
}

TEST_F(UnlockPasswordTest, RefusesAnythingButSixDigits) {
  // Cases: five digits, seven digits, a letter, empty, an inner space, and non-ASCII digits.
  for (const char *bad : {"12345", "1234567", "12345a", "", "12 456", "١٢٣٤٥٦"}) {
    EXPECT_EQ(UnlockPassword::store(folder(), QString::fromUtf8(bad), FastIterations),
              UnlockPassword::StoreResult::NotSixDigits)
        << bad;
  }
  // Refused codes leave no file behind.
  EXPECT_FALSE(QFile::exists(file()));
  // A store into a folder that does not exist reports WriteFailed.
  EXPECT_EQ(
      UnlockPassword::store(folder() + QStringLiteral("/missing"), QStringLiteral("123456"), FastIterations),
      UnlockPassword::StoreResult::WriteFailed);
}

TEST_F(UnlockPasswordTest, DamagedFileMeansLocked) {
  ASSERT_EQ(UnlockPassword::store(folder(), QStringLiteral("123456"), FastIterations),
            UnlockPassword::StoreResult::Ok);
  const QByteArray good = readFile(file());
  // Adding 5 skips the "Hash=" text, so hashAt is the index of the first hash character.
  const int hashAt = good.indexOf("Hash=") + 5;
  QByteArray flipped = good;
  // A '0' becomes '1' and any other character becomes '0', so the stored hash always differs by
  // one digit.
  flipped[hashAt] = flipped[hashAt] == '0' ? '1' : '0';

  // Damage cases: a wrong hash, an unknown algorithm, zero rounds, a very large round count, a
  // non-hex salt, a cut hash, and an empty file.
  const QByteArray damaged[] = {
      flipped,
      QByteArray(good).replace("PBKDF2-SHA256", "PLAIN"),
      QByteArray(good).replace("Iterations=64", "Iterations=0"),
      QByteArray(good).replace("Iterations=64", "Iterations=99999999"),
      QByteArray(good).replace("Salt=", "Salt=zz"),
      good.left(hashAt + 10), // hash cut short
      QByteArray(),
  };
  for (const QByteArray &bytes : damaged) {
    writeFile(file(), bytes);
    EXPECT_FALSE(UnlockPassword::matches(folder(), QStringLiteral("123456"))) << bytes.constData();
  }
  // Writing the good bytes back and getting a match shows that the earlier refusals came from the
  // damage alone.
  writeFile(file(), good);
  EXPECT_TRUE(UnlockPassword::matches(folder(), QStringLiteral("123456")));
}

TEST_F(UnlockPasswordTest, DefaultStrengthStoreMatches) {
  // store is called without a count, so the file must carry DefaultIterations.
  ASSERT_EQ(UnlockPassword::store(folder(), QStringLiteral("907315")), UnlockPassword::StoreResult::Ok);
  EXPECT_TRUE(
      readFile(file()).contains("Iterations=" + QByteArray::number(UnlockPassword::DefaultIterations)));
  EXPECT_TRUE(UnlockPassword::matches(folder(), QStringLiteral("907315")));
}

TEST_F(UnlockPasswordTest, CommandLineToolStoresFromStdinWithoutEchoingIt) {
  const QString tool =
      QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("SetUnlockPassword"));
  // The tool is looked up next to the test binary; the test is skipped when it is absent.
  if (!QFile::exists(tool))
    GTEST_SKIP() << "SetUnlockPassword not built";
  struct Run {
    QByteArray input;
    int exitCode;
  };
  // Five digits must fail with exit code 1. Six digits ending in CRLF must succeed, so the tool
  // strips the line end.
  const Run runs[] = {{"12345\n", 1}, {"864209\r\n", 0}};
  for (const Run &run : runs) {
    QProcess process;
    process.start(tool, {QStringLiteral("--dir"), folder()});
    ASSERT_TRUE(process.waitForStarted(5000));
    process.write(run.input);
    process.closeWriteChannel();
    ASSERT_TRUE(process.waitForFinished(20000));
    EXPECT_EQ(process.exitCode(), run.exitCode);
    const QByteArray output = process.readAllStandardOutput() + process.readAllStandardError();
    // The code must not appear in either output stream, with or without its line end.
    EXPECT_FALSE(output.contains(run.input.trimmed())) << output.constData();
  }
  // Only the second run stored a code.
  EXPECT_TRUE(UnlockPassword::matches(folder(), QStringLiteral("864209")));
}

} // namespace
