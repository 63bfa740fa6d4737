#pragma once
// Binary RS-485 frame: 7E ADR CMD DATA... CS 0D, a frame of k data bytes is k + 5 bytes.
// Pure functions; the link layer in CommLink sends and receives them.
#include <cstdint>

constexpr uint8_t kRs485Soi = 0x7E;
constexpr uint8_t kRs485Eoi = 0x0D;
constexpr int kRs485MaxData = 250;       // data bytes a request may carry
constexpr int kRs485MaxFrame = 256;      // longest reply accepted
constexpr int kRs485MaxPayload = 250;    // payload bytes a reply can deliver
constexpr uint16_t kFrameValid = 0x8000; // bit of a receive result: a valid frame arrived

// Low byte of the byte sum XOR the exclusive-or of all bytes.
uint8_t Rs485CheckSum(const uint8_t *bytes, int count);

// Builds a frame into out (room for count + 5 bytes); returns its length, or 0 when count is
// outside 0..250 or data is missing.
int Rs485BuildFrame(uint8_t address, uint8_t command, int count, const uint8_t *data, uint8_t *out);

// Checks a received frame of n bytes: 6 <= n <= 256, 7E first, 0D last, check byte right.
// Valid: writes address, command and the n - 6 payload bytes (after LEN) to payload, returns
// 0x8000 | (n - 6). Otherwise returns 0 and writes nothing.
uint16_t Rs485ParseFrame(const uint8_t *frame, int n, uint8_t &address, uint8_t &command, uint8_t *payload);

// Length of a reply judged from its first n bytes (0..): the whole frame's length by its LEN
// byte (LEN + 6) once SOI, ADR, CMD and LEN are in, or -1 when the bytes form no frame: SOI
// missing, or the frame does not close (EOI and check byte) where LEN says it ends. A reply
// whose LEN disagrees with its length then ends at the line's quiet gap and is judged whole.
int Rs485ReplyLength(const uint8_t *bytes, int n);
