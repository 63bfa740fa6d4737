// History entry decoder: any configuration and any entry bytes. Each item takes only the bytes
// the entry holds (an exact-size entry catches a read past it), and the line has one field per
// item after the time stamp.
#include "HDConfig.h"
#include "HDCsvFile.h"
#include "HDEntryDecode.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // app selector, then the configuration text up to a 0x00 byte, then the entry.
  if (size < 1)
    return 0;
  const uint8_t appSel = data[0];
  const QByteArray input(reinterpret_cast<const char *>(data + 1), static_cast<int>(size - 1));
  const int cut = input.indexOf('\0');
  if (cut < 0)
    return 0;
  const std::vector<QByteArray> lines = HDCfgLines(input.left(cut));
  HDConfig cfg;
  if (!HDCfgFileParse(lines, HDCfgAppCnt(lines), HDCfgDataCnt(lines), cfg) || cfg.apps.empty())
    return 0;
  HDEscapeTableInit(cfg);
  const int app = appSel % static_cast<int>(cfg.apps.size());
  const QByteArray tail = input.mid(cut + 1);
  // An exact-size buffer (never null, as the caller's block is not), so a read past it is caught.
  const std::unique_ptr<uint8_t[]> entry(new uint8_t[tail.size()]);
  std::copy(tail.begin(), tail.end(), entry.get());

  const QByteArray csvLine = HDDecodeEntry(cfg, app, entry.get(), tail.size());
  const QByteArray header = HDCsvHeader(cfg, app, appSel & 0x80);
  const int items = cfg.apps[app].itemCount();
  if (HDCsvFields(csvLine).size() != items + 1 || HDCsvFields(header).size() != items + 1)
    abort();
  return 0;
}
