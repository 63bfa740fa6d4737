// The history viewer's file: a FIFO (behind a link) or a file far too large is refused by name on
// the status line, at once, and the viewer stays empty.
#include "window_fixture.h"

#include "HistoryPage.h"
#include "HostileFiles.h"

TEST(HistoryFilesPage, TheViewerReadsOnlyARegularFileWithinItsBound) {
  WindowEnv env;
  const QString fifo = env.path("fifo");
  ASSERT_TRUE(hostile::makeFifo(fifo));
  ASSERT_TRUE(hostile::makeLink(fifo, env.path("pipe.csv")));
  ASSERT_TRUE(hostile::makeSparse(env.path("big.csv"), qint64(1200) << 20));
  QString answer;
  TFormMainEnv e = env.env();
  e.fileDialog = [&](FileDialogKind, const QString &, const QString &, const QString &) { return answer; };
  TForm_Main w(e);
  hostile::FifoWatchdog watchdog({fifo}, 10000);
  answer = env.path("pipe.csv");
  w.Page_History->But_HD_OpenHDFileClick();
  EXPECT_EQ(hintWithoutStamp(w),
            "Status: " + env.path("pipe.csv") + " is not a regular file and is not read!");
  answer = env.path("big.csv");
  w.Page_History->But_HD_OpenHDFileClick();
  EXPECT_EQ(hintWithoutStamp(w),
            "Status: The file " + env.path("big.csv") + " is larger than 67108864 bytes and is not read!");
  EXPECT_FALSE(watchdog.fired());
}
