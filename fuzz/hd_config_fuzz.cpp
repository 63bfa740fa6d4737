// History configuration parser: any configuration file, and any "EscapeSeq.ini" beside it. The
// reader's pieces are the whole text in text mode; a configuration it accepts keeps every table within its
// bounds: each app's items lie inside the item table, names and escape texts keep their limits.
#include "AnsiCodec.h"
#include "HDConfig.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // The configuration text, then (after a 0x00 byte, when there is one) the escape file.
  const QByteArray input(reinterpret_cast<const char *>(data), static_cast<int>(size));
  const int cut = input.indexOf('\0');
  const QByteArray cfgText = cut < 0 ? input : input.left(cut);

  const std::vector<QByteArray> lines = HDCfgLines(cfgText);
  // The pieces are the text in text mode, none longer than 299 bytes.
  QByteArray joined, textMode = cfgText;
  textMode.replace("\r\n", "\n");
  for (const QByteArray &piece : lines) {
    if (piece.isEmpty() || piece.size() > 299)
      abort();
    joined += piece;
  }
  if (joined != textMode)
    abort();
  const int appCnt = HDCfgAppCnt(lines);
  const int dataCnt = HDCfgDataCnt(lines);
  HDConfig cfg;
  if (!HDCfgFileParse(lines, appCnt, dataCnt, cfg))
    return 0;
  if (static_cast<int>(cfg.apps.size()) != appCnt || static_cast<int>(cfg.items.size()) != dataCnt)
    abort();
  for (const HDAppInfo &app : cfg.apps) {
    if (app.name.size() > kHDMaxNameBytes)
      abort();
    if (app.itemCount() == 0)
      continue;
    // The entry size counts the items since the app's header; an app without a header of its own
    // (";RTDS_APP" without '_') keeps the first item as its start, so only the bounds are firm.
    if (app.firstItem < 0 || app.lastItem >= dataCnt)
      abort();
  }
  for (const HDItemInfo &item : cfg.items)
    if (item.name.size() > kHDMaxNameBytes || item.byteCount > 255 || item.type > kHDTypeBin)
      abort();

  HDEscapeTableInit(cfg);
  if (cut >= 0) {
    static QTemporaryDir dir;
    QFile f(dir.filePath("EscapeSeq.ini"));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
      abort();
    f.write(input.mid(cut + 1));
    f.close();
    if (!EscapeSeqFileRead(dir.path() + '/', AnsiCodec(input.size() & 1), cfg))
      abort();
  }
  if (cfg.escapes.size() != cfg.items.size())
    abort();
  for (const HDItemEscape &e : cfg.escapes)
    for (const QByteArray &t : e.texts)
      if (t.size() > kHDMaxEscapeTextBytes)
        abort();
  return 0;
}
