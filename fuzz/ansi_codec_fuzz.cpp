// The ANSI code page, both GBK and Windows-1252: any text (as UTF-16 units, so lone surrogates
// occur) and any bytes. Text it says it can encode decodes back to itself; bytes it calls valid
// encode back to themselves; the byte length is the length of the encoding.
#include "AnsiCodec.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1)
    return 0;
  const AnsiCodec codec(data[0] & 1);
  ++data;
  --size;

  QString text(static_cast<int>(size / 2), Qt::Uninitialized);
  for (int i = 0; i < text.size(); ++i)
    text[i] = QChar(static_cast<ushort>(data[2 * i] | (data[2 * i + 1] << 8)));
  const QByteArray encoded = codec.encode(text);
  if (codec.byteLength(text) != encoded.size())
    abort();
  if (codec.canEncode(text) && codec.decode(encoded) != text)
    abort();
  if (codec.isShowable(text) && !codec.canEncode(text))
    abort();

  const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<int>(size));
  if (codec.isValid(bytes)) {
    const QString decoded = codec.decode(bytes);
    if (codec.encode(decoded) != bytes || !codec.canEncode(decoded))
      abort();
  }
  if (codec.isShowable(bytes) && !codec.isValid(bytes))
    abort();
  return 0;
}
