/*
 * Asks for one byte, then the head, then the whole frame, and returns -1 as soon as a checked byte
 * fails.
 */
#include "ZvFrame.h"

#include "CommLink.h"

int ZvReplyLength(int head, ZvCrc crc, const uint8_t *bytes, int n) {
  if (n < 1)
    return 1;
  if (bytes[0] != 'Z')
    return -1;
  if (n < head)
    return head;
  if (bytes[1] != 'V')
    return -1;
  // For example, a head of 6 with length bytes 03 00 gives 6 + 3 + 2 = 11.
  const int whole = head + (bytes[head - 2] | bytes[head - 1] << 8) + 2;
  if (whole > kCommRxBufferSize)
    return -1;
  if (n < whole)
    return whole;
  return n == whole && (bytes[n - 2] | bytes[n - 1] << 8) == crc(bytes, n - 2) ? whole : -1;
}
