/*
 * Builds the data bytes of parameter requests and checks the pack's replies. Raw 16-bit values
 * always go high byte first. The whole-read walk decodes the payload's records into table rows.
 */
#include "ParRequests.h"

#include "ServiceExchange.h"

namespace {

// For this write command, an indexed single write uses the same five-byte form (0x04, sub-index,
// 0x02, value) that whole writes use for alarm rows.
constexpr uint8_t kAlarmCommand = 0x9B;

uint8_t high(uint16_t raw) {
  return static_cast<uint8_t>(raw >> 8);
}
uint8_t low(uint16_t raw) {
  return static_cast<uint8_t>(raw & 0xFF);
}

// The first parameter row of the table with this whole-read id, or -1.
int rowOfWholeReadId(ParTable table, int id) {
  for (int i = 0; i < ParRowCount(table); ++i) {
    const ParDescriptor &row = *ParRow(table, i);
    if (row.kind == ParRowKind::Parameter && row.wholeReadId == id)
      return i;
  }
  return -1;
}

} // namespace

// Indexed rows send four bytes carrying the read sub-index; other rows send a single 0x00.
std::vector<uint8_t> ParSingleReadRequest(const ParDescriptor &row) {
  if (row.indexed)
    return {0x03, row.readSubIdx, 0x00, 0x00};
  return {0x00};
}

// Raw 0x1234 on a row without an index gives {0x02, 0x12, 0x34}.
std::vector<uint8_t> ParSingleWriteRequest(const ParDescriptor &row, uint16_t raw) {
  if (!row.indexed)
    return {0x02, high(raw), low(raw)};
  if (row.writeCmd == kAlarmCommand)
    return {0x04, row.writeSubIdx, 0x02, high(raw), low(raw)};
  return {0x03, row.writeSubIdx, high(raw), low(raw)};
}

std::vector<uint8_t> ParWholeWriteRequest(ParTable table, const ParDescriptor &row, uint16_t raw) {
  if (table == ParTable::Alarm)
    return {0x04, row.writeSubIdx, 0x02, high(raw), low(raw)};
  if (row.indexed)
    return {0x03, row.writeSubIdx, high(raw), low(raw)};
  return {0x02, high(raw), low(raw)};
}

std::vector<uint8_t> ParWholeReadRequest(ParTable table) {
  return {static_cast<uint8_t>(table == ParTable::Protect ? 0xE0 : 0x00)};
}

bool ParReadAccepted(const BinaryReply &reply, uint8_t address, uint8_t command) {
  return reply.echoes(address, command) && reply.holds(2, 2);
}

bool ParWriteAccepted(const BinaryReply &reply, uint8_t address, uint8_t command) {
  // Besides the echo, the first payload byte must be 0 or 1.
  return reply.echoes(address, command) && reply.holds(0, 1) && reply.payload[0] <= 1;
}

bool ParWholeReadAccepted(const BinaryReply &reply, uint8_t address) {
  return reply.echoes(address, kParWholeReadCmd) && reply.count > 0;
}

// The payload is a run of records: an id, a length n from 1 to 4, then n big-endian value bytes.
// The ids must run 0, 1, 2 and so on. For example, 00 02 01 F4 gives id 0 with raw 0x01F4 = 500
// and moves pos by 4. An id out of order, a bad length or a short payload ends the walk as Broken.
ParWalk ParWholeReadWalk(ParTable table, const uint8_t *payload, int count) {
  ParWalk walk;
  int pos = 0;
  for (int expected = 0; expected < ParRowCount(table); ++expected) {
    if (pos + 2 > count || payload[pos] != expected) {
      walk.end = ParWalkEnd::Broken;
      return walk;
    }
    const int n = payload[pos + 1];
    if (n < 1 || n > 4 || pos + 2 + n > count) {
      walk.end = ParWalkEnd::Broken;
      return walk;
    }
    uint32_t raw = 0;
    for (int i = 0; i < n; ++i)
      raw = raw << 8 | payload[pos + 2 + i];
    pos += n + 2;
    // The id maps to the first Parameter row carrying that whole-read id; no such row ends the
    // walk as IdNotInTable, after the values already taken.
    const int tableRow = rowOfWholeReadId(table, expected);
    if (tableRow < 0) {
      walk.end = ParWalkEnd::IdNotInTable;
      return walk;
    }
    walk.values.push_back({tableRow, raw});
    // Using up the payload ends the walk as Complete, even when fewer ids came than the table has
    // rows.
    if (pos >= count)
      break;
  }
  walk.end = ParWalkEnd::Complete;
  return walk;
}
