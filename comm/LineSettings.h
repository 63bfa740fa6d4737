#pragma once
// termios set-up of an open serial descriptor (raw, no flow control, non-blocking reads).
#include <cstdint>
#include <termios.h>

namespace comm {

struct LineSettings {
  uint32_t baud = 9600;
  int dataBits = 8; // 5..8
  int parity = 0;   // 0 none, 1 odd, 2 even
  int stopBits = 1; // 1 or 2
};

// Checks the list indexes and builds settings; false for anything the line cannot do
// (1.5 stop bits, 5 data bits with 2 stop bits, indexes out of range, baud 0).
bool settingsFromIndexes(uint32_t baud, uint8_t dataBitsIdx, uint8_t parityIdx, uint8_t stopBitsIdx,
                         LineSettings &out);
// Turns t into a raw line with these settings (speed excepted).
void composeTermios(const LineSettings &s, termios &t);
// Applies the settings and reads them back; false when the line did not take them. A
// pseudo-terminal has no data-bit or parity setting (it forces 8 bits, no parity) and carries
// bytes unchanged, so it is given 8 bits without parity whatever was chosen.
bool applyLineSettings(int fd, const LineSettings &s);
// True for the slave side of a pseudo-terminal.
bool isPseudoTerminal(int fd);
// Arbitrary baud rate through termios2; false when refused. Reads back the rate set.
bool setArbitraryBaud(int fd, uint32_t baud, uint32_t &actual);
// Bits one character takes on the wire (start + data + parity + stop).
int bitsPerChar(const LineSettings &s);

} // namespace comm
