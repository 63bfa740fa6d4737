#pragma once
// The serial settings and raw transfers shared by the window and both YMODEM adapters.
#include <QSerialPort>
#include <cstdint>

// "COM1" at 115200 baud both ways, 8 data bits, one stop bit, no parity, no flow control;
// the window names the real port and baud rate before each opening.
void applyDefaultPortSettings(QSerialPort *port);

// At most count bytes; a failed read or write counts as nothing moved.
uint32_t readPort(QSerialPort *port, uint8_t *buffer, uint32_t count);
uint32_t writePort(QSerialPort *port, const uint8_t *buffer, uint32_t count);
