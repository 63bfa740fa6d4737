// The COM-name map: port indexes of names, "ComPorts.ini", discovery over a fake sysfs tree,
// and the order in which the sources override each other.
#include "PortMap.h"
#include "PortMapIni.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "HostileFiles.h"

namespace {
void writeFile(const QString &path, const QByteArray &text) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(text);
}

// A /sys/class/tty look-alike: each entry a folder, "device" marks real hardware, "type" the
// UART type of an 8250 port (0: no hardware behind it).
class FakeSysTty {
public:
  FakeSysTty() { QDir(dir.path()).mkpath("class"); }
  void add(const QString &name, bool device, int type = -1) {
    const QString entry = dir.path() + "/class/" + name;
    QDir().mkpath(entry);
    if (device)
      QDir().mkpath(entry + "/device");
    if (type >= 0)
      writeFile(entry + "/type", QByteArray::number(type) + "\n");
  }
  std::string classDir() const { return (dir.path() + "/class").toStdString(); }
  QTemporaryDir dir;
};

class PortMapTest : public ::testing::Test {
protected:
  void SetUp() override {
    PortMap::reset();
    PortMap::setConfigDir(config.path().toStdString());
    PortMap::setDiscoveryRoots(sys.classDir(), "/dev");
  }
  void TearDown() override { PortMap::reset(); }
  std::map<int, std::string> asMap() {
    std::map<int, std::string> m;
    for (const auto &e : PortMap::entries())
      m[e.comNumber] = e.device;
    return m;
  }
  QTemporaryDir config;
  FakeSysTty sys;
};
} // namespace

TEST(PortMapNames, PortIndexOfName) {
  const struct {
    const char *name;
    bool ok;
    int index;
  } cases[] = {
      {"COM1", true, 0},     {"COM10", true, 9},   {"COM12", true, 11},
      {"COM256", true, 255}, {"COM257", false, 0}, {"COM0", false, 0},
      {"COM", false, 0},     {"", false, 0},       {"COM99999999999999999999", false, 0},
      {"COM007", true, 6},
  };
  for (auto c : cases) {
    int index = -42;
    EXPECT_EQ(PortMap::portIndexOf(c.name, index), c.ok) << c.name;
    EXPECT_EQ(index, c.ok ? c.index : -42) << c.name;
  }
  EXPECT_EQ(PortMap::comName(7), "COM7");
}

TEST(PortMapNames, IniPortsAndDiscoverySwitch) {
  const auto s =
      PortMap::parseComPortsIni("; demo line\r\n"
                                "[ports]\r\n"
                                "COM7 = /dev/pts/5\r\n"
                                "com8=\"/dev/pts/6\"\r\n"
                                "COM7=/dev/other\r\n" // first match wins
                                "COM0=/dev/x\r\nCOM257=/dev/y\r\nLPT1=/dev/z\r\n"
                                "[Discovery]\r\nEnabled = 0\r\n"
                                "[Ports]\r\nCOM9=/dev/late\r\n"); // a repeated section does not count
  EXPECT_FALSE(s.discoveryEnabled);
  EXPECT_EQ(s.ports, (std::map<int, std::string>{{7, "/dev/pts/5"}, {8, "/dev/pts/6"}}));
  EXPECT_TRUE(PortMap::parseComPortsIni("[Discovery]\nEnabled=1\n").discoveryEnabled);
  EXPECT_TRUE(PortMap::parseComPortsIni("").discoveryEnabled);
}

