#pragma once
// The baud rate a pseudo-terminal is set to, read back from either side (the rate itself is not
// carried by a pty, but the terminal keeps the setting). Reads the exact rate, also one set
// through the arbitrary-rate interface. 0 when it cannot be read.
#include <cstdint>

uint32_t ptyBaud(int fd);
