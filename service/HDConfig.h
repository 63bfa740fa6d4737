#pragma once
// The history configuration: the apps of the BMS's history store and the data items of their
// entries, read from the configuration file's line language, and the escape texts of
// "EscapeSeq.ini" beside it. Names and texts are kept as the file's bytes (ANSI code page).
#include "SafeFile.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

class AnsiCodec;

// Item types by their keyword; any other text gives kHDTypeUint8.
enum HDDataType : uint8_t {
  kHDTypeUint8 = 0,
  kHDTypeInt8 = 1,
  kHDTypeUint16 = 2,
  kHDTypeInt16 = 3,
  kHDTypeUint32 = 4,
  kHDTypeInt32 = 5,
  kHDTypeChar = 6,
  kHDTypeHex = 7,
  kHDTypeBin = 8,
};

enum HDEscapeKind : uint8_t { kNoEscape = 0, kByteEscape = 1, kBitEscape = 2 };

// Bounds of what a configuration may hold; a file beyond them is refused as invalid. Apps are
// numbered by one byte on the wire; items go as far as the file holds them, and the file's size
// bounds them.
constexpr int kHDMaxApps = 255;
constexpr qint64 kHDMaxCfgFileBytes = 4 * 1024 * 1024;
constexpr int kHDMaxNameBytes = 49;
constexpr int kHDMaxEscapeTextBytes = 255;
constexpr int kHDMaxDataTypeBytes = 79;

struct HDAppInfo {
  QByteArray name;
  int32_t firstItem = 0;
  int32_t lastItem = -1;   // lastItem < firstItem: the app has no items
  uint32_t totalBytes = 0; // bytes of one entry's items (without the 4-byte time stamp)
  int itemCount() const { return lastItem >= firstItem ? lastItem - firstItem + 1 : 0; }
};

struct HDItemInfo {
  QByteArray name;
  uint8_t type = kHDTypeUint8;
  double offset = 0;
  double scale = 0;
  uint16_t byteCount = 0; // 0..255: the line's number modulo 256
};

// 256 escape texts, all empty until one is written: a configuration may hold many items and
// few of them have escape texts.
class HDEscapeTexts {
public:
  static constexpr size_t kCount = 256;
  QByteArray &operator[](size_t i) {
    if (texts_.empty())
      texts_.resize(kCount);
    return texts_[i];
  }
  const QByteArray &operator[](size_t i) const {
    static const QByteArray empty;
    return i < texts_.size() ? texts_[i] : empty;
  }
  std::vector<QByteArray>::const_iterator begin() const { return texts_.begin(); }
  std::vector<QByteArray>::const_iterator end() const { return texts_.end(); }

private:
  std::vector<QByteArray> texts_;
};

struct HDItemEscape {
  QByteArray name;
  uint8_t kind = kNoEscape;
  HDEscapeTexts texts; // kByteEscape: text v for value v; kBitEscape: 2i clear, 2i+1 set
};

struct HDConfig {
  std::vector<HDAppInfo> apps;
  std::vector<HDItemInfo> items;
  std::vector<HDItemEscape> escapes; // parallel to items
  bool littleEndian = false;
};

// One line of the file as the reader sees it: text mode, pieces of at most 299 bytes.
std::vector<QByteArray> HDCfgLines(const QByteArray &fileBytes);

// The counting passes over the lines ("#if 0" / "#endif" nesting honoured).
int HDCfgAppCnt(const std::vector<QByteArray> &lines);  // lines beginning ";RTDS_APP" at depth 0
int HDCfgDataCnt(const std::vector<QByteArray> &lines); // "@" but not "@end" at depth 0

// The parsing pass into `out` (sized by the two counts). False on a line with the wrong number of
// separators, a name of 50 bytes or more, or more "@end" lines than apps.
bool HDCfgFileParse(const std::vector<QByteArray> &lines, int appCnt, int dataCnt, HDConfig &out);

// Fills out.escapes from "EscapeSeq.ini" in `folder` (with its trailing '/'); false, leaving the
// table untouched, when the file does not exist or is refused (no regular file, too large,
// unreadable). status (when given) says which: Ok, NotFound or the refusal.
bool EscapeSeqFileRead(const QString &folder, const AnsiCodec &codec, HDConfig &out,
                       SafeFileStatus *status = nullptr);

// The escape table of a configuration without "EscapeSeq.ini": names, kind 0, empty texts.
void HDEscapeTableInit(HDConfig &cfg);
