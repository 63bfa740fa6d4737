#pragma once
// The Intel HEX image as the update sequence writes it: read once, checked, then cut into
// 3,776-byte blocks by fixed character positions. Records are taken as a contiguous run of
// 16-byte records from 0x0000 in file order; check() refuses images that would not land
// where their addresses say, and files that other Intel HEX readers read differently (records
// after the end-of-file record, undefined record types, data records of other lengths). The
// entry record at 0xFBF0 only supplies the entry: it never goes into a block.
#include <QString>
#include <QStringList>

class HexImage {
public:
  static constexpr int kRecordsPerBlock = 236;
  static constexpr int kBlockBytes = 3776;
  static constexpr int kBlockDigits = 2 * kBlockBytes;
  static constexpr int kMaxBlocks = 17; // block 17 would reach the entry page at 0xFBC0
  static constexpr int kEntryPageRow = 0xFB;
  // A whole 64 KiB image with every record, lower-case digits and CR LF is far below this;
  // a larger file is no image for this device and is refused before it is read.
  static constexpr qint64 kMaxFileBytes = 1 << 20;
  // The longest record (255 data bytes) is 521 characters; a line longer than that and a
  // margin for trailing blanks is no record.
  static constexpr int kMaxLineChars = 521 + 32;

  // Reads the whole file (text lines, line ends dropped) when it is a regular file of at most
  // kMaxFileBytes. An empty path, any other file or a failed or short read gives an image
  // whose check() names the reason.
  static HexImage load(const QString &path);
  static HexImage fromLines(const QStringList &lines);
  // File bytes to lines; empty with *error set when a line is longer than any record.
  static QStringList splitLines(const QByteArray &bytes, QString *error);

  const QStringList &lines() const { return lines_; }

  // Number of lines before the end of the program, the first program record whose data is
  // all 0xFF (all lines count); the erase covers rows eraseLineCount() / 16 down to 0. A line
  // that is no record never ends the program, as the blocks skip it too.
  int eraseLineCount() const;
  // Entry (8 hex digits): from the record at 0x0000, or from the last four bytes of the
  // record at 0xFBF0 when those are not all 0xFF. Empty when there is none.
  QString entry() const;
  // Block total for the progress bar: lines counted up to the first all-0xFF record / 236.
  int blockTotal() const;
  // Data texts of the blocks to write (each 7,552 digits, padded with F), the jump to the
  // boot loader's entry patched into the record at 0x0000.
  QStringList blocks() const;
  // Bytes below this address are erased by the rows of eraseLineCount().
  int erasedEndAddress() const { return (eraseLineCount() / 16 + 1) * 0x100; }

  // Empty when the image may be written, else the reason it is refused.
  QString check() const;

  // Data text of a record line: without its first 9 and last 2 characters.
  static QString dataText(const QString &line);
  static bool isAllFf(const QString &dataText);
  // A 16-byte record that goes into the blocks: every ":10" line but the entry record.
  static bool isProgramRecord(const QString &line);
  static QString tooLargeReason(qint64 bytes);

private:
  QStringList lines_;
  QString readError_;
};
