#pragma once
// Intel HEX input of an upgrade file creation: the data records, in file order and contiguous,
// become the image. Reading stops at the first error or at the end-of-file record that follows
// the first data record.
#include <QByteArray>
#include <QString>

enum class HexReadStatus {
  Ok,             // ended by the end-of-file record
  LineTooLong,    // more than 50 characters (recordBytes: the record's data bytes, when known)
  LineFormat,     // empty, no ':', or not hexadecimal pairs
  LineChecksum,   // checksum byte wrong
  LineLength,     // byte count does not match the line
  ExtSegLength,   // type 02 without 2 data bytes
  StartSegLength, // type 03 without 4
  ExtLinLength,   // type 04 without 2
  StartLinLength, // type 05 without 4
  IllegalType,    // record type above 05
  NotContiguous,  // a data record that does not start where the previous one ended
  PastAddressEnd, // a data record whose addresses run past the end of the 4 GiB space
  PastSegmentEnd, // a data record whose addresses run past its 64 KiB segment under type 02
  ImageTooLarge,  // the image outgrows what a ".binc" file can hold
  NoEndRecord,    // the file ended without an end-of-file record after its data
};

struct HexReadResult {
  HexReadStatus status = HexReadStatus::NoEndRecord;
  int line = 0;         // index (from 0) of the line the status refers to
  int recordBytes = -1; // LineTooLong: data bytes of the overlong record, -1 when it is no record
  QByteArray image;     // the collected data bytes
};

// Lines end at LF, CR LF or CR.
HexReadResult HexImageRead(const QByteArray &content);

// The log text of a status (empty for Ok and NoEndRecord, which end silently).
QString HexReadStatusText(const HexReadResult &result, bool chinese);
