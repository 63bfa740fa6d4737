// Device-command replies: any reply to any command. A reply is taken only when it meets its
// command's rule, and the command's effect reads only inside a taken reply.
#include "AnsiCodec.h"
#include "DevCmdTable.h"

#include <QDate>
#include <QTime>

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // command, flags (language, code page), then the reply's payload (binary) or INFO (ASCII-hex).
  if (size < 2)
    return 0;
  const DevCmdRow &row = DevCmdRowOf(static_cast<DevCmd>(data[0] % kDevCmdCount));
  const bool chinese = data[1] & 1;
  const AnsiCodec codec(data[1] & 2);
  const size_t limit = row.frame == DevFrame::Binary ? 250 : 2039; // the most a valid reply carries
  const std::vector<uint8_t> reply(data + 2, data + 2 + std::min(size - 2, limit)); // exact size
  const int n = static_cast<int>(reply.size());

  if (!row.accept.accepts(reply.data(), n))
    return 0;
  const DevAccept &a = row.accept;
  if ((a.count >= 0 && n != a.count) || n < a.minCount || (a.status && (n < 1 || reply[0] != 0)) ||
      (a.subIndex >= 0 && (n < 2 || reply[1] != a.subIndex)))
    abort();
  if (row.effect) {
    const DevFields in;
    const DevCmdContext ctx{in, codec, QDateTime(QDate(2026, 12, 14), QTime(12, 0)), chinese};
    DevEffect effect;
    row.effect(reply.data(), n, ctx, effect);
  }
  return 0;
}
