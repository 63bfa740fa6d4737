#pragma once
// The parameter commands on the binary frame: request bytes of single and whole reads and writes,
// the rules that accept their replies, and the walk over a whole-read reply's records.
#include "ParTables.h"

#include <cstdint>
#include <vector>

struct BinaryReply;

constexpr uint8_t kParWholeReadCmd = 0x43;
constexpr int kParWholeWriteTries = 5;
constexpr int32_t kParReplyWaitMs = 1000;

// Request bytes (everything between the command byte and the check byte).
// Single read: [03, read sub-index, 00, 00] for an indexed parameter, else [00].
std::vector<uint8_t> ParSingleReadRequest(const ParDescriptor &row);
// Single write: [02, hi, lo]; indexed with command 0x9B [04, sub, 02, hi, lo]; indexed with any
// other command [03, sub, hi, lo].
std::vector<uint8_t> ParSingleWriteRequest(const ParDescriptor &row, uint16_t raw);
// Whole write: protection rows [03, sub, hi, lo] when indexed, else [02, hi, lo]; alarm rows
// always [04, sub, 02, hi, lo].
std::vector<uint8_t> ParWholeWriteRequest(ParTable table, const ParDescriptor &row, uint16_t raw);
// Whole read of a table (command 0x43): one byte, 0xE0 for protection, 0x00 for alarm.
std::vector<uint8_t> ParWholeReadRequest(ParTable table);

// A single read is taken when the reply echoes the address and the read command and carries the
// value in payload bytes 2 and 3 (the first two bytes are not examined).
bool ParReadAccepted(const BinaryReply &reply, uint8_t address, uint8_t command);
// A write (single or one row of a whole write) is taken when the reply echoes the address and the
// write command and its first payload byte, the status, is 0 or 1.
bool ParWriteAccepted(const BinaryReply &reply, uint8_t address, uint8_t command);
// A whole-read reply has a payload and echoes the address and 0x43.
bool ParWholeReadAccepted(const BinaryReply &reply, uint8_t address);

// The records of a whole-read payload, each [id, n, n value bytes high byte first], n 1..4, ids
// 0, 1, 2, ... without a gap. The walk keeps every value before the first record that breaks the
// run.
struct ParWalkValue {
  int tableRow;
  uint32_t raw;
};
enum class ParWalkEnd {
  Complete,     // the payload ended after a whole record, or the last id of the table was taken
  Broken,       // an id out of order, a bad length byte, or value bytes past the payload
  IdNotInTable, // the expected id names no parameter of the table (a failure to report)
};
struct ParWalk {
  std::vector<ParWalkValue> values;
  ParWalkEnd end = ParWalkEnd::Complete;
};
ParWalk ParWholeReadWalk(ParTable table, const uint8_t *payload, int count);
