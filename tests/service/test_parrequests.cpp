// Parameter commands: request bytes, reply acceptance and the whole-read walk.
#include "ParRequests.h"
#include "ParRowNamed.h"
#include "ServiceExchange.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Finds a row by its English name and dereferences ParRow's result without a check, so every name
// passed here must exist in the given table.
const ParDescriptor &rowNamed(ParTable table, const char *nameEn) {
  return *ParRow(table, rowIndex(table, nameEn));
}

// In each single and alarm case the first byte counts the bytes after it, and values go high byte
// first. Writing raw 110 (ENV_OT_Start's 60 plus its offset 50) gives 03 1F 00 6E, where 1F is
// that row's write sub-index, and 3800 gives 0E D8. Whole writes match the single writes byte for
// byte, and a whole read is one byte per table.
TEST(ParRequests, RequestBytesOfSingleAndWholeOperations) {
  const ParDescriptor &envOt = rowNamed(ParTable::Protect, "ENV_OT_Start");
  const ParDescriptor &cellOv = rowNamed(ParTable::Protect, "CELL_OV_Start");
  const ParDescriptor &alarmDelay = rowNamed(ParTable::Alarm, "CELL_OV_Delay");
  const ParDescriptor &sleep = rowNamed(ParTable::Protect, "Sleep_Time");
  struct Case {
    const char *what;
    Bytes got;
    Bytes want;
  };
  const Case cases[] = {
      {"read ENV_OT_Start", ParSingleReadRequest(envOt), {0x03, 0x20, 0x00, 0x00}},
      {"write ENV_OT_Start 60", ParSingleWriteRequest(envOt, 110), {0x03, 0x1F, 0x00, 0x6E}},
      {"read CELL_OV_Start", ParSingleReadRequest(cellOv), {0x00}},
      {"write CELL_OV_Start 3.800", ParSingleWriteRequest(cellOv, 3800), {0x02, 0x0E, 0xD8}},
      {"write alarm CELL_OV_Delay",
       ParSingleWriteRequest(alarmDelay, 0x1234),
       {0x04, 0x01, 0x02, 0x12, 0x34}},
      {"read alarm CELL_OV_Delay", ParSingleReadRequest(alarmDelay), {0x03, 0x01, 0x00, 0x00}},
      {"whole write Sleep_Time", ParWholeWriteRequest(ParTable::Protect, sleep, 60), {0x02, 0x00, 0x3C}},
      {"whole write ENV_OT_Start",
       ParWholeWriteRequest(ParTable::Protect, envOt, 110),
       {0x03, 0x1F, 0x00, 0x6E}},
      {"whole write alarm row",
       ParWholeWriteRequest(ParTable::Alarm, alarmDelay, 0xABCD),
       {0x04, 0x01, 0x02, 0xAB, 0xCD}},
      {"whole read protection", ParWholeReadRequest(ParTable::Protect), {0xE0}},
      {"whole read alarm", ParWholeReadRequest(ParTable::Alarm), {0x00}},
  };
  for (const Case &c : cases)
    EXPECT_EQ(c.got, c.want) << c.what;
  // None of the request bytes above hold the command, so the commands are checked on the
  // descriptors themselves.
  EXPECT_EQ(cellOv.writeCmd, 0x65);
  EXPECT_EQ(envOt.readCmd, 0xDB);
  EXPECT_EQ(alarmDelay.writeCmd, 0x9B);
}

// Builds a reply already marked valid. The payload is copied into the fixed r.payload array, so it
// must fit there.
BinaryReply reply(uint8_t address, uint8_t command, const Bytes &payload) {
  BinaryReply r;
  r.valid = true;
  r.address = address;
  r.command = command;
  r.count = static_cast<int>(payload.size());
  std::copy(payload.begin(), payload.end(), r.payload);
  return r;
}

// A read needs the address and command to match and a complete status, length and value record,
// whatever the status. A write needs a status of 0 or 1. For {0, 2, 0x0E} the length promises two
// value bytes but only one follows, so only the write is accepted.
TEST(ParRequests, ReplyAcceptance) {
  struct Case {
    const char *what;
    BinaryReply r;
    bool read, write;
  };
  const Case cases[] = {
      {"status 0 with value", reply(1, 0x65, {0, 2, 0x0E, 0xD8}), true, true},
      {"status 1", reply(1, 0x65, {1}), false, true},
      {"refused: status 2", reply(1, 0x65, {2}), false, false},
      {"refused read still carries a value", reply(1, 0x65, {2, 2, 0, 1}), true, false},
      {"short read: three bytes", reply(1, 0x65, {0, 2, 0x0E}), false, true},
      {"empty payload", reply(1, 0x65, {}), false, false},
      {"other address", reply(2, 0x65, {0, 2, 0, 0}), false, false},
      {"other command", reply(1, 0x66, {0, 2, 0, 0}), false, false},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(ParReadAccepted(c.r, 1, 0x65), c.read) << c.what;
    EXPECT_EQ(ParWriteAccepted(c.r, 1, 0x65), c.write) << c.what;
  }
  // This reply has the same address, command and status 0 as an accepted one; only the valid flag
  // differs.
  BinaryReply invalid = reply(1, 0x65, {0});
  invalid.valid = false;
  EXPECT_FALSE(ParWriteAccepted(invalid, 1, 0x65));
  // Whole reads are matched on command 0x43 and the address alone, and they need a non-empty
  // payload.
  EXPECT_TRUE(ParWholeReadAccepted(reply(3, 0x43, {0, 2, 0, 1}), 3));
  EXPECT_FALSE(ParWholeReadAccepted(reply(3, 0x43, {}), 3));
  EXPECT_FALSE(ParWholeReadAccepted(reply(3, 0x44, {0, 2, 0, 1}), 3));
  EXPECT_FALSE(ParWholeReadAccepted(reply(4, 0x43, {0, 2, 0, 1}), 3));
}

