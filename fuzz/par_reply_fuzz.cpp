// Parameter reply checks and the whole-read walk: any reply. A taken single read holds its value
// bytes, a taken write its status 0 or 1; the walk reads only inside the payload, keeps the values
// of the records before the first broken one in order, and names only rows of the table.
#include "ParRequests.h"
#include "ServiceExchange.h"

#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // table, address, command, then the payload.
  if (size < 3)
    return 0;
  const ParTable table = data[0] & 1 ? ParTable::Alarm : ParTable::Protect;
  BinaryReply reply;
  reply.valid = true;
  reply.address = data[1];
  reply.command = data[2];
  reply.count = static_cast<int>(std::min<size_t>(size - 3, kRs485MaxPayload));
  std::memcpy(reply.payload, data + 3, static_cast<size_t>(reply.count));

  if (ParReadAccepted(reply, 1, reply.command) && (reply.address != 1 || !reply.holds(2, 2)))
    abort();
  if (ParWriteAccepted(reply, 1, reply.command) &&
      (reply.address != 1 || !reply.holds(0, 1) || reply.payload[0] > 1))
    abort();

  // The walk over an exact-size copy, so a read past the payload is caught.
  const std::vector<uint8_t> payload(reply.payload, reply.payload + reply.count);
  const ParWalk walk = ParWholeReadWalk(table, payload.data(), reply.count);
  // The records [id, n, n bytes] with ids 0, 1, 2, ... as far as they run unbroken.
  std::vector<uint32_t> records;
  for (int pos = 0, id = 0; pos + 2 <= reply.count && payload[pos] == id; ++id) {
    const int n = payload[pos + 1];
    if (n < 1 || n > 4 || pos + 2 + n > reply.count)
      break;
    uint32_t raw = 0;
    for (int i = 0; i < n; ++i)
      raw = raw << 8 | payload[pos + 2 + i];
    records.push_back(raw);
    pos += 2 + n;
  }
  if (walk.values.size() > records.size())
    abort();
  int lastRow = -1;
  for (size_t i = 0; i < walk.values.size(); ++i) {
    const ParWalkValue &v = walk.values[i];
    if (v.raw != records[i] || v.tableRow <= lastRow || !ParRow(table, v.tableRow))
      abort();
    lastRow = v.tableRow;
    ParRawToText(v.raw, *ParRow(table, v.tableRow));
  }
  return 0;
}
