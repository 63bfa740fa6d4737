// Which paths Brisel opens for reading (the file to send) and for writing (a received file):
// only regular files, checked without blocking, within the size bound; every refusal names
// the path. The special files are made in a temporary folder; the FIFO is held open at both
// ends, so a regression that opens it fails here instead of blocking in open().
#include "RegularFile.h"
#include "support_files.h"
#include "support_special.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
struct Folder {
  QTemporaryDir dir;
  int socketFd = -1;
  int fifoHolder = -1; // keeps the FIFO open at both ends, so a regression never blocks in open()

  Folder() {
    writeFile(dir.filePath("regular.bin"), QByteArray("0123456789"));
    makeFifo(dir.filePath("fifo"));
    fifoHolder = ::open(dir.filePath("fifo").toLocal8Bit().constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    socketFd = makeSocket(dir.filePath("socket"));
    QDir(dir.path()).mkdir("folder");
    QFile::link(dir.filePath("regular.bin"), dir.filePath("link-to-regular"));
    QFile::link(dir.filePath("fifo"), dir.filePath("link-to-fifo"));
    QFile::link(dir.filePath("socket"), dir.filePath("link-to-socket"));
    QFile::link(dir.filePath("folder"), dir.filePath("link-to-folder"));
    QFile::link(dir.filePath("not-there"), dir.filePath("dangling"));
  }
  ~Folder() {
    ::close(socketFd);
    ::close(fifoHolder);
  }
  bool ok() const { return dir.isValid() && socketFd >= 0 && fifoHolder >= 0; }
  QString path(const char *name) const { return dir.filePath(name); }
  // Bytes that went into the FIFO.
  QByteArray fifoContent() const {
    char buf[64];
    const ssize_t n = ::read(fifoHolder, buf, sizeof buf);
    return n > 0 ? QByteArray(buf, static_cast<int>(n)) : QByteArray();
  }
};

struct PathCase {
  const char *name;
  bool readable; // opened for sending
  bool writable; // opened as a received file
};

TEST(RegularFile, OnlyRegularFilesAreOpenedAndEveryRefusalNamesThePath) {
  Folder f;
  ASSERT_TRUE(f.ok());
  const PathCase cases[] = {
      {"regular.bin", true, true},    {"not-there", false, true},       {"fifo", false, false},
      {"socket", false, false},       {"folder", false, false},         {"link-to-regular", true, false},
      {"link-to-fifo", false, false}, {"link-to-socket", false, false}, {"link-to-folder", false, false},
      {"dangling", false, false},
  };
  for (const PathCase &c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = f.path(c.name);
    QFile file;
    QString error;
    qint64 size = -1;
    bool opened = openRegularFileForReading(&file, path, 1000, &size, &error);
    EXPECT_EQ(opened, c.readable) << error.toStdString();
    if (opened && c.readable) {
      EXPECT_EQ(size, 10);
      EXPECT_EQ(file.readAll(), QByteArray("0123456789"));
    } else {
      EXPECT_TRUE(error.contains(path)) << error.toStdString();
    }
    file.close();

    error.clear();
    opened = openRegularFileForWriting(&file, path, &error);
    EXPECT_EQ(opened, c.writable) << error.toStdString();
    if (opened) {
      EXPECT_EQ(file.write("new"), 3);
      file.close();
      EXPECT_EQ(readFile(path), QByteArray("new")) << "the old content is replaced";
      ASSERT_TRUE(writeFile(f.path("regular.bin"), QByteArray("0123456789")));
      QFile::remove(f.path("not-there"));
    } else {
      EXPECT_TRUE(error.contains(path)) << error.toStdString();
    }
    file.close();
  }
  EXPECT_EQ(f.fifoContent(), QByteArray()) << "nothing is written into a FIFO";
  EXPECT_EQ(readFile(f.path("regular.bin")), QByteArray("0123456789")) << "a link is not written through";
  EXPECT_FALSE(QFile::exists(f.path("not-there"))) << "a dangling link creates nothing";
}

TEST(RegularFile, TheSizeBoundIsCheckedBeforeReading) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const qint64 bound = qint64(1) << 31;
  for (qint64 size : {bound, bound + 1}) {
    const QString path = dir.filePath(QString("sparse%1").arg(size));
    ASSERT_TRUE(makeSparse(path, size));
    QFile file;
    QString error;
    qint64 got = -1;
    const bool opened = openRegularFileForReading(&file, path, bound, &got, &error);
    EXPECT_EQ(opened, size == bound) << error.toStdString();
    if (opened)
      EXPECT_EQ(got, size);
    else
      EXPECT_TRUE(error.contains(path) && error.contains(QString::number(bound))) << error.toStdString();
  }
}
} // namespace
