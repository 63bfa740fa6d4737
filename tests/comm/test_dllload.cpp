// Binding the serial library by name: from the program's folder, all six entries or nothing.
#include "DllLoad.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(DllLoad, BindsTheLibraryBesideTheProgram) {
  TDllLoad dll;
  ASSERT_TRUE(dll.loadDll());
  EXPECT_NE(dll.GetAppVersion(), 0u);
  dll.freeDll();
  EXPECT_EQ(dll.GetAppVersion(), 0u) << "nothing is called once freed";
}

TEST(DllLoad, ProgramFolderComesBeforeTheSystemSearch) {
  const QString here = QCoreApplication::applicationDirPath() + "/";
  // A folder given explicitly is searched first: a broken "libComm.so" there fails the binding,
  // though the working one is found by bare name.
  QTemporaryDir broken;
  ASSERT_TRUE(QFile::copy(here + "libCommMissingEntry.so", broken.filePath("libComm.so")));
  TDllLoad dll;
  EXPECT_FALSE(dll.loadDll("libComm.so", broken.path().toStdString()));
  EXPECT_EQ(dll.GetAppVersion(), 0u);
  ASSERT_TRUE(dll.loadDll("libComm.so", here.toStdString()));
  // Not in the folder: the bare name goes to the system's search. Which folders that search
  // covers depends on the environment and on which object calls dlopen (a sanitizer runtime
  // that wraps dlopen has no run path of its own), but a library already loaded answers to its
  // soname before any folder is searched, so the first binding, still held, is what it finds.
  QTemporaryDir empty;
  TDllLoad bare;
  ASSERT_TRUE(bare.loadDll("libComm.so", empty.path().toStdString()));
  EXPECT_NE(bare.GetAppVersion(), 0u);
}

TEST(DllLoad, MissingLibraryAndMissingEntryFailAlikeAndCallNothing) {
  const struct { const char *name; } cases[] = {{"libCommDoesNotExist.so"}, {"libCommMissingEntry.so"}};
  for (auto c : cases) {
    SCOPED_TRACE(c.name);
    TDllLoad dll;
    EXPECT_FALSE(dll.loadDll(c.name));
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
  ASSERT_TRUE(dll.loadDll());
  EXPECT_FALSE(dll.loadDll("libCommMissingEntry.so"));
  EXPECT_EQ(dll.GetAppVersion(), 0u) << "the earlier binding is gone";
  EXPECT_TRUE(dll.loadDll());
}
