/*
 * Tests ProfileIni, which reads and writes Windows-style INI files through an AnsiCodec, mostly
 * GBK. Reads cover trimming, quote stripping, case-insensitive names, first-wins for repeated
 * sections and keys, and integer parsing. Writes must change one line and keep every other byte,
 * and refused writes must leave the file as it was. FIFOs, links to a FIFO or socket, folders,
 * link loops, dangling links and oversize files are neither read nor rewritten. Fixtures are
 * written as raw bytes into a per-test temporary folder, so line endings and encodings are exact.
 */
#include "ProfileIni.h"
#include "QtGTestPrint.h"

#include "HostileFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString u(const char *utf8) {
  return QString::fromUtf8(utf8);
}

// m_dir is a fresh temporary folder per test; path() names files in it, defaulting to test.ini.
class ProfileIniTest : public ::testing::Test {
protected:
  QString path(const char *name = "test.ini") const { return m_dir.filePath(QString::fromLatin1(name)); }

  // ASSERT_TRUE here ends only this helper, not the test, so a failed open leaves the calling test
  // running against whatever file exists.
  void writeBytes(const QByteArray &bytes, const char *name = "test.ini") const {
    QFile file(path(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }

  QByteArray readBytes(const char *name = "test.ini") const {
    QFile file(path(name));
    // A missing or unreadable file yields the marker "<absent>", so a comparison against expected
    // bytes fails visibly instead of matching an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<absent>");
  }

  const AnsiCodec gbk{false};
  QTemporaryDir m_dir;
};

// One file with the awkward cases side by side; CR LF line endings and GBK text.
QByteArray readingFixture() {
  const AnsiCodec gbk(false);
  // Each line exercises one rule: blanks around names and values, hex and '$' numbers, quotes, a
  // key without '=', an indented comment, a duplicate key in another case, a repeated section with
  // blanks inside its brackets, and two GBK section names, the second empty.
  return QByteArray("; leading comment\r\n"
                    "[SystemPar]\r\n"
                    "Language=1\r\n"
                    "  PortNum =  COM3  \r\n"
                    "AppBaudrate=0x1F\r\n"
                    "Quoted=\"  spaced  \"\r\n"
                    "Single='x'\r\n"
                    "Mismatch=\"abc'\r\n"
                    "Empty=\r\n"
                    "NoEquals\r\n"
                    "  ;Hidden=5\r\n"
                    "Inline=a;b\r\n"
                    "language=0\r\n"
                    "\r\n"
                    "[ systempar ]\r\n"
                    "Extra=9\r\n"
                    "[Numbers]\r\n"
                    "Dec=-42\r\nHex=0XfF\r\nDollar=$10\r\nNegHex=-0x10\r\nBig=2147483648\r\n"
                    "Min=-2147483648\r\nHexWrap=0xFFFFFFFF\r\nHexTooBig=0x100000000\r\nPlus=+7\r\n"
                    "Junk=12abc\r\nInner=1 2\r\nBareHex=0x\r\nTwo=2\r\nZero=0\r\nWord=yes\r\n") +
         gbk.encode(u("[单体压差]\r\nCell_Diff=mV\r\n[温度]\r\n"));
}

// Mismatched quotes are kept as they stand; only a matching pair at both ends is stripped. The
// repeated section is recognised after trimming and case folding, so its Extra key stays
// unreachable.
TEST_F(ProfileIniTest, ReadsStringsWithTheWindowsRules) {
  writeBytes(readingFixture());
  const ProfileIni ini(path(), gbk);
  struct Case {
    const char *section, *key, *expected;
  };
  const Case cases[] = {
      {"SystemPar", "language", "1"},        // case-insensitive; the later "language=0" loses
      {"SYSTEMPAR", "PortNum", "COM3"},      // names and values trimmed
      {"SystemPar", "Quoted", "  spaced  "}, // one pair of quotes stripped, inner blanks kept
      {"SystemPar", "Single", "x"},
      {"SystemPar", "Mismatch", "\"abc'"},
      {"SystemPar", "Empty", ""}, // present and empty: not the default
      {"SystemPar", "NoEquals", "<def>"},
      {"SystemPar", ";Hidden", "<def>"}, // comment line
      {"SystemPar", "Hidden", "<def>"},
      {"SystemPar", "Inline", "a;b"},  // no comments after a value
      {"SystemPar", "Extra", "<def>"}, // only the first of two same-named sections counts
      {"Numbers", "Extra", "<def>"},
      {"Missing", "Key", "<def>"},
      {" SystemPar ", " Language ", "1"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE((QByteArray(c.section) + "/" + c.key).constData());
    EXPECT_EQ(
        ini.readString(QString::fromLatin1(c.section), QString::fromLatin1(c.key), QStringLiteral("<def>")),
        QString::fromLatin1(c.expected));
  }
  // Section names are compared after decoding through the codec, so the GBK header matches a
  // Unicode argument, and the key match ignores case.
  EXPECT_EQ(ini.readString(u("单体压差"), QStringLiteral("cell_diff"), QString()), QStringLiteral("mV"));
}

// Traced on the fixture: 0XfF gives 255, $10 gives 16, -0x10 gives -16, and 0xFFFFFFFF wraps to -1
// as a 32-bit value. 2147483648 and 0x100000000 exceed that range and give the default, as do
// trailing junk, inner blanks, a bare 0x and words.
TEST_F(ProfileIniTest, ReadsIntegersAndBooleansLikeTheIniClass) {
  writeBytes(readingFixture());
  const ProfileIni ini(path(), gbk);
  struct Case {
    const char *key;
    int expected; // with default 777
  };
  const Case cases[] = {
      {"Dec", -42},    {"Hex", 255},       {"Dollar", 16},
      {"NegHex", -16}, {"Big", 777},       {"Min", -2147483647 - 1},
      {"HexWrap", -1}, {"HexTooBig", 777}, {"Plus", 7},
      {"Junk", 777},   {"Inner", 777},     {"BareHex", 777},
      {"Two", 2},      {"Zero", 0},        {"Word", 777},
      {"Absent", 777},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(ini.readInteger(QStringLiteral("Numbers"), QString::fromLatin1(c.key), 777), c.expected);
  }
  EXPECT_EQ(ini.readInteger(QStringLiteral("SystemPar"), QStringLiteral("AppBaudrate"), 2), 31);
  // An empty value has no digits, so readInteger falls back to the default even though readString
  // returns "" for it.
  EXPECT_EQ(ini.readInteger(QStringLiteral("SystemPar"), QStringLiteral("Empty"), -1), -1);

  EXPECT_TRUE(ini.readBool(QStringLiteral("Numbers"), QStringLiteral("Two"), false));
  EXPECT_FALSE(ini.readBool(QStringLiteral("Numbers"), QStringLiteral("Zero"), true));
  // readBool reads a number as nonzero-is-true; a non-numeric value returns the default, whichever
  // it is.
  EXPECT_TRUE(ini.readBool(QStringLiteral("Numbers"), QStringLiteral("Word"), true)); // not a number
  EXPECT_FALSE(ini.readBool(QStringLiteral("Numbers"), QStringLiteral("Word"), false));
  EXPECT_TRUE(ini.readBool(QStringLiteral("Numbers"), QStringLiteral("Absent"), true));
}

TEST_F(ProfileIniTest, ListsSectionsKeysAndValues) {
  writeBytes(readingFixture());
  const ProfileIni ini(path(), gbk);
  // Sections are listed once each, in order of first appearance, so "[ systempar ]" adds nothing,
  // while the empty last section is still listed.
  EXPECT_EQ(ini.readSections(), QStringList({"SystemPar", "Numbers", u("单体压差"), u("温度")}));
  // Keys come from the first same-named section only, in file order, with their original case and
  // each name once. NoEquals is listed even though readString gives the default for it, and
  // comment lines are not.
  EXPECT_EQ(ini.readSection(QStringLiteral("systempar")),
            QStringList({"Language", "PortNum", "AppBaudrate", "Quoted", "Single", "Mismatch", "Empty",
                         "NoEquals", "Inline"}));
  // readSectionValues returns whole key=value lines.
  EXPECT_EQ(ini.readSectionValues(u("单体压差")), QStringList({"Cell_Diff=mV"}));
  EXPECT_TRUE(ini.readSection(u("温度")).isEmpty());
  EXPECT_EQ(ini.readSection(QStringLiteral("NUMBERS")).value(0), QStringLiteral("Dec"));
  // Section names must match whole, so "Number" finds nothing.
  EXPECT_TRUE(ini.readSection(QStringLiteral("Number")).isEmpty());
}

TEST_F(ProfileIniTest, AbsentFileGivesDefaultsAndEmptyLists) {
  const ProfileIni ini(path("none.ini"), gbk);
  // A missing file is no error for reads: each read returns its default or an empty list.
  EXPECT_FALSE(ini.fileExists());
  EXPECT_EQ(ini.readString(QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("d")),
            QStringLiteral("d"));
  EXPECT_EQ(ini.readInteger(QStringLiteral("A"), QStringLiteral("B"), -1), -1);
  EXPECT_TRUE(ini.readSections().isEmpty());
  EXPECT_TRUE(ini.readSection(QStringLiteral("A")).isEmpty());
}

// An existing key keeps its indentation and the spacing around '=', while everything after '=' is
// replaced, including text after ';'. A new key goes after the section's last non-blank line,
// comments included, and before blank lines. Line endings follow the file's own, and a missing
// final ending is added only when a line is appended after it.
TEST_F(ProfileIniTest, WriteChangesOneLineAndKeepsEveryOtherByte) {
  struct Case {
    const char *name;
    QByteArray before;
    const char *section, *key, *value;
    QByteArray after;
  };
  const QByteArray gbkName = gbk.encode(u("单体压差"));
  const Case cases[] = {
      {"in place, spacing kept", "; c\n[A]\n  k =  old ; x\nB=2\n", "A", "K", "new",
       "; c\n[A]\n  k =  new\nB=2\n"},
      {"first of two sections", "[a]\nK=1\n[A]\nK=2\n", "A", "k", "3", "[a]\nK=3\n[A]\nK=2\n"},
      {"new key before blank lines", "[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n", "A", "z", "3",
       "[A]\r\nx=1\r\nz=3\r\n\r\n[B]\r\ny=2\r\n"},
      {"new key after a comment", "[A]\nx=1\n; end\n\n[B]\n", "a", "k", "v", "[A]\nx=1\n; end\nk=v\n\n[B]\n"},
      {"last line without ending", "[A]\nx=1", "A", "y", "2", "[A]\nx=1\ny=2\n"},
      {"in place, no ending", "[A]\nx=1", "A", "x", "22", "[A]\nx=22"},
      {"empty section", "[A]\n[B]\n", "A", "k", "1", "[A]\nk=1\n[B]\n"},
      {"new section", "[A]\nx=1\n", "B", "y", "2", "[A]\nx=1\n\n[B]\ny=2\n"},
      {"new section, CR LF", "[A]\r\nx=1\r\n\r\n", "B", "y", "2", "[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n"},
      {"key without '='", "[A]\nflag\n", "A", "flag", "on", "[A]\nflag=on\n"},
      {"empty value", "[A]\nx=1\n", "A", "x", "", "[A]\nx=\n"},
      {"foreign bytes kept", QByteArray("[A]\n\xff\xfe junk\n\x81\x30=9\nx=1\n") + gbkName + "=7\n", "A", "x",
       "2", QByteArray("[A]\n\xff\xfe junk\n\x81\x30=9\nx=2\n") + gbkName + "=7\n"},
      {"gbk key", QByteArray("[A]\n") + gbkName + "=7\n", "A", "单体压差", "8",
       QByteArray("[A]\n") + gbkName + "=8\n"},
      // The cut-off lead byte is part of that line's key, so "C" is another key.
      {"key ending in a cut-off lead byte", "[A]\nC\xc5\n", "A", "C", "1", "[A]\nC\xc5\nC=1\n"},
  };
  // Each row rewrites test.ini and builds a new ProfileIni, then reads back through the same
  // object, so a write must be visible to the writer's next read.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    writeBytes(c.before);
    ProfileIni ini(path(), gbk);
    EXPECT_TRUE(ini.writeString(u(c.section), u(c.key), u(c.value)));
    EXPECT_EQ(readBytes(), c.after);
    EXPECT_EQ(ini.readString(u(c.section), u(c.key), QStringLiteral("<def>")), u(c.value));
  }
}

// A new file gets CR LF endings and a blank line before each later section. The last write differs
// only in case, so it updates the existing line, keeping the spelling "Language" and writing false
// as 0.
TEST_F(ProfileIniTest, WriteCreatesFileWithCrLfAndReadsBack) {
  ProfileIni ini(path("new.ini"), gbk);
  EXPECT_TRUE(ini.writeBool(QStringLiteral("SystemPar"), QStringLiteral("Language"), true));
  EXPECT_TRUE(ini.writeInteger(QStringLiteral("SystemPar"), QStringLiteral("AppBaudrate"), -3));
  EXPECT_TRUE(ini.writeString(u("参数"), QStringLiteral("Unit"), u("℃")));
  EXPECT_TRUE(ini.writeBool(QStringLiteral("systempar"), QStringLiteral("LANGUAGE"), false));
  EXPECT_EQ(readBytes("new.ini"), QByteArray("[SystemPar]\r\nLanguage=0\r\nAppBaudrate=-3\r\n\r\n") +
                                      gbk.encode(u("[参数]\r\nUnit=℃\r\n")));

  const ProfileIni other(path("new.ini"), gbk);
  EXPECT_FALSE(other.readBool(QStringLiteral("SystemPar"), QStringLiteral("Language"), true));
  EXPECT_EQ(other.readInteger(QStringLiteral("SystemPar"), QStringLiteral("AppBaudrate"), 0), -3);
  EXPECT_EQ(other.readString(u("参数"), QStringLiteral("unit"), QString()), u("℃"));
}

// Each row must return false and leave the bytes of before unchanged. Refused are a line break in
// any part, a key that would read back differently (containing '=', starting with ';' or '['), an
// empty section or blank key, NUL, a character the page lacks, and lone surrogates.
TEST_F(ProfileIniTest, RefusedWritesLeaveTheFileUntouched) {
  const QByteArray before("[A]\r\nx=1\r\n");
  struct Case {
    bool english;
    QString section, key, value;
  };
  const Case cases[] = {
      {false, "A", "x", "1\r\n[B]"}, // a value may not add lines
      {false, "A", "x", "a\nb"},
      {false, "A\nB", "x", "1"},
      {false, "A", "y=z", "1"}, // would read back as key "y"
      {false, "A", ";y", "1"},
      {false, "A", "[y]", "1"},
      {false, "", "x", "1"},
      {false, "A", " ", "1"},
      {false, "A", "x", QString(QChar(0)) + "1"},
      {true, "A", "x", u("中")}, // no Windows-1252 code
      {false, "A", "x", u("😀")}, // no GBK code
      // Lone surrogates are no characters; the converter drops a trailing high one silently.
      {false, "A", "x", "1" + QString(QChar(0xD800))},
      {true, "A", "x", QString(QChar(0xDBFF))},
      {false, QString(QChar(0xD800)), "x", "1"},
      {false, "A", "x", "1" + QString(QChar(0xDC00))},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE((c.section + "/" + c.key + "/" + c.value).toUtf8().constData());
    writeBytes(before);
    // The codec is chosen per row, so characters missing from either page are tested.
    ProfileIni ini(path(), AnsiCodec(c.english));
    EXPECT_FALSE(ini.writeString(c.section, c.key, c.value));
    EXPECT_EQ(readBytes(), before);
  }
}

// The write fails rather than creating the missing folders, and no file appears.
TEST_F(ProfileIniTest, WriteIntoMissingFolderFails) {
  ProfileIni ini(m_dir.filePath(QStringLiteral("no/such/dir/x.ini")), gbk);
  EXPECT_FALSE(ini.writeString(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("v")));
  EXPECT_FALSE(QFile::exists(ini.filePath()));
}

// The reader reads the file again on each call: a same-length write through another object is
// seen, and after removal the default comes back.
TEST_F(ProfileIniTest, SeesChangesMadeThroughAnotherObject) {
  writeBytes("[A]\r\nk=1\r\n");
  const ProfileIni reader(path(), gbk);
  ProfileIni writer(path(), gbk);
  EXPECT_EQ(reader.readString(QStringLiteral("A"), QStringLiteral("k"), QString()), QStringLiteral("1"));
  ASSERT_TRUE(writer.writeString(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("2"))); // same size
  EXPECT_EQ(reader.readString(QStringLiteral("A"), QStringLiteral("k"), QString()), QStringLiteral("2"));
  QFile::remove(path());
  EXPECT_EQ(reader.readString(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("gone")),
            QStringLiteral("gone"));
}

} // namespace

namespace {

// A settings file the user replaced by a FIFO, a link to a socket or a folder: reads give the
// defaults at once (never block in open()), writes are refused and change nothing.
TEST_F(ProfileIniTest, AFifoLinkedDeviceOrFolderIsNeitherReadNorWritten) {
  ASSERT_TRUE(hostile::makeFifo(path("fifo")));
  ASSERT_TRUE(hostile::makeLink(path("fifo"), path("Config.zvini")));
  ASSERT_TRUE(hostile::makeSocket(path("sock")));
  ASSERT_TRUE(hostile::makeLink(path("sock"), path("Setting.ini")));
  QDir(m_dir.path()).mkdir("Folder.ini");
  // Links that loop or lead nowhere: no file to update, none to create in the link's place.
  ASSERT_TRUE(hostile::makeLink(path("Loop.ini"), path("Loop.ini")));
  ASSERT_TRUE(hostile::makeLink(path("nowhere.ini"), path("Dangling.ini")));
  // Each of the six names must give the default, refuse the write and report a status other than
  // Ok.
  for (const char *name : {"fifo", "Config.zvini", "Setting.ini", "Folder.ini", "Loop.ini", "Dangling.ini"}) {
    int value = 0;
    bool written = true;
    SafeFileStatus status = SafeFileStatus::Ok;
    // All three calls run inside hostile::finishesWithin, whose result must be true for every
    // name, so none of them may block.
    const bool inTime = hostile::finishesWithin(5000, {path("fifo")}, [&] {
      ProfileIni ini(path(name), gbk);
      value = ini.readInteger("SystemPar", "AppBaudrate", 2);
      written = ini.writeInteger("SystemPar", "AppBaudrate", 5);
      status = ini.status();
    });
    EXPECT_TRUE(inTime) << name;
    EXPECT_EQ(value, 2) << name;
    EXPECT_FALSE(written) << name;
    EXPECT_NE(status, SafeFileStatus::Ok) << name;
  }
  EXPECT_TRUE(hostile::isFifo(path("fifo")));
  // The seven entries are fifo, sock and the five targets made above: no temporary file was left,
  // and the dangling link did not create nowhere.ini.
  EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size(), 7);
  EXPECT_TRUE(QFileInfo(path("Loop.ini")).isSymLink());
  EXPECT_FALSE(QFileInfo::exists(path("nowhere.ini")));
  // A fresh object on the loop reports LinkLoop, not the not-found status a missing file would
  // give.
  const ProfileIni loop(path("Loop.ini"), gbk);
  EXPECT_EQ(loop.readInteger("SystemPar", "AppBaudrate", 2), 2);
  EXPECT_EQ(loop.status(), SafeFileStatus::LinkLoop) << "a loop is not read as an absent file";
}

TEST_F(ProfileIniTest, AFileLargerThanTheBoundReadsAsDefaultsAndIsNotRewritten) {
  // A sparse file one byte over kProfileIniMaxBytes holds valid content at its start, so the bound
  // alone decides the outcome.
  ASSERT_TRUE(hostile::makeSparse(path(), kProfileIniMaxBytes + 1, "[SystemPar]\r\nAppBaudrate=4\r\n"));
  ProfileIni ini(path(), gbk);
  EXPECT_EQ(ini.readInteger("SystemPar", "AppBaudrate", 2), 2);
  EXPECT_EQ(ini.status(), SafeFileStatus::TooLarge);
  EXPECT_FALSE(ini.writeInteger("SystemPar", "AppBaudrate", 5));
  // The refused write leaves the file at its original size.
  EXPECT_EQ(QFileInfo(path()).size(), kProfileIniMaxBytes + 1);
}

} // namespace
