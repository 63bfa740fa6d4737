/*
 * Tests AnsiCodec, which encodes, decodes and checks text in GBK when its flag is false and in
 * Windows-1252 when it is true. Also tests SystemLanguage, which decides that flag from locale
 * variables or from a process-wide override. Table rows run under SCOPED_TRACE, so a failure names
 * its row. The environment test changes real variables through ScopedEnv and clears the override
 * itself.
 */
#include "AnsiCodec.h"
#include "QtGTestPrint.h"
#include "SystemLanguage.h"

#include <QPair>
#include <QVector>

#include <gtest/gtest.h>

namespace {

QString u(const char *utf8) {
  return QString::fromUtf8(utf8);
}

struct EncodeCase {
  bool english;
  const char *text; // UTF-8
  const char *hex;  // expected bytes
  int byteLength;
};

TEST(AnsiCodec, EncodesInTheCodePageOfTheSystemLanguage) {
  // byteLength must equal the encoded size, not the character count: "单体abc" is 5 characters but 7
  // bytes.
  const EncodeCase cases[] = {
      {false, "中文", "d6d0cec4", 4},
      {false, "℃", "a1e6", 2},
      {false, "单体abc", "b5a5cce5616263", 7},
      {false, "€", "80", 1},
      {false, "😀x", "3f78", 2}, // no GBK code: one '?'
      {true, "é€", "e980", 2},
      {true, "中a", "3f61", 2}, // no Windows-1252 code: '?'
      {true, "", "", 0},
  };
  for (const EncodeCase &c : cases) {
    const AnsiCodec codec(c.english);
    SCOPED_TRACE(c.text);
    EXPECT_EQ(codec.encode(u(c.text)).toHex(), QByteArray(c.hex));
    EXPECT_EQ(codec.byteLength(u(c.text)), c.byteLength);
  }
  EXPECT_EQ(AnsiCodec(false).codecName(), QByteArray("GBK"));
  EXPECT_EQ(AnsiCodec(true).codecName(), QByteArray("windows-1252"));
}

// An illegal pair such as 81 30, or a lead byte with no trail, fails isValid, and decode puts
// U+FFFD in its place; in Windows-1252 every byte tested is valid.
TEST(AnsiCodec, DecodeRoundTripsAndMarksInvalidSequences) {
  const AnsiCodec gbk(false);
  EXPECT_EQ(gbk.decode(QByteArray::fromHex("b5a5cce5c9cfcfde")), u("单体上限"));
  EXPECT_TRUE(gbk.isValid(QByteArray::fromHex("b5a5cce5")));
  EXPECT_FALSE(gbk.isValid(QByteArray::fromHex("8130"))); // 0x30 is no GBK trail byte
  EXPECT_FALSE(gbk.isValid(QByteArray::fromHex("41b5"))); // lead byte cut off at the end
  EXPECT_TRUE(gbk.decode(QByteArray::fromHex("8130")).contains(QChar(QChar::ReplacementCharacter)));
  // A lead byte cut off at the end is marked, not dropped.
  EXPECT_EQ(gbk.decode(QByteArray::fromHex("43c5")), QString("C") + QChar(QChar::ReplacementCharacter));

  const AnsiCodec latin(true);
  EXPECT_EQ(latin.decode(QByteArray::fromHex("e980")), u("é€"));
  EXPECT_TRUE(latin.isValid(QByteArray::fromHex("41e9ff")));
}

// In these rows tab is the only control character accepted; line breaks, DEL, C1 controls, U+FFFD
// and characters missing from the page are refused.
TEST(AnsiCodec, MessagePaneAcceptsOnlyShowableText) {
  struct Case {
    bool english;
    QString text;
    bool showable;
  };
  const Case texts[] = {
      {false, u("读 单体过充开启 完成!"), true},
      {false, u("a\tb"), true},
      {false, u("a\nb"), false},
      {false, u("a\rb"), false},
      {false, QString(QChar(0x01)), false},
      {false, QString(QChar(0x7f)), false},
      {true, QString(QChar(0x81)), false}, // C1 control
      {false, u("x😀"), false},             // no GBK code
      {true, u("中"), false},              // no Windows-1252 code
      {false, QString(QChar(QChar::ReplacementCharacter)), false},
      {true, u("Read CELL_OV_Start OK!"), true},
  };
  for (const Case &c : texts) {
    SCOPED_TRACE(c.text.toUtf8().toHex().constData());
    EXPECT_EQ(AnsiCodec(c.english).isShowable(c.text), c.showable);
  }

  struct BytesCase {
    bool english;
    QByteArray bytes;
    bool showable;
  };
  // The byte form also fails on bytes the page cannot decode, such as 81 30 in GBK or 81 in
  // Windows-1252.
  const BytesCase bytes[] = {
      {false, QByteArray::fromHex("b5a5cce509"), true},
      {false, QByteArray::fromHex("8130"), false},
      {false, QByteArray::fromHex("410a"), false},
      {true, QByteArray::fromHex("81"), false}, // undefined in Windows-1252
      {true, QByteArray::fromHex("4865e9"), true},
      {false, QByteArray::fromHex("41007a"), false}, // NUL
  };
  for (const BytesCase &c : bytes) {
    SCOPED_TRACE(c.bytes.toHex().constData());
    EXPECT_EQ(AnsiCodec(c.english).isShowable(c.bytes), c.showable);
  }
}

// Sets or unsets environment variables for one test and restores them.
class ScopedEnv {
public:
  // A null saved value marks a variable that set() found unset, so it is removed again instead of
  // being set to empty.
  ~ScopedEnv() {
    for (const auto &saved : m_saved) {
      if (saved.second.isNull())
        qunsetenv(saved.first);
      else
        qputenv(saved.first, saved.second);
    }
  }
  // The prior value is saved before each change; the name pointer itself is stored, so it must
  // outlive the object, as the string literals here do.
  void set(const char *name, const char *value) {
    m_saved.append({name, qEnvironmentVariableIsSet(name) ? qgetenv(name) : QByteArray()});
    if (value)
      qputenv(name, value);
    else
      qunsetenv(name);
  }

private:
  QVector<QPair<const char *, QByteArray>> m_saved;
};

// Here English means the language part "en" whatever follows '_', '.' or '@', or C, POSIX or an
// empty name; "eng_X" fails because the language part must be exactly "en".
TEST(SystemLanguage, LocaleNamesThatMeanEnglish) {
  const QPair<const char *, bool> names[] = {
      {"en_US.UTF-8", true},
      {"en_GB", true},
      {"en", true},
      {"C", true},
      {"C.UTF-8", true},
      {"POSIX", true},
      {"", true},
      {"en_IE.UTF-8@euro", true},
      {"zh_CN.UTF-8", false},
      {"zh_CN.GBK", false},
      {"de_DE.UTF-8", false},
      {"eng_X", false},
  };
  for (const auto &n : names) {
    SCOPED_TRACE(n.first);
    EXPECT_EQ(SystemLanguage::isEnglishLocaleName(QString::fromLatin1(n.first)), n.second);
  }
}

// LC_ALL, LC_MESSAGES and LANG are checked in that order, and the first non-empty one decides. The
// override beats all variables until cleared, and AnsiCodec::system() follows the same decision;
// the override is process-wide, so the test clears it before ending.
TEST(SystemLanguage, FirstSetVariableDecidesAndOverrideWins) {
  ScopedEnv env;
  env.set("LC_ALL", "zh_CN.UTF-8");
  env.set("LC_MESSAGES", "en_US.UTF-8");
  env.set("LANG", "en_US.UTF-8");
  EXPECT_FALSE(SystemLanguage::runsInEnglish());

  env.set("LC_ALL", ""); // empty counts as not set
  EXPECT_TRUE(SystemLanguage::runsInEnglish());

  env.set("LC_MESSAGES", nullptr);
  env.set("LANG", "zh_CN.UTF-8");
  EXPECT_FALSE(SystemLanguage::runsInEnglish());
  EXPECT_FALSE(AnsiCodec::system().isEnglish());

  env.set("LANG", nullptr); // nothing set: the C locale
  EXPECT_TRUE(SystemLanguage::runsInEnglish());

  SystemLanguage::setEnglishOverride(false);
  EXPECT_FALSE(SystemLanguage::runsInEnglish());
  EXPECT_EQ(AnsiCodec::system().codecName(), QByteArray("GBK"));
  SystemLanguage::setEnglishOverride(true);
  EXPECT_TRUE(AnsiCodec::system().isEnglish());
  SystemLanguage::clearEnglishOverride();
  EXPECT_TRUE(SystemLanguage::runsInEnglish());
}

} // namespace
