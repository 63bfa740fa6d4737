#pragma once
// The serial library Orvane loads by name at run time ("Comm.dll"; libComm.so here).
// One port per process. Port index = COM number - 1; the COM name is looked up in the port map
// and only a mapped name opens.
#include <stdbool.h>
#include <stdint.h>

#if defined(__GNUC__)
#define COMM_EXPORT __attribute__((visibility("default")))
#else
#define COMM_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Opens COM<portIdx+1> raw with the given settings: dataBitsIdx 0..3 = 5..8 bits, parityIdx
// 0 none / 1 odd / 2 even, stopBitsIdx 0 = 1 stop bit, 2 = 2 stop bits (1 = 1.5 is refused, and
// so are 2 stop bits with 5 data bits, which a UART sends as 1.5),
// byteIntervalMs 2..1000: the quiet gap that ends a reply. Any baud rate above 0 (non-standard
// ones such as 14400 through the arbitrary-rate interface). A setting the line cannot take
// fails the open, and so does a port another program holds (advisory lock on the device);
// a port open before is closed first, as by CloseComm.
COMM_EXPORT bool OpenAndSetComm(uint8_t portIdx, uint32_t baud, uint8_t dataBitsIdx, uint8_t parityIdx,
                                uint8_t stopBitsIdx, int32_t byteIntervalMs);
// Closes the port. A receive pending on another thread gives up first; one called once the
// close has begun returns 0 at once, as on a closed port. Always true.
COMM_EXPORT bool CloseComm(void);
// Drops stale input, then writes the bytes; returns the number written (0 when not open).
COMM_EXPORT int32_t CommOutputByte(const uint8_t *bytes, int32_t count);
// Blocks until one reply arrived: waits up to waitMs (counted from the end of the last write's
// transmission) for the first byte, then reads until the line is quiet for the byte interval or
// 4096 bytes arrived. Returns the length, 0 for none or a forced exit. buffer holds 4096 bytes.
// A wait below zero asks for an exact count instead, COMM_WAIT_FOR_COUNT(count, waitMs): the
// first byte is awaited as above, then the call returns as soon as `count` bytes arrived; no
// quiet gap ends it, only waitMs plus the count's own time on the line after the first byte
// (the result is then shorter than count). A caller that knows a frame's length from its first
// bytes reads the fixed part, then exactly the rest. count 1..4096, waitMs 0..65535; any other
// negative wait counts as a wait of 0 with the quiet gap.
COMM_EXPORT int32_t CommInputByte(uint8_t *buffer, int32_t waitMs);
#define COMM_WAIT_FOR_COUNT(count, waitMs) ((int32_t)(-((int32_t)(count)*65536 + (int32_t)(waitMs))))
// Makes a receive pending on another thread give up at once; no effect when none is pending.
COMM_EXPORT bool CommRecForceExit(void);
// Library version, 0xMMmmpppp.
COMM_EXPORT uint32_t GetAppVersion(void);

#ifdef __cplusplus
}
#endif
