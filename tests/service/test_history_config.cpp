// History configuration files: each rule of the line language, the bounds, the escape file and
// every message of the open sequence, from small fixture files.
#include "../platform/QtGTestPrint.h"
#include "AnsiCodec.h"
#include "FakeServiceHost.h"
#include "HDCfgOpen.h"
#include "HostileFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Each test builds a fresh fixture, so every case gets its own temporary folder, a fake host that
// collects the messages, and the codec built with false. The escape file is looked up beside the
// configuration file, so tests put "EscapeSeq.ini" into this same folder.
struct Fixture {
  QTemporaryDir dir;
  FakeServiceHost host;
  AnsiCodec codec{false};
  // Writes the bytes under the temporary folder and returns the path. The QFile is closed when it
  // leaves scope, so the bytes are on disk before the caller opens the path.
  QString write(const QString &name, const QByteArray &bytes) {
    const QString p = dir.path() + QLatin1Char('/') + name;
    QFile f(p);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return p;
  }
  // The messages are cleared first, so host.texts() afterwards holds only what this open reported.
  // Every call rewrites the same "cfg.txt", so a second open in one fixture replaces the first
  // file's text.
  HDCfgOpenResult open(const QByteArray &text, HDConfig &cfg) {
    host.messages.clear();
    return HDCfgFileOpen(host, write(QStringLiteral("cfg.txt"), text), codec, cfg);
  }
};

// One app "Pack" with two items of 2 and 1 bytes, hence the app total of 3 expected below; the
// lines end in CRLF.
const QByteArray kOneApp =
    ";RTDS_APP_Pack,0,0,\r\n@V,TYPE_UINT16,2,0.01,0,0,\r\n@T,TYPE_UINT8,1,1,-40,0,\r\n@end\r\n";

