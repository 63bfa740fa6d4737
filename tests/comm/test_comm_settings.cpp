// Line settings the library applies, read back from the terminal. A pty forces 8 data bits
// without parity, so only the rate, stop bits and raw mode are observable here; the data bits
// and parity composed for a real line are checked in test_comm_termios.
#include "support_commline.h"

#include <asm/ioctls.h>
#include <asm/termbits.h>
#include <fcntl.h>
#include <unistd.h>

extern "C" int ioctl(int fd, unsigned long request, ...);

namespace {
struct termios2 readSettings(const std::string &path) {
  struct termios2 t {};
  int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd >= 0) {
    ioctl(fd, TCGETS2, &t);
    ::close(fd);
  }
  return t;
}
} // namespace

TEST_F(CommLineTest, AppliesBaudDataBitsParityAndStopBits) {
  const struct {
    uint32_t baud;
    uint8_t dataBitsIdx, parityIdx, stopBitsIdx;
    bool odd, twoStops;
  } cases[] = {
      {14400, 3, 0, 0, false, false}, // not a standard rate: served anyway
      {9600, 3, 2, 0, false, false},  // even parity opens on a pty too
      {115200, 2, 1, 2, true, true},
      {2400, 1, 0, 2, false, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.baud);
    ASSERT_TRUE(dll.OpenAndSetComm(kTestCom - 1, c.baud, c.dataBitsIdx, c.parityIdx, c.stopBitsIdx, 20));
    const struct termios2 t = readSettings(pty.slavePath());
    EXPECT_EQ(t.c_ospeed, c.baud);
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8)); // what a pty keeps whatever was asked
    EXPECT_EQ((t.c_cflag & PARODD) != 0, c.odd);
    EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.twoStops);
    EXPECT_EQ(t.c_cflag & CRTSCTS, 0u); // no hardware flow control
    EXPECT_EQ(t.c_iflag & IXON, 0u);    // no software flow control
    EXPECT_EQ(t.c_lflag & ICANON, 0u);  // raw bytes
  }
}
