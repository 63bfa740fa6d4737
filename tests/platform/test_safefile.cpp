// The file module under every Orvane reader and writer: only regular files are read (a FIFO
// never blocks), sizes are bounded before reading, and a target that is or links to no regular
// file is refused before anything is written.
#include "SafeFile.h"

#include "HostileFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Each test gets its own temporary folder; the helpers write into it, read back from it and list
// it.
class SafeFileTest : public ::testing::Test {
protected:
  QString path(const QString &name) const { return dir.filePath(name); }
  void writeFile(const QString &name, const QByteArray &bytes) {
    QFile f(path(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Checking the written count as well makes a short write fail the setup.
    ASSERT_EQ(f.write(bytes), bytes.size());
  }
  QByteArray readBack(const QString &name) {
    QFile f(path(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<absent>");
  }
  // Every entry of the folder, to see that no temporary file was left or made.
  QStringList entries() const {
    // QDir::System is included so that FIFOs, sockets and broken links are counted too.
    return QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
  }

  QTemporaryDir dir;
};

// The bound is inclusive: a 5-byte file reads with limit 5 but is refused with limit 4, leaving
// bytes empty, and an empty file passes a limit of 0.
TEST_F(SafeFileTest, ReadsARegularFileWithinItsBoundAndRefusesOneByteMore) {
  writeFile("a.bin", "12345");
  QByteArray bytes;
  EXPECT_EQ(SafeFileReadAll(path("a.bin"), 5, bytes), SafeFileStatus::Ok);
  EXPECT_EQ(bytes, QByteArray("12345"));
  EXPECT_EQ(SafeFileReadAll(path("a.bin"), 4, bytes), SafeFileStatus::TooLarge);
  EXPECT_TRUE(bytes.isEmpty());
  writeFile("empty.bin", QByteArray());
  EXPECT_EQ(SafeFileReadAll(path("empty.bin"), 0, bytes), SafeFileStatus::Ok);
  EXPECT_EQ(SafeFileReadAll(path("none.bin"), 10, bytes), SafeFileStatus::NotFound);
  // A link to a regular file is read through.
  ASSERT_TRUE(hostile::makeLink(path("a.bin"), path("link.bin")));
  EXPECT_EQ(SafeFileReadAll(path("link.bin"), 5, bytes), SafeFileStatus::Ok);
  EXPECT_EQ(bytes, QByteArray("12345"));
}

// Sparse files need no data written, so 2 GiB (2 << 30) and 1200 MiB (1200 << 20) are cheap to
// make. Both exceed the 64 MiB limit (64 << 20) and must be refused from their size alone.
TEST_F(SafeFileTest, AHugeSparseFileIsRefusedBySizeWithoutBeingRead) {
  ASSERT_TRUE(hostile::makeSparse(path("huge.bin"), qint64(2) << 30));
  ASSERT_TRUE(hostile::makeSparse(path("big.bin"), qint64(1200) << 20));
  QByteArray bytes;
  EXPECT_EQ(SafeFileReadAll(path("huge.bin"), qint64(64) << 20, bytes), SafeFileStatus::TooLarge);
  EXPECT_EQ(SafeFileReadAll(path("big.bin"), qint64(64) << 20, bytes), SafeFileStatus::TooLarge);
  // Even an unbounded caller cannot get a 2 GiB file into one byte array.
  EXPECT_EQ(SafeFileReadAll(path("huge.bin"), qint64(1) << 40, bytes), SafeFileStatus::TooLarge);
}

// Each path is no regular file, either directly or through a link; each must give NotRegular
// inside finishesWithin, so a read that blocks on the FIFO fails the test.
TEST_F(SafeFileTest, ReadersRefuseFifosDevicesSocketsAndFoldersWithoutBlocking) {
  ASSERT_TRUE(hostile::makeFifo(path("fifo")));
  ASSERT_TRUE(hostile::makeSocket(path("sock")));
  ASSERT_TRUE(hostile::makeLink(path("fifo"), path("to-fifo")));
  ASSERT_TRUE(hostile::makeLink("/dev/zero", path("to-zero")));
  QDir(dir.path()).mkdir("folder");
  // /dev/zero and /dev/null are character devices, and reading /dev/zero would never reach an end.
  for (const QString &p : {path("fifo"), path("to-fifo"), path("sock"), path("to-zero"), QString("/dev/zero"),
                           QString("/dev/null"), path("folder")}) {
    SafeFileStatus status = SafeFileStatus::Ok;
    const bool inTime = hostile::finishesWithin(5000, {path("fifo")}, [&] {
      QByteArray bytes;
      status = SafeFileReadAll(p, 1 << 20, bytes);
    });
    EXPECT_TRUE(inTime) << qPrintable(p);
    EXPECT_EQ(status, SafeFileStatus::NotRegular) << qPrintable(p);
  }
}

// A link that loops is no absent file: readers name it. A link that leads nowhere reads as absent.
TEST_F(SafeFileTest, ALinkThatLoopsIsNamedAndOneThatLeadsNowhereIsAbsent) {
  // self.ini points at itself, and makeLinkLoop makes pair.ini and pair.ini.loop; each of the
  // three must report LinkLoop from both lookup and read.
  ASSERT_TRUE(hostile::makeLink(path("self.ini"), path("self.ini")));
  ASSERT_TRUE(hostile::makeLinkLoop(path("pair.ini")));
  ASSERT_TRUE(hostile::makeLink(path("nowhere.ini"), path("dangling.ini")));
  QByteArray bytes;
  for (const char *name : {"self.ini", "pair.ini", "pair.ini.loop"}) {
    EXPECT_EQ(SafeFileLookUp(path(name)), SafeFileStatus::LinkLoop) << name;
    EXPECT_EQ(SafeFileReadAll(path(name), 100, bytes), SafeFileStatus::LinkLoop) << name;
  }
  EXPECT_EQ(SafeFileLookUp(path("dangling.ini")), SafeFileStatus::NotFound);
  EXPECT_EQ(SafeFileReadAll(path("dangling.ini"), 100, bytes), SafeFileStatus::NotFound);
  EXPECT_EQ(SafeFileLookUp(path("absent.ini")), SafeFileStatus::NotFound);
  writeFile("real.ini", "x");
  EXPECT_EQ(SafeFileLookUp(path("real.ini")), SafeFileStatus::Ok);
  EXPECT_EQ(SafeFileStatusText(SafeFileStatus::LinkLoop, "Config.zvini", false),
            QString("Config.zvini is a link that loops and is not read!"));
}

// SafeFileWriteAtomic, SafeFileAppend and SafeFileCheckTarget must each return TargetNotRegular
// for every target here. The folder listing must not change, so no temporary file was created
// beside a target and no link was replaced.
TEST_F(SafeFileTest, WritersRefuseTargetsThatAreNoRegularFileAndWriteNothing) {
  ASSERT_TRUE(hostile::makeFifo(path("fifo")));
  ASSERT_TRUE(hostile::makeSocket(path("sock")));
  ASSERT_TRUE(hostile::makeLink(path("fifo"), path("zero.binc")));
  // Never a real device node: a regression would replace it. A link to a socket stands in.
  ASSERT_TRUE(hostile::makeLink(path("sock"), path("sock.csv")));
  QDir(dir.path()).mkdir("folder");
  // Links that loop or lead nowhere: neither a regular file nor a missing name. A write would
  // replace the link, or create the file it names.
  ASSERT_TRUE(hostile::makeLink(path("Config.zvini"), path("Config.zvini")));
  ASSERT_TRUE(hostile::makeLinkLoop(path("Pack.csv")));
  ASSERT_TRUE(hostile::makeLink(path("nowhere.ini"), path("dangling.ini")));
  // Taken before any write, so the later comparison covers all of them.
  const QStringList before = entries();
  for (const QString &p : {path("zero.binc"), path("sock.csv"), path("fifo"), path("sock"), path("folder"),
                           path("Config.zvini"), path("Pack.csv"), path("dangling.ini")}) {
    SafeFileStatus atomic = SafeFileStatus::Ok, append = SafeFileStatus::Ok;
    const bool inTime = hostile::finishesWithin(5000, {path("fifo")}, [&] {
      atomic = SafeFileWriteAtomic(p, "data");
      append = SafeFileAppend(p, "data");
    });
    EXPECT_TRUE(inTime) << qPrintable(p);
    EXPECT_EQ(atomic, SafeFileStatus::TargetNotRegular) << qPrintable(p);
    EXPECT_EQ(append, SafeFileStatus::TargetNotRegular) << qPrintable(p);
    EXPECT_EQ(SafeFileCheckTarget(p), SafeFileStatus::TargetNotRegular) << qPrintable(p);
  }
  EXPECT_EQ(entries(), before); // no temporary file, nothing replaced
  EXPECT_TRUE(hostile::isFifo(path("fifo")));
}

TEST_F(SafeFileTest, AnAppendToALinkedFifoWithAReaderSendsTheReaderNothing) {
  ASSERT_TRUE(hostile::makeFifo(path("fifo")));
  ASSERT_TRUE(hostile::makeLink(path("fifo"), path("Adr_1.csv")));
  // A reader is opened without blocking first; with a reader present, a writer's open of the FIFO
  // could succeed, so the refusal must come from the target check.
  const int reader = ::open(hostile::native(path("fifo")).constData(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_EQ(SafeFileAppend(path("Adr_1.csv"), "1,2,3,\r"), SafeFileStatus::TargetNotRegular);
  char byte;
  // read() gives 0 or -1 when nothing arrived; a result of 1 would mean a byte got through.
  EXPECT_LE(::read(reader, &byte, 1), 0);
  ::close(reader);
}

// Writing through a link updates the file it points at and keeps the link itself. An absent target
// is created by either writer, append adds to the end, and a missing folder makes both fail.
TEST_F(SafeFileTest, WritesThroughALinkToARegularFileAndCreatesAbsentTargets) {
  writeFile("real.ini", "old");
  ASSERT_TRUE(hostile::makeLink(path("real.ini"), path("link.ini")));
  EXPECT_EQ(SafeFileWriteAtomic(path("link.ini"), "new"), SafeFileStatus::Ok);
  EXPECT_EQ(readBack("real.ini"), QByteArray("new"));
  EXPECT_TRUE(QFileInfo(path("link.ini")).isSymLink());
  EXPECT_EQ(SafeFileAppend(path("link.ini"), "+"), SafeFileStatus::Ok);
  EXPECT_EQ(readBack("real.ini"), QByteArray("new+"));

  EXPECT_EQ(SafeFileWriteAtomic(path("fresh.binc"), "abc"), SafeFileStatus::Ok);
  EXPECT_EQ(SafeFileAppend(path("fresh.csv"), "x"), SafeFileStatus::Ok);
  EXPECT_EQ(SafeFileAppend(path("fresh.csv"), "y"), SafeFileStatus::Ok);
  EXPECT_EQ(readBack("fresh.binc"), QByteArray("abc"));
  EXPECT_EQ(readBack("fresh.csv"), QByteArray("xy"));
  EXPECT_NE(SafeFileAppend(path("no-such-folder/x.csv"), "x"), SafeFileStatus::Ok);
  EXPECT_NE(SafeFileWriteAtomic(path("no-such-folder/x.binc"), "x"), SafeFileStatus::Ok);
}

// Every failure status is checked in English and Chinese: the text must contain the path, and the
// zh flag alone must decide whether either of the two code points appears.
TEST(SafeFileText, EveryFailureNamesThePathInBothLanguages) {
  for (SafeFileStatus s :
       {SafeFileStatus::NotFound, SafeFileStatus::NotRegular, SafeFileStatus::CannotOpen,
        SafeFileStatus::TooLarge, SafeFileStatus::ReadFailed, SafeFileStatus::TargetNotRegular,
        SafeFileStatus::WriteFailed, SafeFileStatus::FolderNotMade, SafeFileStatus::LinkLoop}) {
    for (bool zh : {false, true}) {
      const QString text = SafeFileStatusText(s, "/tmp/dir/zero.binc", zh, 8388466);
      EXPECT_TRUE(text.contains("/tmp/dir/zero.binc")) << qPrintable(text);
      EXPECT_EQ(text.contains(QChar(0x6587)) || text.contains(QChar(0x4E0D)), zh) << qPrintable(text);
    }
  }
  // The optional last argument appears in the TooLarge text, and Ok has no text at all.
  EXPECT_TRUE(SafeFileStatusText(SafeFileStatus::TooLarge, "f", false, 8388466).contains("8388466"));
  EXPECT_EQ(SafeFileStatusText(SafeFileStatus::Ok, "f", false), QString());
  // The NotRegular text uses the path exactly as given.
  EXPECT_EQ(SafeFileStatusText(SafeFileStatus::NotRegular, "/dev/zero", false),
            QString("/dev/zero is not a regular file and is not read!"));
}

} // namespace