// Each case names the expected app and item counts, the endianness flag, and the name and byte
// total of the first named app. In the byte count case, 258 becomes 2 and 256 becomes 0, so the
// app totals 2 + 0 = 2.
TEST(HistoryConfig, LanguageRules) {
  struct Case {
    const char *what;
    QByteArray text;
    int apps, items;
    QByteArray firstAppName;
    int firstAppTotal;
    bool littleEndian;
  } cases[] = {
      {"plain file", kOneApp, 1, 2, "Pack", 3, false},
      {"full-width commas (GBK A3 AC), mixed with ASCII",
       ";RTDS_APP_Pack\xA3\xAC"
       "0,0\xA3\xAC\n@V\xA3\xACTYPE_UINT16,2\xA3\xAC"
       "1,0,0,\n@end\n",
       1, 1, "Pack", 2, false},
      {"#if 0 blocks nest",
       ";RTDS_APP_A,0,0,\n#if 0\n#if 0\n@X,TYPE_UINT8,1,1,0,0,\n#endif\n@Y,TYPE_UINT8,1,1,0,0,\n"
       "#endif\n@Z,TYPE_UINT8,4,1,0,0,\n@end\n",
       1, 1, "A", 4, false},
      {"any other #if is ordinary but its #endif counts",
       ";RTDS_APP_A,0,0,\n#if 1\n@X,TYPE_UINT8,1,1,0,0,\n#endif\n"
       "@Y,TYPE_UINT8,1,1,0,0,\n#if 0\n#endif\n@end\n",
       1, 1, "A", 0, false},
      {"#define LITTLE_ENDIAN inside #if 0", "#if 0\n#define LITTLE_ENDIAN\n#endif\n" + kOneApp, 1, 2, "Pack",
       3, true},
      {"#define BIG_ENDIAN is ordinary", "#define BIG_ENDIAN\n" + kOneApp, 1, 2, "Pack", 3, false},
      {"byte count 258 gives 2, 256 gives 0",
       ";RTDS_APP_A,0,0,\n@X,TYPE_UINT16,258,1,0,0,\n@Y,TYPE_UINT8,256,1,0,0,\n@end\n", 1, 2, "A", 2, false},
      {";RTDS_APP without underscore is counted, fills nothing", ";RTDS_APPX,0,0,\n" + kOneApp, 2, 2, "Pack",
       3, false},
      {"app without items", ";RTDS_APP_E,0,0,\n@end\n" + kOneApp, 2, 2, "E", 0, false},
      {"leading blank makes an ordinary line", " ;RTDS_APP_X,0,0,\n" + kOneApp, 1, 2, "Pack", 3, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Fixture fx;
    HDConfig cfg;
    // The failure message joins every text the host received, so a refused case shows the reason
    // it was refused.
    ASSERT_TRUE(fx.open(c.text, cfg).ok) << fx.host.texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(static_cast<int>(cfg.apps.size()), c.apps);
    EXPECT_EQ(static_cast<int>(cfg.items.size()), c.items);
    EXPECT_EQ(cfg.littleEndian, c.littleEndian);
    // A ";RTDS_APPX" line is counted as an app but leaves its name empty, so the named app is then
    // the second one. "app without items" keeps apps[0], because its name "E" is not empty.
    const HDAppInfo &a = cfg.apps[0].name.isEmpty() && cfg.apps.size() > 1 ? cfg.apps[1] : cfg.apps[0];
    EXPECT_EQ(a.name, c.firstAppName);
    EXPECT_EQ(static_cast<int>(a.totalBytes), c.firstAppTotal);
  }
}

// Items b and c show that a keyword matches only exactly: a trailing blank or lower case falls
// back to kHDTypeUint8.
TEST(HistoryConfig, ItemFieldsAndTypeKeywords) {
  Fixture fx;
  HDConfig cfg;
  ASSERT_TRUE(fx.open(";RTDS_APP_A,0,0,\n"
                      "@a,TYPE_INT32,4,0.001,-12.5,0,\n"
                      "@b,TYPE_INT32 ,2,1,0,0,\n"        // keyword followed by a blank
                      "@c,type_uint16,2,1,0,0,\n"        // lower case
                      "@d,TYPE_BIN, -1,x,7e1,0,\n"       // -1 modulo 2^32 -> 255; no number -> 0
                      "@e,TYPE_HEX,99999999999,1,0,0,\n" // beyond 32 bits -> 0xFFFFFFFF -> 255
                      "@endless,TYPE_UINT8,1,1,0,0,\n",  // taken as "@end"
                      cfg)
                  .ok);
  // Five items, not six: "@endless" is read as "@end", so its line closes the app instead of
  // adding an item.
  ASSERT_EQ(cfg.items.size(), 5u);
  EXPECT_EQ(cfg.items[0].type, kHDTypeInt32);
  EXPECT_EQ(cfg.items[0].byteCount, 4);
  EXPECT_DOUBLE_EQ(cfg.items[0].scale, 0.001);
  EXPECT_DOUBLE_EQ(cfg.items[0].offset, -12.5);
  EXPECT_EQ(cfg.items[1].type, kHDTypeUint8);
  EXPECT_EQ(cfg.items[2].type, kHDTypeUint8);
  EXPECT_EQ(cfg.items[3].type, kHDTypeBin);
  // -1 taken modulo 2^32 is 0xFFFFFFFF, whose count is 255; the text "x" has no number, so the
  // scale is 0.
  EXPECT_EQ(cfg.items[3].byteCount, 255);
  EXPECT_DOUBLE_EQ(cfg.items[3].scale, 0);
  // "7e1" is read in exponent form: 7 × 10 = 70.
  EXPECT_DOUBLE_EQ(cfg.items[3].offset, 70);
  EXPECT_EQ(cfg.items[4].byteCount, 255);
  // "@endless" closed the app after five items.
  EXPECT_EQ(cfg.apps[0].lastItem, 4);
}

// Every malformed file is refused as a whole: the configuration passed in keeps its contents, and
// a single red message is reported.
TEST(HistoryConfig, InvalidFilesAreRefusedAndTheOldConfigurationStays) {
  const QByteArray longName(50, 'n');
  struct Case {
    const char *what;
    QByteArray text;
  } cases[] = {
      {"app line without its trailing comma", ";RTDS_APP_A,0,0\n@X,TYPE_UINT8,1,1,0,0,\n@end\n"},
      {"item line with 5 separators", ";RTDS_APP_A,0,0,\n@X,TYPE_UINT8,1,1,0\n@end\n"},
      {"item line with 7 separators", ";RTDS_APP_A,0,0,\n@X,TYPE_UINT8,1,1,0,0,0,\n@end\n"},
      {"app name of 50 characters", ";RTDS_APP_" + longName + ",0,0,\n@X,TYPE_UINT8,1,1,0,0,\n@end\n"},
      {"item name of 50 characters", ";RTDS_APP_A,0,0,\n@" + longName + ",TYPE_UINT8,1,1,0,0,\n@end\n"},
      {"more @end lines than apps", ";RTDS_APP_A,0,0,\n@X,TYPE_UINT8,1,1,0,0,\n@end\n@end\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Fixture fx;
    HDConfig cfg;
    // Seven items stand for a configuration already loaded, so size 7 afterwards shows the refused
    // file changed nothing.
    cfg.items.resize(7); // stands for the configuration in use
    EXPECT_FALSE(fx.open(c.text, cfg).ok);
    EXPECT_EQ(cfg.items.size(), 7u);
    // All six kinds of malformed line give the same text; the message does not say which rule
    // failed.
    EXPECT_EQ(fx.host.texts(),
              QStringList{QStringLiteral("Error: Configuration file error:read app number, data number!")});
    EXPECT_EQ(fx.host.messages.back().kind, MsgKind::Red);
  }
  // Too many apps.
  Fixture fx;
  // 256 copies of a one-app block, one more than the 255 apps the bound allows.
  QByteArray many;
  for (int i = 0; i < 256; ++i)
    many += ";RTDS_APP_A,0,0,\n@X,TYPE_UINT8,1,1,0,0,\n@end\n";
  HDConfig cfg;
  EXPECT_FALSE(fx.open(many, cfg).ok);
}

// An item line before any app line is counted but belongs to no app, so the counts 0 and 1 are
// reported as an error.
TEST(HistoryConfig, CountErrorsAndUnreadableFiles) {
  Fixture fx;
  HDConfig cfg;
  EXPECT_FALSE(fx.open("@X,TYPE_UINT8,1,1,0,0,\n", cfg).ok);
  EXPECT_EQ(fx.host.texts(),
            QStringList{QStringLiteral("Configuration file error: App number: 0  Data number: 1")});
  // The unmatched #endif hides every later line, so both counts are 0 and the open fails.
  EXPECT_FALSE(fx.open("#endif\n" + kOneApp, cfg).ok); // a stray #endif hides everything after it
  EXPECT_EQ(fx.host.texts(),
            QStringList{QStringLiteral("Configuration file error: App number: 0  Data number: 0")});

  fx.host.messages.clear();
  // With chinese set, every text of the open, including the count error, is in Chinese.
  fx.host.chinese = true;
  const QString absent = fx.dir.path() + QStringLiteral("/absent.txt");
  EXPECT_FALSE(HDCfgFileOpen(fx.host, absent, fx.codec, cfg).ok);
  const QString failed =
      QStringLiteral("错误: 打开配置文件失败! 文件 ") + absent + QStringLiteral(" 不存在!");
  // The open failure is named twice, once for each pass over the file, as the size-bound test
  // below also shows; the count error with zeros follows.
  EXPECT_EQ(fx.host.texts(),
            (QStringList{failed, failed, QStringLiteral("配置文件错误: App数目: 0  Data数目: 0")}));
}

// A successful open gives one green hint with the counts; a missing escape file does not fail the
// open, it only sets escapeStatus to NotFound.
TEST(HistoryConfig, SuccessMessagesAndEscapeFile) {
  Fixture fx;
  HDConfig cfg;
  const HDCfgOpenResult r = fx.open(kOneApp, cfg);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.escapeStatus, SafeFileStatus::NotFound);
  EXPECT_EQ(r.escapePath, fx.dir.path() + QStringLiteral("/EscapeSeq.ini"));
  EXPECT_EQ(fx.host.texts(), QStringList{QStringLiteral("Hint: App Number: 1  Data Number: 2")});
  EXPECT_EQ(fx.host.messages[0].kind, MsgKind::Green);
  // The report functions append after the hint, hence .mid(1) below; only the "not open" text is
  // checked for red.
  HDCfgAppBytesReport(fx.host, 0, 3);
  HDEscapeFileReport(fx.host, SafeFileStatus::NotFound, r.escapePath);
  HDEscapeFileReport(fx.host, SafeFileStatus::Ok, r.escapePath);
  HDCfgNotOpenReport(fx.host);
  EXPECT_EQ(
      fx.host.texts().mid(1),
      (QStringList{QStringLiteral("Number of APP0 bytes: 3"),
                   QStringLiteral("The configuration file (EscapeSeq.ini) used for escape does not exist!"),
                   QStringLiteral("The configuration file (EscapeSeq.ini) used for escape exists!"),
                   QStringLiteral("The configuration file is not open!")}));
  EXPECT_EQ(fx.host.messages.back().kind, MsgKind::Red);

  // The section names [V] and [t] match the items V and T of kOneApp. BYTE_n fills texts[n], and
  // BIT_b_v fills texts[b*2+v], so BIT_0_0 goes to index 0 and BIT_31_1 to 31*2+1 = 63.
  fx.write(QStringLiteral("EscapeSeq.ini"), "[V]\r\nDataType=BYTE_ESCAPE\r\nBYTE_0=zero\r\nBYTE_255=max\r\n"
                                            "[t]\r\nDataType=BIT_ESCAPE\r\nBIT_0_0=off\r\nBIT_31_1=top\r\n");
  const HDCfgOpenResult r2 = fx.open(kOneApp, cfg);
  ASSERT_EQ(r2.escapeStatus, SafeFileStatus::Ok);
  // One escape entry per item, in item order, so entry 1 belongs to T even though its section is
  // written in lower case.
  ASSERT_EQ(cfg.escapes.size(), 2u);
  EXPECT_EQ(cfg.escapes[0].kind, kByteEscape);
  EXPECT_EQ(cfg.escapes[0].texts[0], QByteArray("zero"));
  EXPECT_EQ(cfg.escapes[0].texts[255], QByteArray("max"));
  EXPECT_EQ(cfg.escapes[1].kind, kBitEscape); // section names are case-insensitive
  EXPECT_EQ(cfg.escapes[1].texts[0], QByteArray("off"));
  EXPECT_EQ(cfg.escapes[1].texts[63], QByteArray("top"));
}

// An "EscapeSeq.ini" that is there but is refused is named with the reason, in red; the data are
// then shown without escape texts, as without the file.
TEST(HistoryConfig, RefusedEscapeFileIsNamedWithTheReason) {
  // Each case places an unusual object at the escape path, together with the tail of the text
  // expected to refuse it.
  const struct {
    const char *kind;
    std::function<bool(const QString &)> make;
    QString reason;
  } cases[] = {
      {"FIFO", hostile::makeFifo, " is not a regular file and is not read!"},
      {"folder", [](const QString &p) { return QDir().mkdir(p); }, " is not a regular file and is not read!"},
      {"socket", hostile::makeSocket, " is not a regular file and is not read!"},
      {"link to a device", [](const QString &p) { return hostile::makeLink("/dev/zero", p); },
       " is not a regular file and is not read!"},
      {"2 GiB sparse file", [](const QString &p) { return hostile::makeSparse(p, qint64(2) << 30); },
       " is larger than 4194304 bytes and is not read!"},
      {"16 MB without line ends",
       [](const QString &p) { return hostile::makeSparse(p, 16 * 1000 * 1000, QByteArray(4096, 'x')); },
       " is larger than 4194304 bytes and is not read!"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.kind);
    Fixture fx;
    const QString path = fx.dir.path() + QStringLiteral("/EscapeSeq.ini");
    ASSERT_TRUE(c.make(path));
    HDConfig cfg;
    HDCfgOpenResult r;
    // The open runs under hostile::finishesWithin with 10000 and the path, so a FIFO or a link to
    // /dev/zero must not hang the test.
    ASSERT_TRUE(hostile::finishesWithin(10000, {path}, [&] { r = fx.open(kOneApp, cfg); }));
    ASSERT_TRUE(r.ok);
    // The configuration itself still opens; both items get kNoEscape entries, exactly as when the
    // file is absent.
    EXPECT_NE(r.escapeStatus, SafeFileStatus::Ok);
    ASSERT_EQ(cfg.escapes.size(), 2u);
    EXPECT_EQ(cfg.escapes[0].kind, kNoEscape);
    fx.host.messages.clear();
    HDEscapeFileReport(fx.host, r.escapeStatus, r.escapePath);
    ASSERT_EQ(fx.host.texts().size(), 1);
    // Size refusals begin with "The file " before the path, while type refusals begin with the
    // path itself.
    EXPECT_EQ(fx.host.texts()[0], (c.reason.startsWith(" is larger") ? "The file " : "") + path + c.reason);
    EXPECT_EQ(fx.host.messages[0].kind, MsgKind::Red);
  }
}

// "//" plus 297 'x' makes exactly 299 bytes, so the item text starts the second piece.
TEST(HistoryConfig, LongLinesAreReadInPiecesOf299Bytes) {
  // A 400-byte comment line: its second piece starts with "@" and is an item line of its own.
  QByteArray longLine = "//" + QByteArray(297, 'x') + "@X,TYPE_UINT8,1,1,0,0,\n";
  const std::vector<QByteArray> lines = HDCfgLines(";RTDS_APP_A,0,0,\n" + longLine + "@end\n");
  // Four pieces: the app line, the 299-byte cut, "@X…" and "@end". The second piece counts as one
  // item.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[1].size(), 299);
  EXPECT_EQ(HDCfgDataCnt(lines), 1);
}

// What bounds a configuration is what protects memory and time: apps at 255 (one byte on the
// wire), the file's size; items go as far as the file holds them.
TEST(HistoryConfig, BoundsProtectMemoryAndTimeNotLegalFiles) {
  // 250 apps of 20 two-byte items each, within the 255-app bound.
  Fixture fx;
  HDConfig cfg;
  QByteArray store;
  for (int a = 0; a < 250; ++a) {
    store += ";RTDS_APP_A" + QByteArray::number(a) + ",0,0,\r\n";
    for (int i = 0; i < 20; ++i)
      store += "@I" + QByteArray::number(a * 20 + i) + ",TYPE_UINT16,2,0.1,0,0,\r\n";
    store += "@end\r\n";
  }
  ASSERT_TRUE(fx.open(store, cfg).ok) << fx.host.texts().join(QLatin1Char('\n')).toStdString();
  ASSERT_EQ(cfg.apps.size(), 250u);
  EXPECT_EQ(cfg.items.size(), 5000u);
  // The last app starts at item 249 × 20 = 4980 and totals 20 × 2 = 40 bytes.
  EXPECT_EQ(cfg.apps[249].firstItem, 4980);
  EXPECT_EQ(cfg.apps[249].totalBytes, 40u);

  // Text without line ends is cut into pieces of 299 bytes, in time linear in its size.
  const QByteArray flat(16 * 1024 * 1024, 'x');
  // The expected count is 16 MiB divided by 299, rounded up through the + 298.
  EXPECT_EQ(HDCfgLines(flat).size(), size_t((flat.size() + 298) / 299));

  // A file past the size bound is not read; each pass says so.
  EXPECT_FALSE(fx.open(QByteArray(kHDMaxCfgFileBytes + 1, '\n'), cfg).ok);
  const QStringList texts = fx.host.texts();
  ASSERT_EQ(texts.size(), 3);
  EXPECT_TRUE(texts[0].endsWith(QStringLiteral(" is larger than 4194304 bytes and is not read!")))
      << texts[0].toStdString();
  EXPECT_EQ(texts[1], texts[0]);
  EXPECT_EQ(texts[2], QStringLiteral("Configuration file error: App number: 0  Data number: 0"));
}

} // namespace
