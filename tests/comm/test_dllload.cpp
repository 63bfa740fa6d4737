// Binding the serial library by name: from the program's folder, all six entries or nothing.
#include "DllLoad.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(DllLoad, BindsTheLibraryBesideTheProgram) {
  TDllLoad dll;
  ASSERT_TRUE(dll.LoadDll());
  EXPECT_TRUE(dll.Loaded());
  EXPECT_EQ(dll.LoadedPath(), QCoreApplication::applicationDirPath().toStdString() + "/libComm.so");
  EXPECT_NE(dll.GetAppVersion(), 0u);
  dll.FreeDll();
  EXPECT_FALSE(dll.Loaded());
}

TEST(DllLoad, ProgramFolderComesBeforeTheSystemSearch) {
  // A folder given explicitly is searched first; without the file there, the bare name is tried.
  QTemporaryDir empty;
  TDllLoad dll;
  const std::string here = QCoreApplication::applicationDirPath().toStdString() + "/";
  ASSERT_TRUE(dll.LoadDll("libComm.so", here));
  EXPECT_EQ(dll.LoadedPath(), here + "libComm.so");
  // Not in the folder: the bare name goes to the system's search. Which folders that search
  // covers depends on the environment and on which object calls dlopen (a sanitizer runtime
  // that wraps dlopen has no run path of its own), but a library already loaded answers to its
  // soname before any folder is searched, so the first binding, still held, is what it finds.
  TDllLoad bare;
  ASSERT_TRUE(bare.LoadDll("libComm.so", empty.path().toStdString()));
  EXPECT_EQ(bare.LoadedPath(), "libComm.so");
  EXPECT_NE(bare.GetAppVersion(), 0u);
}

TEST(DllLoad, MissingLibraryAndMissingEntryFailAlikeAndCallNothing) {
  const struct { const char *name; } cases[] = {{"libCommDoesNotExist.so"}, {"libCommMissingEntry.so"}};
  for (auto c : cases) {
    SCOPED_TRACE(c.name);
    TDllLoad dll;
    EXPECT_FALSE(dll.LoadDll(c.name));
    EXPECT_FALSE(dll.Loaded());
    // Nothing is called through a failed binding (the broken library aborts on any call).
    uint8_t buf[4096] = {};
    EXPECT_FALSE(dll.OpenAndSetComm(0, 9600, 3, 0, 0, 60));
    EXPECT_FALSE(dll.CloseComm());
    EXPECT_EQ(dll.CommOutputByte(buf, 1), 0);
    EXPECT_EQ(dll.CommInputByte(buf, 10), 0);
    EXPECT_FALSE(dll.CommRecForceExit());
    EXPECT_EQ(dll.GetAppVersion(), 0u);
  }
  EXPECT_TRUE(QFile::exists(QCoreApplication::applicationDirPath() + "/libCommMissingEntry.so"));
}

TEST(DllLoad, AFailedLoadReleasesAnEarlierBinding) {
  TDllLoad dll;
  ASSERT_TRUE(dll.LoadDll());
  EXPECT_FALSE(dll.LoadDll("libCommMissingEntry.so"));
  EXPECT_FALSE(dll.Loaded());
  EXPECT_TRUE(dll.LoadDll());
}
