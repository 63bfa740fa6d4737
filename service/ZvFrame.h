#pragma once
// The "ZV" frames of the boot loader and of the history store share one layout: "ZV", the rest of
// a fixed head whose last two bytes are the data length (low byte first), the data, then a
// CRC-16 (low byte first). They differ only in the head's length and the CRC.
#include <cstdint>

using ZvCrc = uint16_t (*)(const uint8_t *bytes, int count);

// The frame's whole length judged from its first n bytes, as a line path's length rule gives it:
// more than n while the frame is still coming, n when it is whole and its CRC holds, -1 when the
// bytes form no such frame (or one longer than a receive can hold).
int ZvReplyLength(int head, ZvCrc crc, const uint8_t *bytes, int n);