// Records [id, n, value...] for ids first..last, each with n value bytes id+1.
Bytes records(int first, int last, int n = 2) {
  Bytes b;
  for (int id = first; id <= last; ++id) {
    b.push_back(static_cast<uint8_t>(id));
    b.push_back(static_cast<uint8_t>(n));
    // Only the last value byte is non-zero, so each record decodes to id + 1; records(5, 5) gives
    // 05 02 00 06.
    for (int i = 0; i < n; ++i)
      b.push_back(i + 1 == n ? static_cast<uint8_t>(id + 1) : 0);
  }
  return b;
}

ParWalk walk(ParTable table, const Bytes &payload) {
  return ParWholeReadWalk(table, payload.data(), static_cast<int>(payload.size()));
}

TEST(ParRequests, WholeReadWalks) {
  // A full protection run fills every parameter row, skipping headings.
  const ParWalk full = walk(ParTable::Protect, records(0, 50));
  // Protection has 56 rows and 51 ids, so five heading rows are skipped. The last id, 50, lands on
  // row 55 with raw 50 + 1 = 51.
  EXPECT_EQ(full.end, ParWalkEnd::Complete);
  ASSERT_EQ(full.values.size(), 51u);
  EXPECT_EQ(full.values[0].tableRow, 1);
  EXPECT_EQ(full.values[6].tableRow, 8); // id 6 after the heading at row 7
  EXPECT_EQ(full.values[50].tableRow, 55);
  EXPECT_EQ(full.values[50].raw, 51u);

  // Ids 0, 1, 3: two rows, then a silent end.
  Bytes gap = records(0, 1);
  const Bytes three = records(3, 3);
  // Joins ids 0, 1 and 3, so id 2 is missing at the point where the walk expects it.
  gap.insert(gap.end(), three.begin(), three.end());
  const ParWalk gapped = walk(ParTable::Protect, gap);
  EXPECT_EQ(gapped.end, ParWalkEnd::Broken);
  ASSERT_EQ(gapped.values.size(), 2u);
  EXPECT_EQ(gapped.values[1].tableRow, 2);

  // First id 1: nothing.
  const ParWalk late = walk(ParTable::Protect, records(1, 5));
  // The walk needs ids in order from 0, so a first id of 1 yields no values at all.
  EXPECT_EQ(late.end, ParWalkEnd::Broken);
  EXPECT_TRUE(late.values.empty());

  // Id 51 names no protection row: the failure after ids 0..50.
  const ParWalk extra = walk(ParTable::Protect, records(0, 51));
  // The 51 values read before the unknown id are kept alongside the failure.
  EXPECT_EQ(extra.end, ParWalkEnd::IdNotInTable);
  EXPECT_EQ(extra.values.size(), 51u);

  // The alarm table stops by itself after its 37 ids; id 37 fails as well.
  EXPECT_EQ(walk(ParTable::Alarm, records(0, 36)).values.size(), 37u);
  // Id 37 is one past the alarm table's last id, 36.
  EXPECT_EQ(walk(ParTable::Alarm, records(0, 37)).end, ParWalkEnd::IdNotInTable);

  // Value bytes of 1 to 4, high byte first.
  const ParWalk widths =
      walk(ParTable::Alarm, {0, 1, 0x7F, 1, 3, 0x01, 0x02, 0x03, 2, 4, 0xFF, 0xFF, 0xFF, 0xD8});
  // The three records are 1, 3 and 4 bytes wide. The four bytes FF FF FF D8 come back as the
  // unsigned 32-bit number 0xFFFFFFD8.
  ASSERT_EQ(widths.values.size(), 3u);
  EXPECT_EQ(widths.values[0].raw, 0x7Fu);
  EXPECT_EQ(widths.values[1].raw, 0x010203u);
  EXPECT_EQ(widths.values[2].raw, 0xFFFFFFD8u);
}

// Each payload starts with the good record {0, 2, 0, 1}, which is kept. The walk then stops as
// Broken on a length outside 1 to 4, on value bytes running past the end, or on an id with no
// length byte after it.
TEST(ParRequests, WholeReadWalkStopsAtBadRecords) {
  struct Case {
    const char *what;
    Bytes payload;
    size_t values;
  };
  const Case cases[] = {
      {"length byte 0", {0, 2, 0, 1, 1, 0, 2, 0}, 1},
      {"length byte 5", {0, 2, 0, 1, 1, 5, 0, 0, 0, 0, 0}, 1},
      {"value bytes past the payload", {0, 2, 0, 1, 1, 4, 0, 2}, 1},
      {"id without a length byte", {0, 2, 0, 1, 1}, 1},
      {"one byte only", {0}, 0},
  };
  for (const Case &c : cases) {
    const ParWalk w = walk(ParTable::Protect, c.payload);
    EXPECT_EQ(w.end, ParWalkEnd::Broken) << c.what;
    EXPECT_EQ(w.values.size(), c.values) << c.what;
  }
}

} // namespace
