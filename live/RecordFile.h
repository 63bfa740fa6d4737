#pragma once
// Record files of the live monitor: one CSV chain per sequence index, a new file after the chosen
// number of records. Lines are fields each followed by "," and end in a single CR.
#include "SafeFile.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>

class QTextCodec;

namespace live {

constexpr int kRecordSlots = 16;
constexpr int kRecordsPerFileTable[10] = {30, 60, 90, 120, 300, 600, 900, 1200, 3000, 6000};
constexpr int kRecordsPerFileStartIndex = 5;

// "<folder>/Pack_<index + 1>"
QString recordFolder(const QString &programFolder, int index);
// "Adr_%d_%d%02d%02d%02d%02d%02d.csv"
QString recordFileName(int address, const QDateTime &started);
// Data field of work-grid row `row` (1-based as in the pack grids): CR becomes "|", and so do "-"
// and ":" in the date row (5) and "/" in the others.
QString recordDataField(const QString &text, int row);
// Fields each followed by ",", then one CR, in the given code page.
QByteArray recordLine(const QStringList &fields, QTextCodec *codec);

// Appends bytes to a file (created when absent); not Ok when not all of them reached the file.
using AppendFn = std::function<SafeFileStatus(const QString &path, const QByteArray &bytes)>;
SafeFileStatus appendToFile(const QString &path, const QByteArray &bytes);

struct RecordSlot {
  QString fileName;       // full path of the current file; empty until its first record
  uint32_t lineCnt = 0;   // records in the current file; 0 = the next record starts a file
  bool failShown = false; // a failure of this chain was reported and nothing succeeded since
};

// Why a record was lost: the path refused (the file, or the folder that could not be made) and
// the reason.
struct RecordFailure {
  QString path;
  SafeFileStatus status = SafeFileStatus::Ok;
};

// "Failed to write record file!" followed by the path and the reason.
QString recordFailedText(const RecordFailure &failure, bool chinese);

enum class RecordResult {
  Written,
  Failed,       // lost, not counted; already reported for this chain
  FailedReport, // lost, not counted; the caller shows the failure message
};

class RecordChains {
public:
  RecordChains();
  void setAppend(AppendFn fn) { append_ = std::move(fn); }
  // Empties every slot: the next record of each index starts a new file.
  void resetAll();
  const RecordSlot &slot(int index) const { return slots_[index]; }

  // Writes one record of sequence index `index`. headers and data are rows 1 .. n + 5 of the
  // pack grids (labels of column 0, values of the index's column), data not yet escaped. A lost
  // record says why in failure.
  RecordResult record(int index, int address, const QString &programFolder, const QDateTime &now,
                      int recordsPerFile, const QStringList &headers, const QStringList &data,
                      QTextCodec *codec, RecordFailure *failure = nullptr);

private:
  std::array<RecordSlot, kRecordSlots> slots_;
  AppendFn append_;
};

} // namespace live