TEST_F(PortMapTest, DiscoveryNumbersPresentDevices) {
  sys.add("ttyS0", true, 4); // a real UART
  sys.add("ttyS1", true, 0); // listed by the driver, no hardware
  sys.add("ttyS3", true, 4);
  sys.add("ttyUSB0", true);
  sys.add("ttyUSB2", true);
  sys.add("ttyACM1", true);
  sys.add("ttyAMA0", true);
  sys.add("ttymxc1", true);
  sys.add("tty1", false);    // virtual console
  sys.add("ttyUSB5", false); // gone
  EXPECT_EQ(asMap(), (std::map<int, std::string>{{1, "/dev/ttyS0"},
                                                 {4, "/dev/ttyS3"},
                                                 {33, "/dev/ttyUSB0"},
                                                 {35, "/dev/ttyUSB2"},
                                                 {66, "/dev/ttyACM1"},
                                                 {129, "/dev/ttyAMA0"},
                                                 {130, "/dev/ttymxc1"}}));
  EXPECT_EQ(PortMap::devicePath(33), "/dev/ttyUSB0");
  EXPECT_EQ(PortMap::devicePathForIndex(32), "/dev/ttyUSB0");
  EXPECT_EQ(PortMap::devicePath(2), "");
  EXPECT_EQ(PortMap::devicePath(0), "");
  EXPECT_EQ(PortMap::devicePath(257), "");
}

TEST_F(PortMapTest, IniOverridesDiscoveryAndApiOverridesBoth) {
  sys.add("ttyUSB0", true);
  sys.add("ttyS0", true, 4);
  writeFile(config.filePath("ComPorts.ini"), "[Ports]\nCOM33=/dev/pts/9\nCOM200=/dev/pts/3\n");
  EXPECT_EQ(asMap(),
            (std::map<int, std::string>{{1, "/dev/ttyS0"}, {33, "/dev/pts/9"}, {200, "/dev/pts/3"}}));

  PortMap::setPort(200, "/dev/pts/4");
  PortMap::setPort(300, "/dev/pts/7"); // no such COM name: ignored
  EXPECT_EQ(PortMap::devicePath(200), "/dev/pts/4");
  PortMap::setPort(200, ""); // the file's entry shows again
  EXPECT_EQ(PortMap::devicePath(200), "/dev/pts/3");

  // The file can switch discovery off; its own names stay.
  writeFile(config.filePath("ComPorts.ini"), "[Discovery]\nEnabled=0\n[Ports]\nCOM2=/dev/pts/1\n");
  EXPECT_EQ(asMap(), (std::map<int, std::string>{{2, "/dev/pts/1"}}));

  // So can the program (in-process tests), independently of the file.
  QFile::remove(config.filePath("ComPorts.ini"));
  PortMap::setDiscoveryEnabled(false);
  PortMap::setPort(5, "/dev/pts/2");
  EXPECT_EQ(asMap(), (std::map<int, std::string>{{5, "/dev/pts/2"}}));
}

namespace {
// "ComPorts.ini" replaced by a FIFO or a link to a device is not read (open() never blocks);
// one larger than its bound neither.
TEST(PortMapIniFile, OnlyARegularFileWithinItsBoundIsRead) {
  QTemporaryDir dir;
  const QString fifo = dir.filePath("fifo");
  ASSERT_TRUE(hostile::makeFifo(fifo));
  ASSERT_TRUE(hostile::makeLink(fifo, dir.filePath("ComPorts.ini")));
  ASSERT_TRUE(hostile::makeLink("/dev/zero", dir.filePath("Zero.ini")));
  ASSERT_TRUE(hostile::makeSparse(dir.filePath("Big.ini"), PortMap::kComPortsIniMaxBytes + 1,
                                  "[Ports]\nCOM7=/dev/pts/5\n"));
  for (const char *name : {"fifo", "ComPorts.ini", "Zero.ini", "Big.ini"}) {
    PortMap::IniSettings settings;
    settings.ports[1] = "unchanged";
    const bool inTime = hostile::finishesWithin(
        5000, {fifo}, [&] { settings = PortMap::readComPortsIni(dir.filePath(name).toStdString()); });
    EXPECT_TRUE(inTime) << name;
    EXPECT_TRUE(settings.ports.empty()) << name;
    EXPECT_TRUE(settings.discoveryEnabled) << name;
  }
  writeFile(dir.filePath("Good.ini"), "[Ports]\nCOM7=/dev/pts/5\n");
  EXPECT_EQ(PortMap::readComPortsIni(dir.filePath("Good.ini").toStdString()).ports.at(7), "/dev/pts/5");
}
} // namespace
