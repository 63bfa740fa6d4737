#pragma once
// One history entry as one CSV line: the time stamp, then one field per data item of the app,
// each followed by a comma. Lines are bytes in the ANSI code page (item names and escape texts
// as the configuration files hold them).
#include "HDConfig.h"

#include <QByteArray>
#include <cstdint>

// "Time," / "时间," followed by each item's name and a comma.
QByteArray HDCsvHeader(const HDConfig &cfg, int app, bool chinese);

// The line of one entry: `entry` holds the 4-byte time stamp (big-endian seconds since 1970)
// and the item bytes. Each item takes its configured byte count, never more than the entry
// holds; a field the entry is too short for is empty.
QByteArray HDDecodeEntry(const HDConfig &cfg, int app, const uint8_t *entry, int length);

// The value text of one item (no comma, no quoting) from `count` bytes at `bytes`.
QByteArray HDItemValueText(const HDItemInfo &item, const HDItemEscape *escape, bool littleEndian,
                           const uint8_t *bytes, int count);

// A field as written to the file: quoted (quotes doubled) when it holds a comma, a quote, CR or
// LF, else as it stands.
QByteArray HDCsvField(const QByteArray &text);
