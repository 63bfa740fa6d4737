#pragma once
// Record files of the live monitor: one CSV chain per sequence index, a new file after the chosen
// number of records. Lines are fields each followed by "," and end in a single CR.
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

// Appends bytes to a file (created when absent); false when not all of them reached the file.
using AppendFn = std::function<bool(const QString &path, const QByteArray &bytes)>;
bool appendToFile(const QString &path, const QByteArray &bytes);

struct RecordSlot {
  QString fileName;       // full path of the current file; empty until its first record
  uint32_t lineCnt = 0;   // records in the current file; 0 = the next record starts a file
  bool failShown = false; // a failure of this chain was reported and nothing succeeded since
};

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
  // pack grids (labels of column 0, values of the index's column), data not yet escaped.
  RecordResult record(int index, int address, const QString &programFolder, const QDateTime &now,
                      int recordsPerFile, const QStringList &headers, const QStringList &data,
                      QTextCodec *codec);

private:
  std::array<RecordSlot, kRecordSlots> slots_;
  AppendFn append_;
};

} // namespace live
