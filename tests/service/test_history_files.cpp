// The history files a user can point Orvane at, or that Orvane names: a configuration that is a
// FIFO, a link to a device or far too large is refused by name without blocking, and a saved CSV
// never replaces anything but a regular file.
#include "AnsiCodec.h"
#include "FakeServiceHost.h"
#include "HDCfgOpen.h"
#include "HDCsvLines.h"
#include "HostileFiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(HistoryFiles, AConfigurationThatIsNoRegularFileOrTooLargeIsRefusedByName) {
  QTemporaryDir dir;
  const QString fifo = dir.filePath("fifo.txt");
  ASSERT_TRUE(hostile::makeFifo(fifo));
  ASSERT_TRUE(hostile::makeLink("/dev/zero", dir.filePath("zero.txt")));
  ASSERT_TRUE(hostile::makeSparse(dir.filePath("big.txt"), qint64(1200) << 20));
  const AnsiCodec codec(true);
  struct Case {
    const char *name;
    const char *text;
  };
  for (const Case &c : {Case{"fifo.txt", " is not a regular file and is not read!"},
                        Case{"zero.txt", " is not a regular file and is not read!"},
                        Case{"big.txt", " is larger than 4194304 bytes and is not read!"}}) {
    FakeServiceHost host;
    HDConfig loaded;
    HDCfgOpenResult result;
    EXPECT_TRUE(hostile::finishesWithin(5000, {fifo}, [&] {
      result = HDCfgFileOpen(host, dir.filePath(c.name), codec, loaded);
    })) << c.name;
    EXPECT_FALSE(result.ok) << c.name;
    ASSERT_FALSE(host.messages.empty()) << c.name;
    EXPECT_TRUE(host.messages.front().text.contains(dir.filePath(c.name) + c.text))
        << qPrintable(host.messages.front().text);
  }
}

TEST(HistoryFiles, ASavedCsvReplacesOnlyARegularFile) {
  QTemporaryDir dir;
  ASSERT_TRUE(hostile::makeFifo(dir.filePath("RTDS_App0.csv")));
  HDCsvLines lines;
  lines.reset(dir.path());
  lines.append("Header");
  lines.append("1,2,3");
  QString error;
  EXPECT_FALSE(lines.saveAs("RTDS_App0.csv", error));
  EXPECT_EQ(error, dir.filePath("RTDS_App0.csv") + " is not a regular file and is not written!");
  EXPECT_TRUE(hostile::isFifo(dir.filePath("RTDS_App0.csv")));
  EXPECT_EQ(lines.size(), 2) << "the lines are kept for another try";
  EXPECT_TRUE(lines.saveAs("RTDS_App1.csv", error)) << qPrintable(error);
}
