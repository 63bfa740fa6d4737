// Live-monitor decoders: any analog, alarm and version replies. Rows stay within the work grid,
// an analog reply fits the multi-pack grid, the recorded rows point at rows that exist, and a
// refused analog reply leaves the state untouched.
#include "LiveDecode.h"

#include <QTextCodec>

#include <cstdlib>
#include <vector>

namespace {
void checkRows(const live::PackDecode &p) {
  if (p.packRowCnt > live::kWorkGridRows)
    abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // flags (language, extra rows), analog length (2 bytes), analog INFO, alarm INFO (the rest,
  // decoded once or twice).
  if (size < 3)
    return 0;
  const bool english = data[0] & 1;
  const bool twoAlarms = data[0] & 2;
  const int extraRows = (data[0] >> 2) % 8;
  size_t analogLen = (data[1] | (data[2] << 8)) % 1024;
  data += 3;
  size -= 3;
  if (analogLen > size)
    analogLen = size;
  // Exact-size copies, so a read past a reply's end is caught.
  const std::vector<uint8_t> analog(data, data + analogLen);
  const std::vector<uint8_t> alarm(data + analogLen, data + size);

  live::TelemetryCustom custom;
  for (int i = 0; i < extraRows; ++i) {
    custom.cnNames << QStringLiteral("cn%1").arg(i);
    custom.enNames << QStringLiteral("en%1").arg(i);
    custom.units << QStringLiteral("u");
  }

  live::PackDecode pack;
  pack.packRowCnt = 5;
  const live::DecodeStatus a =
      live::decodeAnalog(analog.data(), static_cast<int>(analog.size()), 7, custom, english, pack);
  if (a != live::DecodeStatus::Ok) {
    if (pack.packRowCnt != 5 || pack.curPackAdr != 0)
      abort();
  } else {
    const live::PackRowInfo &ri = pack.rowInfo;
    // Cells, four cell summaries, temperatures, eight pack values, the extra rows; the alarm
    // reply's two rows must still fit the multi-pack grid.
    if (pack.packRowCnt + 2 > live::kMaxPackRows)
      abort();
    if (pack.packRowCnt != ri.cellCnt + ri.tempCnt + 12 &&
        pack.packRowCnt != ri.cellCnt + ri.tempCnt + 12 + extraRows)
      abort();
    for (int row : {ri.firstCellRow + ri.cellCnt - 1, ri.firstTempRow + ri.tempCnt - 1, int(ri.envTempRow),
                    int(ri.mosTempRow), int(ri.currentRow), int(ri.totalVoltRow)})
      if (row >= pack.packRowCnt)
        abort();
    if (pack.maxCellRow < 1 || pack.maxCellRow > pack.packRowCnt || pack.minCellRow < 1 ||
        pack.minCellRow > pack.packRowCnt)
      abort();
  }

  for (int i = 0; i < (twoAlarms ? 2 : 1); ++i) {
    const int rowsBefore = pack.packRowCnt;
    const live::DecodeStatus s =
        live::decodeAlarm(alarm.data(), static_cast<int>(alarm.size()), !english, pack);
    checkRows(pack);
    if (s == live::DecodeStatus::Ok && pack.packRowCnt != std::min(rowsBefore + 2, live::kWorkGridRows))
      abort();
    if (s != live::DecodeStatus::Ok && pack.packRowCnt != rowsBefore)
      abort();
  }

  static QTextCodec *gbk = QTextCodec::codecForName("GBK");
  const QString version =
      live::decodeVersion(alarm.data(), static_cast<int>(alarm.size()), english ? nullptr : gbk);
  if (version.size() > 255)
    abort();
  return 0;
}
