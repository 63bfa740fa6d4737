#pragma once
// ASCII-hex frame: "~" VER ADR CID1 CID2/RTN LENGTH INFO CHKSUM CR, every field as upper-case
// hexadecimal characters. A frame with n INFO bytes has 18 + 2n characters. Pure functions.
#include <cstdint>

constexpr uint8_t kTtSoi = 0x7E; // '~'
constexpr uint8_t kTtEoi = 0x0D; // CR
constexpr uint8_t kTtVer = 0x20;
constexpr int kTtMinFrame = 18;
constexpr int kTtMaxReply = 4096;  // longest reply read
constexpr int kTtSendBuffer = 260; // longest request, so INFO of a request is at most 121 bytes
constexpr int kTtMaxSendInfo = (kTtSendBuffer - kTtMinFrame) / 2;

// Two upper-case hexadecimal characters, high nibble first.
void ByteToHexAscii(uint8_t value, char out[2]);
// LENGTH field of a LENID (12 bits): LCHKSUM then the three nibbles, e.g. 4 -> "C004".
void TtLengthEncode(uint16_t lenid, char out[4]);
// LCHKSUM of a LENID: (0 - sum of its three nibbles) mod 16.
uint8_t TtLengthCheck(uint16_t lenid);
// Pairs of '0'-'9', 'A'-'F' to bytes; 0 for an odd length or any other character.
int HexAsciiToBytes(const char *text, uint8_t *out, int length);
// CHKSUM: (0 - sum of the character codes) mod 65536.
uint16_t TtCheckSum(const uint8_t *chars, int count);

// Builds a request into out (room for kTtSendBuffer characters); returns its length, or 0 when
// the frame would not fit kTtSendBuffer or info is missing.
int TtBuildFrame(uint8_t address, uint8_t cid1, uint8_t cid2, int count, const uint8_t *info, uint8_t *out);

// Checks a received frame of n characters with the expected CID1. Valid: writes address, rtn
// and the INFO bytes, returns 0x8000 | INFO count. Returns 0 (nothing written) when n is
// outside 18..4096, SOI/EOI are wrong, CHKSUM differs (compared as upper-case text), any
// character is not an upper-case hex digit, LENID is odd, LCHKSUM is wrong, VER is not 0x20,
// CID1 differs, LENID does not match the frame length, or INFO exceeds infoCapacity.
uint16_t TtParseFrame(const uint8_t *frame, int n, uint8_t expectedCid1, uint8_t &address, uint8_t &rtn,
                      uint8_t *info, int infoCapacity);

// Length of a reply judged from its first n characters (0..): 18 + LENID once SOI and the
// fields up to LENGTH are in, or -1 when they form no frame: SOI missing, LENGTH not
// upper-case hexadecimal, a frame longer than 4096 characters, or no CR where LENID says the
// frame ends. Such a reply ends at the line's quiet gap.
int TtReplyLength(const uint8_t *chars, int n);
